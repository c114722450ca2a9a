#!/usr/bin/env bash
# The page as its build leaves it (scripts/build-web; web/settle_page.cmake
# settles index.js) names no folder of the machine it was built on: not the
# page's own folder, nor the sources' and build tree's; and index.js fetches
# its data by the page-relative name, by no absolute path. Such a path
# would make each build's page another, and would show where it was built.
#   tests/web/settled_page_test.sh PAGE-DIR
set -euo pipefail
source "$(dirname "$0")/../package/common.sh"
source "$top/scripts/lib/no_build_path.sh"
page=$(realpath -- "$1")
[[ -s "$page/index.js" && -s "$page/index.data" ]] || fail "no built page in $page"

no_build_path "$page" "$page" || fail "the page names its own folder"
no_build_path "$page" "$top" || fail "the page names the sources' folder"
# Any absolute path to the data, from whatever folder it was built in.
if grep -oE "[\"'][^\"']*/index\\.data[\"']" "$page/index.js" >"$scratch/paths"; then
  cat "$scratch/paths" >&2
  fail "index.js fetches its data by a path, not by the name index.data"
fi
grep -qE "[\"']index\\.data[\"']" "$page/index.js" || fail "index.js names no index.data at all"
echo "the page names no build folder, and index.js fetches index.data by its name"
