# Sourced by the scripts and tests that start a program. Started through
# setsid, a program leads a process group of its own (its pid is the
# group's id), so that the group can be ended with everything the program
# started; every wait on it is bounded, so that a hung program fails in
# seconds instead of holding its caller forever.

# Whether process $1, a child of this shell, has ended: gone, or a zombie
# until it is waited for (the state after the name in /proc/PID/stat).
ended() {
  local stat
  # read, not $(<...): under set -e a failed $(<...) ends the shell.
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  [[ $stat == Z* ]]
}

# wait_bounded PID SECONDS: waits for the child PID and returns its status;
# after SECONDS without an end, kills its group and returns 124.
wait_bounded() {
  local pid=$1 deadline=$((SECONDS + $2))
  until ended "$pid"; do
    if ((SECONDS >= deadline)); then
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 124
    fi
    sleep 0.05
  done
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

# end_group PID: ends the group PID leads (TERM, then KILL after 10 s) and
# waits for PID.
end_group() {
  kill -TERM -- "-$1" 2>/dev/null || kill -TERM "$1" 2>/dev/null || true
  wait_bounded "$1" 10 || true
}
