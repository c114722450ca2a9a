#!/usr/bin/env bash
# The release's build-path guard (scripts/lib/no_build_path.sh) on fixture
# artifacts: a tree that names the build's folder nowhere passes; one that
# names it in a text file, or among a binary's bytes, fails and names that
# file, and only that file.
#   no_build_path_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/tests/package/common.sh"
source "$source_dir/scripts/lib/no_build_path.sh"

# A build folder whose name has a regular expression's characters in it,
# and an artifact's tree: a page, a program, a licence text.
build_folder="$scratch/build.1+[x]"
root="$scratch/root"
mkdir -p "$root/page/Shaders" "$root/bin" "$root/doc"
echo 'var PACKAGE_NAME = "index.data";' >"$root/page/index.js"
printf 'void main() {}\n' >"$root/page/Shaders/VertexShader.vertexshader"
# The folder's path read as a pattern (grep's own kind) matches this; as
# the path it is, it does not.
printf '\177ELF\0\0\0%s\0\0' "$scratch/build.1+x" >"$root/bin/quillan"
printf 'Copyright\n' >"$root/doc/copyright"

# guard_says STATUS FILE...: no_build_path on the tree ends with STATUS and
# names exactly FILE... (none for status 0).
guard_says() {
  local expected=$1 status=0
  shift
  no_build_path "$root" "$build_folder" 2>"$scratch/said" || status=$?
  ((status == expected)) || { cat "$scratch/said" >&2; fail "status $status, not $expected"; }
  local named wanted=
  named=$(grep -v ': the build.s folder .* is named in:$' "$scratch/said" | sort || true)
  (($# == 0)) || wanted=$(printf '%s\n' "$@" | sort)
  [[ "$named" == "$wanted" ]] || { cat "$scratch/said" >&2; fail "named: ${named:-nothing}, not: $*"; }
}

echo "a tree that names no build folder passes"
guard_says 0

echo "a build folder left in index.js fails the guard"
echo "var REMOTE_PACKAGE_BASE = \"$build_folder/index.data\";" >>"$root/page/index.js"
guard_says 1 "$root/page/index.js"

echo "and among a program's bytes"
printf '\177ELF\0\0\0%s/src/main.cpp\0\0' "$build_folder" >"$root/bin/quillan"
guard_says 1 "$root/page/index.js" "$root/bin/quillan"
echo "the guard fails on a build folder left in an artifact and names the files"
