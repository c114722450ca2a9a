#!/usr/bin/env bash
# Unpacks Debian's Wayland build of the window library (libglfw3-wayland,
# the same version as the machine's libglfw3) into FOLDER, for a program
# test to put on LD_LIBRARY_PATH. Nothing is installed: the machine keeps
# its own libglfw3. An unpacked FOLDER from an earlier run is kept.
#   fetch_wayland_glfw.sh FOLDER
set -euo pipefail
dest=$1
[[ -e "$dest/.unpacked" ]] && exit 0

version=$(dpkg-query -W -f='${Version}' libglfw3)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
download() { (cd "$work" && apt-get -q download "libglfw3-wayland=$version"); }
if ! download; then
  # No package lists yet on this machine: fetch them once.
  apt-get -q -o DPkg::Lock::Timeout=900 update
  download
fi
rm -rf "$dest"
mkdir -p "$dest"
dpkg-deb -x "$work"/libglfw3-wayland_*.deb "$dest"
touch "$dest/.unpacked"
