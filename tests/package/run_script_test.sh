#!/usr/bin/env bash
# scripts/run --xvfb, started from another folder by a relative path: it
# enters the top folder itself, builds the program and runs it on a virtual
# display of its own, which it names first, and a quit key typed there
# ends it with status 0. A TERM, INT or HUP sent to the script alone ends
# the program and the display within seconds, and the script ends with the
# program's status (143: the program is ended by TERM); a display that goes
# ends the program and the script with status 1. It runs in a copy of the
# sources, since it builds in their build/.
#   run_script_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$(dirname "$0")/common.sh"

tree="$scratch/tree"
mkdir "$tree" "$scratch/elsewhere" "$scratch/tmp"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . |
  tar -C "$tree" -xf -

# The processes of group $1, one pid a line (the script's group: the
# script, its program and its Xvfb).
group_members() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    read -ra fields <<<"${line##*) }"  # state, parent, group, ...
    [[ "${fields[2]}" == "$1" && "${fields[0]}" != Z ]] || continue
    stat=${stat#/proc/}
    echo "${stat%/stat}"
  done
}

# The process named $1 in the script's process group (its pid is the
# group's id).
in_group() {
  local pid name
  for pid in $(group_members "$program"); do
    read -r name 2>/dev/null <"/proc/$pid/comm" || continue
    [[ "$name" == "$1" ]] && { echo "$pid"; return 0; }
  done
  return 1
}

# start_run: starts ../tree/scripts/run --xvfb from another folder, and
# waits for its program's window: $quillan, $window, with DISPLAY pointing
# at the script's display. The script's own scratch files go to the scratch
# folder too (TMPDIR), so that they go with it whatever happens. Started
# in the background of a script, a program begins with SIGINT ignored
# (bash 5.3 does this, 5.2 did not), and a shell cannot trap a signal it
# began with ignored: env puts it back to its default first, as a
# terminal's Ctrl+C finds it.
start_run() {
  TMPDIR="$scratch/tmp" start_program_in "$scratch/elsewhere" \
    env --default-signal=INT ../tree/scripts/run --xvfb \
    >"$scratch/out" 2>"$scratch/err"
  # The build takes minutes on a loaded 2-core machine; the wait ends as
  # soon as the script does.
  local deadline=$((SECONDS + 900)) status
  until quillan=$(in_group quillan); do
    if ended "$program" || ((SECONDS > deadline)); then
      status=0
      ended "$program" && { wait "$program" || status=$?; program=; }
      cat "$scratch/out" "$scratch/err" >&2
      fail "scripts/run started no program (status $status)"
    fi
    sleep 0.2
  done
  # Its display, and the authority file it was given, if any.
  environ() { tr '\0' '\n' <"/proc/$quillan/environ" | sed -n "s/^$1=//p"; }
  DISPLAY=$(environ DISPLAY) XAUTHORITY=$(environ XAUTHORITY)
  [[ -n "$DISPLAY" ]] || fail "the program has no DISPLAY"
  export DISPLAY XAUTHORITY
  # The script says, first, which display it made: the program's.
  local said="scripts/run: on the virtual display $DISPLAY (see it: import -display $DISPLAY -window root shot.png)"
  [[ "$(head -n 1 "$scratch/err")" == "$said" ]] ||
    { cat "$scratch/err" >&2; fail "the script did not say it draws on $DISPLAY"; }
  window=$(find_window 120 "$program") || { cat "$scratch/out" "$scratch/err" >&2; fail "no Quillan window"; }
}

# expect_end WHAT STATUS [LIBRARY-LINES]: the script ends within 30 s with
# STATUS, leaving nothing of its group running, and with nothing on
# standard error after the script's first line but lines that match the
# pattern LIBRARY-LINES.
expect_end() {
  local what=$1 expected=$2 library=${3:-} status=0 group=$program
  wait_bounded "$program" 30 || status=$?
  program=
  ((status != 124)) || fail "after $what, scripts/run was still running 30 s later"
  [[ $status -eq $expected ]] ||
    { cat "$scratch/err" >&2; fail "after $what, scripts/run ended with status $status, not $expected"; }
  local left
  left=$(group_members "$group")
  [[ -z "$left" ]] || fail "after $what, still running: $(ps -o pid=,comm= -p "${left//$'\n'/,}")"
  # (Xlib ends its lines with a carriage return too.)
  ! tail -n +2 "$scratch/err" | tr -d '\r' | grep -v -E "${library:-^\$.}" >/dev/null ||
    { cat "$scratch/err" >&2; fail "after $what, something on standard error"; }
}

echo "running ../tree/scripts/run --xvfb from another folder, then q"
start_run
quit_with "$window" q scripts/run "$scratch/out" "$scratch/err" 1

for signal in TERM INT HUP; do
  echo "running scripts/run --xvfb, then $signal to the script alone"
  start_run
  kill -s "$signal" "$program"
  expect_end "$signal" 143
done

echo "running scripts/run --xvfb, then its display goes"
start_run
kill -KILL "$(in_group Xvfb)"
# Standard error holds Xlib's last words for the program, and bash's note
# of the Xvfb killed here.
expect_end "the display went" 1 \
  '^(X connection to :[0-9]+ broken \(explicit kill or server shutdown\)\.|.*/run: line [0-9]+: +[0-9]+ Killed +Xvfb .*)$'
echo "ok"
