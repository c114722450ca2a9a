#!/usr/bin/env bash
# machine_apt_uris (scripts/lib/common.sh), which scripts/build-windows and
# scripts/test-debian13 find the Debian mirror with, on fixture apt sources
# under a root of their own: the URIs of the deb822 .sources files (two on
# one line), then those of the one-line sources.list and .list files (with
# or without options in brackets), and nothing else: no other field, no
# deb-src or commented line. A root without sources gives nothing.
#   apt_uris_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/scripts/lib/common.sh"
scratch_dir

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$scratch/root
mkdir -p "$root/etc/apt/sources.list.d"
cat >"$root/etc/apt/sources.list.d/debian.sources" <<'END'
Types: deb
URIs: http://deb.example.org/debian http://mirror.example.net/debian/
Suites: trixie trixie-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://security.example.org/debian-security
Suites: trixie-security
Components: main
END
cat >"$root/etc/apt/sources.list" <<'END'
# deb http://commented.example.org/debian trixie main
deb [arch=amd64 signed-by=/usr/share/keyrings/x.gpg] http://options.example.org/debian trixie main
deb-src http://source.example.org/debian trixie main
END
cat >"$root/etc/apt/sources.list.d/extra.list" <<'END'
deb http://list.example.org/debian trixie main contrib
END

uris=$(machine_apt_uris "$root")
wanted="http://deb.example.org/debian
http://mirror.example.net/debian/
http://security.example.org/debian-security
http://options.example.org/debian
http://list.example.org/debian"
[[ "$uris" == "$wanted" ]] || { echo "--- got:" >&2; echo "$uris" >&2; fail "not the sources' URIs"; }

mkdir "$scratch/empty"
uris=$(machine_apt_uris "$scratch/empty")
[[ -z "$uris" ]] || fail "URIs from a root without sources: $uris"
echo "ok"
