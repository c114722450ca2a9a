#!/usr/bin/env bash
# scripts/package builds the Debian package; its control fields, its
# dependencies and its file list are right, and the launcher of the unpacked
# package starts the program from another folder.
#   deb_test.sh SOURCE-DIR PROJECT-VERSION
set -euo pipefail
source_dir=$1 version=$2
source "$(dirname "$0")/common.sh"

deb=$("$source_dir/scripts/package" "$scratch/build" 2>"$scratch/package.log") ||
  { cat "$scratch/package.log" >&2; fail "scripts/package failed"; }
[[ -f "$deb" && "$deb" == *.deb ]] || fail "scripts/package printed '$deb', not a .deb"
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quillan ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', the project's is $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"

# Depends names GLFW's runtime package and the package of every library
# the executable links (the GL ones included), GLEW's among them: which
# package that is (libglew2.2, libglew2.3 on Debian 14) is the release's
# business, that the program links GLEW and depends on its package is the
# program's.
depends=$(field Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | sort -u)
needs() { grep -qx -- "$1" <<<"$names" || fail "Depends lacks $1 ($2)"; }
needs libglfw3 GLFW
# GLFW 3.4's Wayland windows get their title bar from a libdecor plugin.
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' libglfw3)" ge 3.4; then
  needs libdecor-0-plugin-1-cairo "title bars on Wayland"
fi
dpkg-deb -x "$deb" "$scratch/un packed"
program_file="$scratch/un packed/usr/lib/quillan/quillan"
libraries=$(ldd "$program_file")
needed=$(readelf -d "$program_file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -q '^libGLEW\.so\.' <<<"$needed" || fail "the program does not link GLEW: $needed"
grep -qx 'libglfw\.so\.3' <<<"$needed" || fail "the program does not link GLFW 3: $needed"
while read -r soname; do
  path=$(awk -v s="$soname" '$1 == s && $2 == "=>" {print $3; exit}' <<<"$libraries")
  [[ "$path" == /* ]] || fail "$soname is not found on this machine"
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
          dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) || fail "no package owns $path"
  needs "${owner%%:*}" "$soname"
done <<<"$needed"

# Exactly these files, with these modes, all owned by root.
expected=("-rwxr-xr-x root/root ./usr/bin/quillan"
          "-rwxr-xr-x root/root ./usr/lib/quillan/quillan"
          "-rw-r--r-- root/root ./usr/share/applications/quillan.desktop"
          "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/quillan.svg"
          "-rw-r--r-- root/root ./usr/share/metainfo/org.quillan.quillan.metainfo.xml"
          "-rw-r--r-- root/root ./usr/share/man/man6/quillan.6.gz"
          "-rw-r--r-- root/root ./usr/share/doc/quillan/changelog.gz"
          "-rw-r--r-- root/root ./usr/share/doc/quillan/copyright")
for shader in "$source_dir"/Shaders/*; do
  expected+=("-rw-r--r-- root/root ./usr/lib/quillan/Shaders/${shader##*/}")
done
contents=$(dpkg-deb -c "$deb")
diff <(printf '%s\n' "${expected[@]}" | sort) \
     <(awk '$1 !~ /^d/ {print $1, $2, $6}' <<<"$contents" | sort) ||
  fail "package files differ from the expected ones (< expected, > packaged)"
bad_dirs=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root" || $6 !~ /^\.\/usr\//)' <<<"$contents")
[[ -z "$bad_dirs" ]] || fail "unexpected folders: $bad_dirs"

start_display "$scratch" || fail "Xvfb did not start"
run_launcher "$scratch/un packed/usr/bin/quillan" q
echo "ok"
