#!/usr/bin/env bash
# scripts/run --xvfb, started from another folder by a relative path: it
# enters the top folder itself, builds the program and runs it on a virtual
# display of its own, which it names, and a quit key typed there ends it
# with status 0. It runs in a copy of the sources, since it builds in their
# build/.
#   run_script_test.sh SOURCE-DIR
set -euo pipefail
source_dir=$1
source "$(dirname "$0")/common.sh"

tree="$scratch/tree"
mkdir "$tree" "$scratch/elsewhere" "$scratch/tmp"
tar -C "$source_dir" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . |
  tar -C "$tree" -xf -

# The script's own scratch files go to the scratch folder too (TMPDIR), so that they
# go with it whatever happens.
echo "running ../tree/scripts/run --xvfb from another folder"
TMPDIR="$scratch/tmp" start_program_in "$scratch/elsewhere" ../tree/scripts/run --xvfb \
  >"$scratch/out" 2>"$scratch/err"

# The program, once the script has built and started it: the process named
# quillan in the script's process group (its pid is the group's id).
program_in_group() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    [[ "${line#*(}" == "quillan) "* ]] || continue
    read -ra fields <<<"${line##*) }"  # state, parent, group, ...
    if [[ "${fields[2]}" == "$program" ]]; then
      stat=${stat#/proc/}
      echo "${stat%/stat}"
      return 0
    fi
  done
  return 1
}
# The build takes minutes on a loaded 2-core machine; the wait ends as soon
# as the script does.
deadline=$((SECONDS + 900))
until quillan=$(program_in_group); do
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
said="scripts/run: on the virtual display $DISPLAY (see it: import -display $DISPLAY -window root shot.png)"
[[ "$(head -n 1 "$scratch/err")" == "$said" ]] ||
  { cat "$scratch/err" >&2; fail "the script did not say it draws on $DISPLAY"; }
window=$(find_window 120 "$program") || { cat "$scratch/out" "$scratch/err" >&2; fail "no Quillan window"; }
quit_with "$window" q scripts/run "$scratch/out" "$scratch/err" 1
echo "ok"
