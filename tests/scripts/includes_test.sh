#!/usr/bin/env bash
# The program's includes go one way: app/ uses walkers/ and render/,
# walkers/ uses render/, render/ uses neither; a port under platform/ uses
# the seams' headers in app/ and render/ and its own folder's, and nothing
# outside platform/ includes a port. Checked on the tree, and first on
# fixture trees, one include that breaks each rule, so that the check is
# seen to catch each.
#   includes_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/tests/package/common.sh"

# The folders a file in folder $1 may include from.
allowed() {
  case "$1" in
    app) echo "app walkers render" ;;
    walkers) echo "walkers render" ;;
    render) echo "render" ;;
    platform/*) echo "app render $1" ;;
  esac
}

# check_tree TREE: prints each include of the program's sources in TREE
# that goes the wrong way, as FILE: "INCLUDED"; fails if there is one.
check_tree() {
  local tree=$1 file folder included ok wrong=0 line
  while IFS= read -r file; do
    folder=$(dirname "${file#"$tree"/}")
    while IFS= read -r line; do
      included=${line#*\"}
      included=${included%%\"*}
      [[ "$included" == */* ]] || continue  # a file beside it, by its name alone
      ok=
      for from in $(allowed "$folder"); do
        [[ "$included" == "$from"/* && "${included#"$from"/}" != */* ]] && ok=1
      done
      [[ -n "$ok" ]] || { echo "${file#"$tree"/}: \"$included\""; wrong=1; }
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$tree/app" "$tree/walkers" "$tree/render" "$tree/platform" -type f \
             \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
  return "$wrong"
}

# Each fixture: a tree that keeps every rule, but for one include.
fixture() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"/{app,walkers,render,platform/posix,platform/web}
  printf '#include "app/scene.h"\n#include "walkers/ring.h"\n#include "render/mesh.h"\n' \
    >"$scratch/tree/app/scene.cpp"
  printf '#include "walkers/ring.h"\n#include "render/draw.h"\n' >"$scratch/tree/walkers/ring.cpp"
  printf '#include "render/mesh.h"\n#include <GL/glew.h>\n' >"$scratch/tree/render/mesh.cpp"
  printf '#include "app/sleep.h"\n#include "render/regular_file.h"\n#include "platform/posix/x.h"\n' \
    >"$scratch/tree/platform/posix/sleep_posix.cpp"
}
cases=(
  "app/main.cpp|platform/posix/sleep_posix.h"
  "walkers/figure.cpp|app/scene.h"
  "render/camera.cpp|walkers/walker.h"
  "render/shader.cpp|app/graphics.h"
  "platform/posix/sleep_posix.cpp|walkers/ring.h"
  "platform/web/sleep_web.cpp|platform/posix/x.h"
  "app/keyboard.cpp|app/sub/keys.h"
)
fixture
check_tree "$scratch/tree" || fail "the fixture tree that keeps every rule is refused"
for c in "${cases[@]}"; do
  file=${c%%|*} included=${c#*|}
  fixture
  printf '#include "%s"\n' "$included" >>"$scratch/tree/$file"
  if out=$(check_tree "$scratch/tree"); then
    fail "$file including \"$included\" is let through"
  fi
  [[ "$out" == "$file: \"$included\"" ]] || fail "$file including \"$included\": said $out"
done
echo "the check refuses each of ${#cases[@]} includes that go the wrong way"

check_tree "$source_dir" || fail "the includes above go the wrong way"
echo "ok"
