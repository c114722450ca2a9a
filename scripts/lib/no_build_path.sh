# The release's guard against a build path left in an artifact (sourced by
# scripts/release; tests/scripts/no_build_path_test.sh holds it to this).

# no_build_path FOLDER BUILD-FOLDER: fails, naming the files, if any file
# under FOLDER holds the path BUILD-FOLDER, in text or among binary bytes.
no_build_path() {
  local found
  found=$(grep -rlF -- "$2" "$1" || true)
  if [[ -n "$found" ]]; then
    echo "$0: the build's folder $2 is named in:" >&2
    echo "$found" >&2
    return 1
  fi
}
