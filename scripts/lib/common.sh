# The shell steps the scripts and the package tests share (sourced):
# builds from CMakePresets.json, quiet unless they fail; the machine line of
# a benchmark; programs in process groups of their own, waited for with a
# bound; an Xvfb display of one's own; the Quillan window; one clean-up at
# exit. Sourcing it sets -euo pipefail and makes $top the repository's top
# folder.

set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Root in a clone that belongs to someone else would leave builds, logs and
# artifacts there that the clone's owner cannot change or remove: a script
# that writes in the clone refuses that. Scripts that write nothing here
# (scripts/install-deps) set writes_nothing_here before sourcing this.
if [[ -z "${writes_nothing_here:-}" && $(id -u) -eq 0 ]]; then
  clone_owner=$(stat -c %u "$top")
  if [[ "$clone_owner" != 0 ]]; then
    clone_owner=$(id -un "$clone_owner" 2>/dev/null || echo "user $clone_owner")
    echo "$0: $top belongs to $clone_owner: run this as $clone_owner, not as root." \
      "Only installing packages needs root (scripts/install-deps, run as root, writes nothing here)." >&2
    exit 1
  fi
fi

# ---- clean-up ----
# on_exit COMMAND: runs COMMAND (a string, evaluated) when the script ends,
# after the ones registered later: the last thing started ends first.
exit_steps=()
on_exit() { exit_steps=("$1" "${exit_steps[@]}"); }
run_exit_steps() {
  local step
  for step in "${exit_steps[@]}"; do eval "$step" || true; done
}
trap run_exit_steps EXIT
# A command that ends the script (set -e) is named, with its line, its
# status and the room left on the disk (a full disk fails many tools
# without a clear word), so that a step failing without a word of its own
# is still found.
failed_step() {
  local free
  free=$(df -Pm "$top" 2>/dev/null | awk 'NR == 2 { print $4 }') || true
  echo "$0: line $2: \"$3\" failed with status $1; ${free:-?} MB free for $top" >&2
}
trap 'failed_step $? $LINENO "$BASH_COMMAND"' ERR
# Ended by a signal (a test's timeout, Ctrl+C), the script still cleans up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# scratch_dir: a fresh folder, removed at exit; its path in $scratch.
scratch_dir() {
  scratch=$(mktemp -d)
  on_exit 'rm -rf "$scratch"'
}

# machine_apt_uris [ROOT]: the archives this machine's apt sources name
# (deb822 .sources files or one-line .list files), one a line; those under
# the folder ROOT instead of / when given (for the scripts' own tests).
machine_apt_uris() {
  local apt=${1:-}/etc/apt
  { cat "$apt"/sources.list.d/*.sources 2>/dev/null || true; } | sed -n 's/^URIs:[[:space:]]*//p' |
    tr ' ' '\n'
  { cat "$apt/sources.list" "$apt"/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p'
}

# ---- builds ----
# quiet LOG COMMAND...: runs COMMAND with its output in LOG; if it fails,
# shows the log and ends the script.
quiet() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$(basename "$0"): $* failed (log: $log)" >&2
    exit 1
  fi
}

# build PRESET [CONFIGURE-ARGUMENTS...]: configures and builds the preset of
# CMakePresets.json; the output goes to standard error.
build() {
  local preset=$1
  shift
  # &&: where the caller tests the status, set -e does not end a failed
  # configure step.
  cmake --preset "$preset" "$@" >&2 &&
    cmake --build --preset "$preset" --parallel "$(nproc)" >&2
}

# build_quietly PRESET [CONFIGURE-ARGUMENTS...]: the same, saying nothing
# unless it fails (the log is build-logs/PRESET.log).
build_quietly() {
  quiet "$top/build-logs/$1.log" build "$@"
}

# machine_line [MORE]: the line that says where a benchmark's figures come
# from: cores, CPU, Mesa, and MORE.
machine_line() {
  local cpu mesa
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  mesa=$(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo unknown)
  echo "machine: $(nproc) cores, ${cpu:-unknown CPU}; Mesa $mesa${1:+; $1}"
}

# ---- programs ----
# Started through setsid, a program leads a process group of its own (its
# pid is the group's id), so that the group can be ended with everything
# the program started; every wait on it is bounded, so that a hung program
# fails in seconds instead of holding its caller forever.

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

# start_program COMMAND...: starts COMMAND in a group of its own, its pid in
# $program, ended at exit if it still runs. Redirect as for any command.
# start_program_in FOLDER COMMAND...: the same, started in FOLDER.
program=
start_program_in() {
  local folder=$1
  shift
  (cd "$folder" && exec setsid "$@") &
  program=$!
  [[ -n "${program_cleanup:-}" ]] || on_exit '[[ -z "$program" ]] || end_group "$program"'
  program_cleanup=1
}
start_program() { start_program_in . "$@"; }

# x_call COMMAND...: a call to the X display (xdotool, import) that cannot
# hold its caller forever: one that hangs is ended after 120 s, far more
# than a loaded machine needs, and fails.
x_call() { timeout -k 5 120 "$@"; }

# find_window SECONDS [PID]: the id of the first visible window named
# "Quillan", waited for up to SECONDS; with PID, failing at once if that
# process ends first. Prints nothing and fails if none shows.
find_window() {
  local deadline=$((SECONDS + $1)) pid=${2:-} found
  while ((SECONDS < deadline)); do
    found=$(x_call xdotool search --onlyvisible --name '^Quillan$' 2>/dev/null) || true
    if [[ -n "$found" ]]; then
      echo "${found%%$'\n'*}"
      return 0
    fi
    [[ -z "$pid" ]] || ! ended "$pid" || return 1
    sleep 0.1
  done
  return 1
}

# ---- an X display of one's own ----
# start_display FOLDER starts Xvfb (its number comes back through a fifo made
# in FOLDER), points DISPLAY at it and keeps its process id in $xvfb; it is
# stopped at exit, or earlier by stop_display.
xvfb=
start_display() {
  local fifo="$1/displayfd" number= fd
  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  # -noreset: no server reset each time the last client leaves (a script's
  # short-lived xdotool calls), which a client connecting just then can miss.
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  [[ -n "${display_cleanup:-}" ]] || on_exit stop_display
  display_cleanup=1
  # Xvfb writes its display number once it takes clients.
  if ! read -r -t 60 -u "$fd" number; then
    exec {fd}>&-
    echo "Xvfb gave no display number" >&2
    return 1
  fi
  exec {fd}>&-
  export DISPLAY=":$number"
}

stop_display() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait_bounded "$xvfb" 10 || true
    xvfb=
  fi
}
