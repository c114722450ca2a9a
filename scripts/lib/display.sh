# Sourced by the scripts and tests that need an X display of their own.
# start_display FOLDER starts Xvfb (its number comes back through a fifo made
# in FOLDER), points DISPLAY at it and keeps its process id in $xvfb;
# stop_display stops it by that id. Set the EXIT trap that calls
# stop_display before starting, so that a failed start cleans up too. It
# brings scripts/lib/process.sh along.

source "$(dirname "${BASH_SOURCE[0]}")/process.sh"

xvfb=

start_display() {
  local fifo="$1/displayfd" number= fd
  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  # -noreset: no server reset each time the last client leaves (a script's
  # short-lived xdotool calls), which a client connecting just then can miss.
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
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
