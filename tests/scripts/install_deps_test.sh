#!/usr/bin/env bash
# scripts/install-deps as users without root meet it, with a stub
# dpkg-query that reports the packages in $MISSING (xauth unless set)
# missing and everything else installed, and a stub apt-cache that knows
# no wine64 and has no candidate for wine:
#   without-sudo  a user who is not root, on a PATH without sudo: it stops
#                 with status 1, having printed no "Installing:", and
#                 names the one command root must run, with the missing
#                 packages of the options asked for, each once;
#   sudo-rule     (the suite as root) a new user whose only sudo rule
#                 allows apt-get alone, a stub that stands for it
#                 (QUILLAN_APT_GET): sudo lets the update and the install
#                 through, as root, without a password; where Wine has no
#                 candidate, all else is installed, that is said, and the
#                 status is 3; a user whose rule allows another command is
#                 told what the rule must allow, and nothing runs; root in
#                 a clone of that user's installs, noninteractively, and
#                 is refused by a script that builds; neither writes there.
# The scripts run from a copy any user can read.
#   install_deps_test.sh SOURCE-DIR without-sudo|sudo-rule
set -euo pipefail
source_dir=$1 case=$2
source "$source_dir/tests/package/common.sh"

chmod 0755 "$scratch"
tree=$scratch/tree
mkdir -p "$tree"
cp -R "$source_dir/scripts" "$tree/"
chmod -R a+rX "$tree"

# The stub dpkg-query: what install-deps asks is -W -f='${Status}' PACKAGE.
# The stub apt-cache: what install-deps asks is policy PACKAGE.
stubs=$scratch/stubs
mkdir "$stubs"
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
case " ${MISSING:-xauth} " in *" $last "*) exit 1 ;; esac
printf 'install ok installed'
EOF
cat >"$stubs/apt-cache" <<'EOF'
#!/bin/sh
case "$2" in
  wine64) ;;
  wine) printf '%s:\n  Installed: (none)\n  Candidate: (none)\n  Version table:\n' "$2" ;;
  *) printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n  Version table:\n     1.0-1 500\n' "$2" ;;
esac
EOF
chmod 0755 "$stubs" "$stubs/dpkg-query" "$stubs/apt-cache"

# run_install_deps OUT ERR [RUN-AS...] -- [VARIABLE=VALUE...] OPTION...:
# runs install-deps OPTIONs as RUN-AS (e.g. setpriv ...) with a clean
# environment, the stubs first on PATH and VARIABLEs added, from /, with no
# terminal; its status in $status.
run_install_deps() {
  local out=$1 err=$2
  shift 2
  local run_as=() variables=()
  while [[ "$1" != -- ]]; do run_as+=("$1"); shift; done
  shift
  while [[ "${1:-}" == *=* ]]; do variables+=("$1"); shift; done
  status=0
  start_program_in / "${run_as[@]}" env -i HOME=/ LANG=C.UTF-8 "PATH=$stubs:$user_path" "${variables[@]}" \
    "$tree/scripts/install-deps" "$@" </dev/null >"$out" 2>"$err"
  wait_bounded "$program" 120 || status=$?
  program=
  ((status != 124)) || fail "install-deps was still running after 120 s"
}

# expect FILE TEXT: FILE holds exactly TEXT and a line end, or nothing
# when TEXT is empty.
expect() {
  cmp -s "$1" <(printf '%s' "${2:+$2$'\n'}") || { echo "--- $1:" >&2; cat "$1" >&2; fail "$1 is not: $2"; }
}

case "$case" in
  without-sudo)
    # Every program of the system but sudo, on a PATH of links.
    user_path=$scratch/bin
    mkdir "$user_path"
    for f in /usr/local/bin/* /usr/bin/* /bin/* /usr/sbin/* /sbin/*; do
      name=${f##*/}
      [[ "$name" == sudo || -e "$user_path/$name" ]] || ln -s "$f" "$user_path/$name"
    done
    chmod 0755 "$user_path"
    [[ ! -e "$user_path/sudo" ]] || fail "sudo is still on the PATH"
    run_as=()
    [[ $(id -u) -ne 0 ]] || run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    # The options, the packages the stub reports missing, and those the
    # command for root names.
    while IFS='|' read -r options missing named; do
      echo "$options, with $missing missing"
      read -ra options <<<"$options"
      run_install_deps "$scratch/out" "$scratch/err" "${run_as[@]}" -- MISSING="$missing" "${options[@]}"
      [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
      expect "$scratch/out" ""
      expect "$scratch/err" "scripts/install-deps: missing: $named. Installing them needs root, and there is no sudo here.
Run only this command as root, then the script again as yourself:
  apt-get update && apt-get install --no-install-recommends $named"
    done <<'END'
--xvfb|xauth|xauth
--xvfb --test|xauth|xauth
--package --windows|dpkg-dev file|dpkg-dev file
--test|sudo|sudo
--windows|g++-mingw-w64-x86-64-posix cmake|cmake g++-mingw-w64-x86-64-posix
END
    ;;

  sudo-rule)
    [[ $(id -u) -eq 0 ]] || fail "this case needs root, to make a user and a sudo rule"
    command -v sudo >/dev/null || fail "sudo is not installed"
    command -v visudo >/dev/null || fail "visudo is not installed"
    user_path=/usr/local/bin:/usr/bin:/bin
    # A user of its own, removed with its rule at exit.
    user=qtest$$
    rule=/etc/sudoers.d/quillan-test-$user
    useradd --no-create-home --home-dir / --shell /bin/sh "$user"
    on_exit 'rm -f "$rule"; userdel "$user" 2>/dev/null'
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
    # The stub for apt-get: root's, in a folder only root may write; it
    # notes who ran it with what.
    apt_bin=$scratch/apt-bin
    mkdir "$apt_bin"
    calls=$scratch/apt-calls
    cat >"$apt_bin/apt-get" <<EOF
#!/bin/sh
echo "\$(id -u) \${DEBIAN_FRONTEND:+DEBIAN_FRONTEND=\$DEBIAN_FRONTEND }\$*" >>"$calls"
EOF
    chmod 0755 "$apt_bin" "$apt_bin/apt-get"
    set_rule() {
      echo "$user ALL=(root) NOPASSWD: $1" >"$rule.new"
      chmod 0440 "$rule.new"
      visudo -cqf "$rule.new" || fail "visudo rejects: $(cat "$rule.new")"
      mv "$rule.new" "$rule"
    }

    echo "a rule for apt-get alone"
    set_rule "$apt_bin/apt-get"
    run_install_deps "$scratch/out" "$scratch/err" "${as_user[@]}" -- QUILLAN_APT_GET="$apt_bin/apt-get" --xvfb
    [[ $status -eq 0 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 0"; }
    expect "$scratch/out" "Installing: xauth"
    expect "$calls" "0 -o DPkg::Lock::Timeout=900 update -q
0 -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends xauth"

    echo "Wine without a candidate"
    rm -f "$calls"
    run_install_deps "$scratch/out" "$scratch/err" "${as_user[@]}" -- QUILLAN_APT_GET="$apt_bin/apt-get" \
      MISSING="xauth wine wine64 libgl1" --xvfb --wine
    [[ $status -eq 3 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 3"; }
    expect "$scratch/out" "Installing: xauth wine wine64 libgl1"
    expect "$calls" "0 -o DPkg::Lock::Timeout=900 update -q
0 -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends xauth libgl1"
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    expect "$scratch/err" "scripts/install-deps: Debian ${release:-of this machine} has no wine wine64 to install, which running the Windows programs needs"

    echo "a rule for another command"
    rm -f "$calls"
    set_rule /usr/bin/true
    run_install_deps "$scratch/out" "$scratch/err" "${as_user[@]}" -- QUILLAN_APT_GET="$apt_bin/apt-get" --xvfb
    [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
    expect "$scratch/out" ""
    expect "$scratch/err" "scripts/install-deps: missing: xauth. Installing them needs root, and sudo does not let $user run apt-get as root: a sudoers rule must allow /usr/bin/apt-get, e.g. \"$user ALL=(root) /usr/bin/apt-get\".
Run only this command as root, then the script again as yourself:
  apt-get update && apt-get install --no-install-recommends xauth"
    [[ ! -e "$calls" ]] || fail "apt-get ran: $(cat "$calls")"

    echo "root in the user's clone"
    chown -R "$user:" "$tree"
    rm -f "$calls"
    run_install_deps "$scratch/out" "$scratch/err" -- QUILLAN_APT_GET="$apt_bin/apt-get" --xvfb
    [[ $status -eq 0 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 0"; }
    expect "$scratch/out" "Installing: xauth"
    expect "$calls" "0 DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=900 update -q
0 DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends xauth"
    status=0
    (cd / && "$tree/scripts/build") </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
    [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
    expect "$scratch/err" "$tree/scripts/build: $tree belongs to $user: run this as $user, not as root. Only installing packages needs root (scripts/install-deps, run as root, writes nothing here)."
    [[ -z "$(find "$tree" ! -user "$user")" ]] || fail "root left files in the clone: $(find "$tree" ! -user "$user")"
    ;;

  *) fail "no case $case" ;;
esac
echo "ok"
