#!/usr/bin/env bash
# find_window (scripts/lib/common.sh), which the scripts and the package tests wait
# for the program's window with, on a display of its own where windows are
# made and destroyed without end, as Wine's are while it starts: xdotool's
# search dies of BadWindow about half the time there, and the wait goes on
# until the window named "Quillan", mapped after 3,000 others, is found.
#   find_window_test.sh SOURCE-DIR WINDOW-CHURN
set -euo pipefail
source_dir=$1 churn=$2
source "$source_dir/tests/package/common.sh"

start_display "$scratch"
start_program "$churn" Quillan 3000 >"$scratch/out" 2>"$scratch/err"
window=$(find_window 120 "$program") || { cat "$scratch/err" >&2; fail "no Quillan window found"; }
[[ "$window" =~ ^[0-9]+$ ]] || fail "find_window gave \"$window\""
! ended "$program" || { cat "$scratch/err" >&2; fail "window_churn ended"; }
echo "found window $window"
