#!/usr/bin/env bash
# scripts/test's order and verdict, with every part it runs a stub that
# notes its call: it installs everything in one call before any build, runs
# every part even when some fail, then names the failed ones and ends with
# status 1; where install-deps could install all but Wine (status 3), it
# runs every other part and names the Windows program's tests as not run.
# Its output is the parts' headings, one before each part, as CI's log
# shows them.
#   test_script_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/tests/package/common.sh"

tree=$scratch/tree
mkdir -p "$tree/scripts/lib" "$scratch/bin"
cp "$source_dir/scripts/test" "$tree/scripts/"
cp "$source_dir/scripts/lib/common.sh" "$tree/scripts/lib/"
calls=$scratch/calls
# A stub notes its name and arguments, and ends with the status that
# STATUS_<name> gives (0 unless set; name without dashes).
stub() {
  cat >"$1" <<'EOF'
#!/usr/bin/env bash
name=$(basename "$0")
echo "$name${*:+ $*}" >>"$CALLS"
var=STATUS_${name//-/_}
exit "${!var:-0}"
EOF
  chmod +x "$1"
}
for s in install-deps check-format test-web test-windows test-release; do stub "$tree/scripts/$s"; done
stub "$scratch/bin/cmake"
stub "$scratch/bin/ctest"

# run_test EXPECTED-STATUS EXPECTED-CALLS EXPECTED-ERR EXPECTED-OUT [VARIABLE=VALUE...]
run_test() {
  local status_wanted=$1 calls_wanted=$2 err_wanted=$3 out_wanted=$4
  shift 4
  rm -f "$calls"
  local status=0
  env CALLS="$calls" PATH="$scratch/bin:$PATH" "$@" "$tree/scripts/test" \
    >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  [[ $status -eq $status_wanted ]] ||
    { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not $status_wanted ($*)"; }
  cmp -s "$calls" <(printf '%s\n' "$calls_wanted") ||
    { echo "--- calls:" >&2; cat "$calls" >&2; fail "not the calls wanted ($*)"; }
  # The parts' own lines aside, what scripts/test itself says at the end.
  cmp -s <(grep '^scripts/test:' "$scratch/err" || true) <(printf '%s' "${err_wanted:+$err_wanted$'\n'}") ||
    { echo "--- stderr:" >&2; cat "$scratch/err" >&2; fail "not the closing lines wanted ($*)"; }
  cmp -s "$scratch/out" <(printf '%s' "${out_wanted:+$out_wanted$'\n'}") ||
    { echo "--- stdout:" >&2; cat "$scratch/out" >&2; fail "not the headings wanted ($*)"; }
}

install="install-deps --test --web-test --windows --wine --release-test"
tests="cmake --preset tests
cmake --build --preset tests --parallel $(nproc)
ctest --preset tests -j $(nproc)"
sanitize="cmake --preset sanitize
cmake --build --preset sanitize --parallel $(nproc)
ctest --preset sanitize -j $(nproc)"
headings="==== the format (scripts/check-format) ====
==== the tests build (build/) ====
==== the sanitizers' build (build-sanitize/) ====
==== the web page's tests (scripts/test-web) ====
==== the Windows program's tests (scripts/test-windows) ====
==== the release, made twice (scripts/test-release) ===="

echo "everything passes"
run_test 0 "$install
check-format
$tests
$sanitize
test-web
test-windows
test-release" "" "$headings"

echo "two parts fail"
run_test 1 "$install
check-format
$tests
$sanitize
test-web
test-windows
test-release" "scripts/test: FAILED: the format (scripts/check-format)
scripts/test: FAILED: the web page's tests (scripts/test-web)" "$headings" STATUS_check_format=1 STATUS_test_web=2

echo "builds that do not configure are not built"
run_test 1 "$install
check-format
cmake --preset tests
cmake --preset sanitize
test-web
test-windows
test-release" "scripts/test: FAILED: the tests build (build/)
scripts/test: FAILED: the sanitizers' build (build-sanitize/)" "$headings" STATUS_cmake=1

echo "no Wine to install"
run_test 1 "$install
check-format
$tests
$sanitize
test-web
test-release" "scripts/test: NOT RUN: the Windows program's tests (scripts/test-windows): this Debian release has no Wine" \
  "$(grep -v test-windows <<<"$headings")" STATUS_install_deps=3

echo "install-deps fails"
run_test 1 "$install" "" "" STATUS_install_deps=1
echo "ok"
