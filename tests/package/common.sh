# Shared by the package tests (sourced): a scratch folder and an Xvfb display
# of their own, both removed on exit, and a run of an installed launcher.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
scratch_dir

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run_launcher COMMAND KEY [PATH-PREFIX]: starts COMMAND from / (with
# PATH-PREFIX in front of PATH), expects the three loader lines, nothing on
# standard error and a Quillan window owned by the launched process itself
# (the launcher execs the program), then presses KEY and expects status 0.
run_launcher() {
  local command=$1 key=$2 path_prefix=${3:-}
  local out="$scratch/out" err="$scratch/err"
  echo "running $command from /, then $key"
  # In a process group of its own, so that a failure ends all it started.
  PATH="${path_prefix:+$path_prefix:}$PATH" start_program_in / "$command" >"$out" 2>"$err"
  # Until the window shows or the process ends, bounded so a hang fails.
  local window
  if ! window=$(find_window 120 "$program"); then
    cat "$out" "$err" >&2
    local status=0
    ! ended "$program" || { wait "$program" || status=$?; program=; fail "$command ended with status $status before a window appeared"; }
    fail "no Quillan window appeared"
  fi
  local owner
  owner=$(x_call xdotool getwindowpid "$window") || fail "xdotool found no process for the window"
  [[ "$owner" == "$program" ]] || fail "the window belongs to process $owner, not to the launched $program"
  quit_with "$window" "$key" "$command" "$out" "$err"
}

# quit_with WINDOW KEY COMMAND OUT ERR [SKIP]: types KEY into WINDOW, then
# expects $program (started as COMMAND, its output in OUT and ERR) to end
# with status 0 within 20 s, having printed the three loader lines and
# nothing on standard error after its first SKIP lines (0 unless given:
# the caller checks those).
quit_with() {
  local window=$1 key=$2 command=$3 out=$4 err=$5 skip=${6:-0} typing="$scratch/typing.err"
  if ! x_call xdotool windowfocus --sync "$window" key "$key" 2>"$typing"; then
    # A display that ends with the program (scripts/run --xvfb's own) can
    # go while xdotool is still sending the key's release: the key was
    # typed, and the program's status and lines below say whether it was
    # taken. Any other failure to type is the test's failure.
    if ! grep -q "^X connection to .* broken" "$typing"; then
      local state=ended
      ended "$program" || state="still running"
      echo "--- xdotool:" >&2; cat "$typing" >&2
      echo "--- stdout:" >&2; cat "$out" >&2; echo "--- stderr:" >&2; cat "$err" >&2
      fail "could not type $key into the window ($command: $state)"
    fi
    echo "the display went as $key was typed; the program's end says the rest"
  fi
  # A quit key ends the run at once; a broken one fails here, not at the
  # test's timeout.
  local status=0
  wait_bounded "$program" 20 || status=$?
  program=
  ((status != 124)) || fail "$command was still running 20 s after $key"
  [[ $status -eq 0 ]] || { cat "$err" >&2; fail "$command ended with status $status"; }
  cmp -s "$out" <(printf '%s\n' "Compiling shader : Shaders/VertexShader.vertexshader" \
      "Compiling shader : Shaders/FragmentShader.fragmentshader" "Linking program") ||
    { echo "--- stdout:" >&2; cat "$out" >&2; fail "not the three loader lines"; }
  [[ -z "$(tail -n +$((skip + 1)) "$err")" ]] ||
    { echo "--- stderr:" >&2; cat "$err" >&2; fail "something on standard error"; }
}
