#!/usr/bin/env bash
# cmake --install of the build tree into a prefix with a space in its path:
# the files land where they belong, the desktop entry is valid, and the
# launcher starts the program from another folder, also after the prefix is
# moved and when started through a symlink found on PATH; away from its
# folder, it fails with status 1 and says so.
#   install_test.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1 source=$2
source "$(dirname "$0")/common.sh"

prefix="$scratch/install prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

expected=(bin/quillan lib/quillan/quillan
          share/applications/quillan.desktop share/icons/hicolor/scalable/apps/quillan.svg
          share/metainfo/org.quillan.quillan.metainfo.xml share/man/man6/quillan.6.gz
          share/doc/quillan/changelog.gz share/doc/quillan/copyright)
for shader in "$source"/Shaders/*; do expected+=("lib/quillan/Shaders/${shader##*/}"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) ||
  fail "installed files differ from the expected ones (< expected, > installed)"
[[ -x "$prefix/bin/quillan" && -x "$prefix/lib/quillan/quillan" ]] || fail "launcher or program not executable"

desktop="$prefix/share/applications/quillan.desktop"
desktop-file-validate "$desktop" || fail "desktop entry is not valid"
grep -qx 'Exec=quillan' "$desktop" || fail "desktop entry does not start the launcher"
grep -qx 'Icon=quillan' "$desktop" || fail "desktop entry does not name the installed icon"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/quillan.svg" || fail "icon is not an SVG"

start_display "$scratch" || fail "Xvfb did not start"
run_launcher "$prefix/bin/quillan" q

# Moved as a whole and started through a symlink on PATH.
moved="$scratch/moved prefix"
mv "$prefix" "$moved"
mkdir "$scratch/links"
ln -s "$moved/bin/quillan" "$scratch/links/quillan"
run_launcher quillan Escape "$scratch/links"

# Copied away from the folder it starts the program in, the launcher cannot
# enter that folder: it says so on standard error, starts nothing and ends
# with status 1.
mkdir -p "$scratch/lone/bin"
cp "$moved/bin/quillan" "$scratch/lone/bin/quillan"
echo "running the launcher without its folder"
start_program_in / "$scratch/lone/bin/quillan" >"$scratch/out" 2>"$scratch/err"
status=0
wait_bounded "$program" 20 || status=$?
program=
((status != 124)) || fail "the launcher without its folder was still running after 20 s"
[[ $status -eq 1 ]] || { cat "$scratch/err" >&2; fail "the launcher without its folder ended with status $status, not 1"; }
[[ ! -s "$scratch/out" ]] || { cat "$scratch/out" >&2; fail "the launcher without its folder wrote to standard output"; }
[[ "$(cat "$scratch/err")" == "quillan: cannot enter $scratch/lone/bin/../lib/quillan" ]] ||
  { echo "--- stderr:" >&2; cat "$scratch/err" >&2; fail "the launcher did not say which folder it cannot enter"; }
echo "ok"
