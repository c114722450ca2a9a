#!/usr/bin/env bash
# scripts/mutate on a small fixture: a git repository made here whose
# branch "change" adds a shell script of six lines of code, with a weak
# test (it checks two outputs, no status) and a strong one (outputs and
# statuses); a map given in QUILLAN_MUTATE_MAP says which covers it. The
# weak test leaves three faults alive, named line by line, and the status
# is 1; the strong one catches every fault, and the status is 0. The strong
# test reads the script from the commit, as the release does: it catches
# nothing unless each copy commits its fault. Also: a fault recorded as
# equivalent is passed over, and its line's other faults are not; every
# run is in a copy, and the fixture's work tree, HEAD and branches are as
# they were, with no copy left behind; a fault whose run goes past the
# bound is ended with all it started, even outside its process group, and
# counted as caught; a signal ends the tool, its runs and its copies;
# a "ctest" command builds the copy's "tests" preset first, and a fault
# that breaks the build is caught; faults no test covers, and a test that
# fails without a fault (its last 20 lines shown), are "not run" (status
# 2); bad equivalence records are refused (status 2); on main the faults
# are HEAD~1's, and without main it asks for BASE. And the faults planted
# in a file of each kind are those listed in tests/mutate/samples.faults.
#   mutate_test.sh
source "$(dirname "$0")/../../scripts/lib/common.sh"
scratch_dir
mutate=$top/scripts/mutate

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export GIT_AUTHOR_NAME=fixture GIT_AUTHOR_EMAIL=fixture@localhost
export GIT_COMMITTER_NAME=fixture GIT_COMMITTER_EMAIL=fixture@localhost
repo=$scratch/repo
mkdir -p "$repo/tests/mutate" "$scratch/tmp"
cd "$repo"
git init -q -b main
cat >limit.sh <<'SH'
#!/usr/bin/env bash
# limit N: N, but at most 10; status 2 without N
SH
# Each run says where it ran, and on what its commit stands.
cat >tests/weak.sh <<'SH'
echo "$PWD $(git rev-parse HEAD~1)" >>"$RUNS"
[[ "$(bash limit.sh 20)" == 10 && "$(bash limit.sh 3)" == 3 ]]
SH
cat >tests/strong.sh <<'SH'
echo "$PWD $(git rev-parse HEAD~1)" >>"$RUNS"
run() { git show HEAD:limit.sh | bash -s -- "$@"; echo "status $?"; }
[[ "$(run 20)" == $'10\nstatus 0' && "$(run 3)" == $'3\nstatus 0' && "$(run)" == 'status 2' ]]
SH
# A wrong answer hangs: its run goes past the bound. The sleep, in a
# session of its own (out of the run's process group), keeps its pid.
cat >tests/hang.sh <<'SH'
echo "$QUILLAN_MUTATE_RUN" >>"$MARKS"
if [[ "$(bash limit.sh 20)" != 10 || "$(bash limit.sh 3)" != 3 ]]; then
  setsid sleep 600 &
  echo $! >>"$SLEEPS"
  wait
fi
SH
# A CMake project whose "tests" build fails on one fault (status 1 where
# limit.sh ends with 0) and whose ctest runs the strong test.
cat >CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.23)
project(fixture NONE)
enable_testing()
add_custom_target(check ALL COMMAND bash -c "! grep -qx '  exit 1' limit.sh"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} VERBATIM)
add_test(NAME strong COMMAND bash tests/strong.sh WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(strong PROPERTIES LABELS strong)
CMAKE
cat >CMakePresets.json <<'JSON'
{"version": 4,
 "configurePresets": [{"name": "tests", "binaryDir": "${sourceDir}/build"}],
 "buildPresets": [{"name": "tests", "configurePreset": "tests"}],
 "testPresets": [{"name": "tests", "configurePreset": "tests"}]}
JSON
printf '/build/\n' >.gitignore
cat >tests/mutate/equivalent <<'TXT'
# Lines whose faults no test can tell from the original.
limit.sh:if (($1 > 10)); then
 [bound moved] 10 becomes 10 either way
TXT
git add -A
git commit -qm base
git checkout -qb change
cat >>limit.sh <<'SH'
[[ -n "${1:-}" ]] || exit 2
if (($1 > 10)); then
  echo 10
  exit 0
fi
echo "$1"
SH
git commit -qam change
head_before=$(git rev-parse HEAD)
refs_before=$(git show-ref)

# mutate MAP [ARGUMENTS...]: runs scripts/mutate with MAP (its text) in the
# fixture; its output in $out, its messages in $err, its status in $status.
out=$scratch/out
err=$scratch/err
mutate() {
  printf '%s\n' "$1" >"$scratch/map"
  shift
  : >"$scratch/runs"
  status=0
  QUILLAN_MUTATE_MAP=$scratch/map RUNS=$scratch/runs SLEEPS=$scratch/sleeps MARKS=$scratch/marks \
    TMPDIR=$scratch/tmp \
    timeout -k 5 600 "$mutate" --jobs 3 "$@" >"$out" 2>"$err" || status=$?
  echo "status $status:"
  cat "$out"
}
# expect STATUS TEXT: the last run's status and output.
expect() {
  if [[ $status -ne $1 || "$(cat "$out")" != "$2" ]]; then
    cat "$err" >&2
    fail "expected status $1 and output:"$'\n'"$2"
  fi
}

echo "---- the weak test"
mutate '^limit\.sh$  bash tests/weak.sh'
expect 1 'limit.sh:3: exit status changed: [[ -n "${1:-}" ]] || exit 0 (bash tests/weak.sh)
limit.sh:3: command dropped: [[ -n "${1:-}" ]] || exit 2 (bash tests/weak.sh)
limit.sh:6: exit status changed: exit 1 (bash tests/weak.sh)
of the caught, 0 failed to build and 0 ran past the 1800 s bound; 1 recorded as equivalent were passed over
caught 5, survived 3, not run 0'

# Each fault's end is said as it comes.
grep -qxF 'mutate: limit.sh:6: exit status changed: exit 1: survived' "$err" || fail "no word of a fault's end"

echo "---- every run in a copy; the fixture as it was, no copy left"
# A run once without a fault, then one a fault, in up to three copies.
[[ $(wc -l <"$scratch/runs") -ge 8 ]] || fail "too few runs: $(cat "$scratch/runs")"
if grep -v "^$scratch/tmp/" "$scratch/runs"; then
  fail "a run outside the copies"
fi
# Each fault stands alone on HEAD (the runs without a fault are on HEAD).
if grep -vE " ($head_before|$(git rev-parse HEAD~1))\$" "$scratch/runs"; then
  fail "a fault planted on another fault"
fi
[[ -z "$(git status --porcelain --ignored)" ]] || fail "the work tree changed: $(git status --short)"
[[ $(git rev-parse HEAD) == "$head_before" && $(git symbolic-ref HEAD) == refs/heads/change ]] ||
  fail "HEAD moved"
[[ "$(git show-ref)" == "$refs_before" ]] || fail "the refs changed"
[[ $(git worktree list | wc -l) -eq 1 ]] || fail "a worktree was added"
[[ -z "$(ls -A "$scratch/tmp")" ]] || fail "left behind: $(ls -A "$scratch/tmp")"

echo "---- the strong test"
mutate '^limit\.sh$  bash tests/strong.sh'
expect 0 'of the caught, 0 failed to build and 0 ran past the 1800 s bound; 1 recorded as equivalent were passed over
caught 8, survived 0, not run 0'

echo "---- a ctest command: the copy's tests build, brought up to date, then ctest"
mutate '^limit\.sh$  ctest -L strong' --jobs 1
expect 0 'of the caught, 1 failed to build and 0 ran past the 1800 s bound; 1 recorded as equivalent were passed over
caught 8, survived 0, not run 0'

echo "---- faults whose runs go past the bound"
# Each run is bounded by --timeout, 10 s here; the three that survive the
# weak test pass this one too. Each run's processes carry its mark, after
# the marks of the runs it is part of (here, a run of a run "outer.1").
QUILLAN_MUTATE_RUN="${QUILLAN_MUTATE_RUN:+$QUILLAN_MUTATE_RUN }outer.1" \
  mutate '^limit\.sh$  bash tests/hang.sh' --timeout 10 --jobs 4
expect 1 'limit.sh:3: exit status changed: [[ -n "${1:-}" ]] || exit 0 (bash tests/hang.sh)
limit.sh:3: command dropped: [[ -n "${1:-}" ]] || exit 2 (bash tests/hang.sh)
limit.sh:6: exit status changed: exit 1 (bash tests/hang.sh)
of the caught, 0 failed to build and 5 ran past the 10 s bound; 1 recorded as equivalent were passed over
caught 5, survived 3, not run 0'
[[ $(wc -l <"$scratch/sleeps") -eq 5 ]] || fail "expected 5 hung runs: $(cat "$scratch/sleeps")"
# Killed, each is gone (or a zombie) within moments; 30 s is far more.
while read -r pid; do
  deadline=$((SECONDS + 30))
  until ended "$pid"; do
    ((SECONDS < deadline)) || fail "the hung run's sleep $pid still runs"
    sleep 0.1
  done
done <"$scratch/sleeps"
if grep -vE '(^| )outer\.1 [0-9]+\.[0-9]+$' "$scratch/marks"; then
  fail "runs without their marks"
fi

echo "---- ended by a signal, it ends its runs and removes its copies"
: >"$scratch/sleeps"
printf '%s\n' '^limit\.sh$  bash tests/hang.sh' >"$scratch/map"
QUILLAN_MUTATE_MAP=$scratch/map SLEEPS=$scratch/sleeps MARKS=$scratch/marks TMPDIR=$scratch/tmp \
  start_program "$mutate" --jobs 2 >"$out" 2>"$err"
deadline=$((SECONDS + 120))
until [[ -s "$scratch/sleeps" ]]; do
  ((SECONDS < deadline)) || fail "no run hung: $(cat "$err")"
  ! ended "$program" || fail "it ended before a run hung: $(cat "$err")"
  sleep 0.1
done
kill -TERM "$program"
status=0
wait_bounded "$program" 60 || status=$?
program=
[[ $status -eq 143 ]] || fail "status $status after TERM: $(cat "$err")"
deadline=$((SECONDS + 30))
while read -r pid; do
  until ended "$pid"; do
    ((SECONDS < deadline)) || fail "the hung run's sleep $pid still runs"
    sleep 0.1
  done
done <"$scratch/sleeps"
[[ -z "$(ls -A "$scratch/tmp")" ]] || fail "left behind: $(ls -A "$scratch/tmp")"

echo "---- faults no test covers, and a test that fails without a fault"
mutate '^other\.sh$  bash tests/strong.sh'
expect 2 'limit.sh:3: exit status changed: [[ -n "${1:-}" ]] || exit 0 (not run: no test covers this path)
limit.sh:3: test negated: ! [[ -n "${1:-}" ]] || exit 2 (not run: no test covers this path)
limit.sh:3: command dropped: [[ -n "${1:-}" ]] || exit 2 (not run: no test covers this path)
limit.sh:4: test negated: if ! (($1 > 10)); then (not run: no test covers this path)
limit.sh:5: command dropped: echo 10 (not run: no test covers this path)
limit.sh:6: exit status changed: exit 1 (not run: no test covers this path)
limit.sh:6: command dropped: exit 0 (not run: no test covers this path)
limit.sh:8: command dropped: echo "$1" (not run: no test covers this path)
of the caught, 0 failed to build and 0 ran past the 1800 s bound; 1 recorded as equivalent were passed over
caught 0, survived 0, not run 8'
mutate '^limit\.sh$  seq 30; false'
[[ $status -eq 2 && "$(tail -n 1 "$out")" == 'caught 0, survived 0, not run 8' ]] || fail "a failing test ran faults"
grep -qF '(not run: failed without a fault)' "$out" || fail "no reason given"
# It shows the last 20 lines the command printed.
grep -qxF 'mutate: seq 30; false: failed without a fault; its last lines:' "$err" || fail "not said"
[[ $(grep -cxE '  (1[1-9]|2[0-9]|30)' "$err") -ge 20 && $(grep -cxE '  ([0-9]|10)' "$err") -eq 0 ]] ||
  fail "not its last 20 lines: $(cat "$err")"

echo "---- equivalence records without their reason, or without a path"
# record, then what the tool says of it
while read -r record && read -r says; do
  printf '%s\n' "$record" >>tests/mutate/equivalent
  git commit -qam 'a bad record'
  mutate '^limit\.sh$  bash tests/strong.sh'
  [[ $status -eq 2 ]] || fail "the record \"$record\" was taken"
  grep -qF "$says" "$err" || fail "not said: $says"
  git reset -q --hard HEAD~1
done <<'TXT'
limit.sh:echo 10
tests/mutate/equivalent: limit.sh:echo 10: no reason given
limit.sh echo 10
tests/mutate/equivalent:4: not "path:line text"
TXT

echo "---- on main: the faults of HEAD~1..HEAD"
git checkout -q main
git merge -q --ff-only change
mutate '^limit\.sh$  bash tests/strong.sh'
expect 0 'of the caught, 0 failed to build and 0 ran past the 1800 s bound; 1 recorded as equivalent were passed over
caught 8, survived 0, not run 0'
echo "---- the faults planted in each kind of file (--list)"
# samples/ holds a file of each kind the tool plants faults in, the lines of
# its operators and the lines it leaves alone (comments, strings, a
# heredoc's body, a test's own script, a line recorded as equivalent as a
# whole); samples.faults what it plants, and which test of the map in the
# tool covers each.
samples=$scratch/samples
mkdir "$samples"
cd "$samples"
git init -q -b main
git commit -q --allow-empty -m base
git checkout -qb change
cp -R "$top/tests/mutate/samples/." .
git add -A
git commit -qm samples
status=0
timeout -k 5 120 "$mutate" --list >"$out" 2>"$err" || status=$?
if [[ $status -ne 0 ]] || ! diff -u "$top/tests/mutate/samples.faults" "$out"; then
  cat "$err" >&2
  fail "other faults than tests/mutate/samples.faults (status $status)"
fi

echo "---- from a folder below the top, the same faults; uncommitted work is said to be left out"
echo '# more' >>scripts/sample
status=0
(cd scripts && "$mutate" --list) >"$scratch/below" 2>"$err" || status=$?
diff -u "$top/tests/mutate/samples.faults" "$scratch/below" || fail "other faults from scripts/ (status $status)"
grep -qF 'mutate: uncommitted changes are left out' "$err" || fail "not said: uncommitted changes are left out"
git checkout -q scripts/sample
"$mutate" --list >"$out" 2>"$err"
[[ ! -s "$err" ]] || fail "said without uncommitted changes: $(cat "$err")"

echo "---- what it refuses: a BASE git does not know, --jobs 0, --timeout 0 (status 2)"
# arguments, then what it says
while read -r arguments && read -r says; do
  status=0
  # shellcheck disable=SC2086 # the arguments are words
  "$mutate" $arguments >"$out" 2>"$err" || status=$?
  [[ $status -eq 2 ]] || fail "status $status for $arguments"
  grep -qF -- "$says" "$err" || fail "not said for $arguments: $says ($(cat "$err"))"
done <<'TXT'
no-such-commit --list
mutate: git diff
--jobs 0 --list
--jobs and --timeout take a number above 0
--timeout 0 --list
--jobs and --timeout take a number above 0
TXT

echo "---- without a branch main, it asks for BASE"
git branch -qm main trunk
status=0
"$mutate" --list >"$out" 2>"$err" || status=$?
[[ $status -eq 2 ]] || fail "status $status without main: $(cat "$err")"
grep -qF 'no branch main here' "$err" || fail "not said: no branch main here"
echo "PASS"
