#!/usr/bin/env bash
# A script built on scripts/lib/common.sh that ends on a failed command says
# which: the script, the command's line, the command itself and its status,
# and the room left on the disk, on one line of standard error; the script
# ends with that status.
#   failed_step_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$source_dir/tests/package/common.sh"

# Line 5 fails with status 7; nothing after it runs.
fixture="$scratch/fails at line 5.sh"
cat >"$fixture" <<FIXTURE
source "$source_dir/scripts/lib/common.sh"
echo started
true
: a step that works
sh -c 'exit 7'
echo not reached
FIXTURE

status=0
timeout -k 5 60 bash "$fixture" >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/err"
((status == 7)) || fail "the script ended with status $status, not the failed command's 7"
[[ $(<"$scratch/out") == started ]] || fail "standard output: $(<"$scratch/out")"
expected="$fixture: line 5: \"sh -c 'exit 7'\" failed with status 7; "
line=$(<"$scratch/err")
[[ $line == "$expected"* ]] || fail "expected a line starting: $expected"
rest=${line#"$expected"}
[[ $rest =~ ^[0-9]+\ MB\ free\ for\ (.*)$ ]] || fail "then the room on the disk, not: $rest"
[[ ${BASH_REMATCH[1]} == "$source_dir" ]] || fail "the room for ${BASH_REMATCH[1]}, not for $source_dir"
echo "the failed step is named with its line and status"
