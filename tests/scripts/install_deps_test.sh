#!/usr/bin/env bash
# scripts/install-deps as users without root meet it, with a stub
# dpkg-query that reports xauth missing and everything else installed:
#   without-sudo  a user who is not root, on a PATH without sudo: it stops
#                 with status 1, having printed no "Installing:", and
#                 names the one command root must run;
#   sudo-rule     (the suite as root) a new user whose only sudo rule
#                 allows apt-get alone, a stub that stands for it
#                 (QUILLAN_APT_GET): sudo lets the update and the install
#                 through, as root, without a password; a user whose rule
#                 allows another command is told what the rule must allow,
#                 and nothing runs; and root in a clone of that user's is
#                 refused by a script that builds, which writes nothing.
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
stubs=$scratch/stubs
mkdir "$stubs"
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
[ "$last" = xauth ] && exit 1
printf 'install ok installed'
EOF
chmod 0755 "$stubs" "$stubs/dpkg-query"

# run_install_deps OUT ERR [RUN-AS...] -- [VARIABLE=VALUE...]: runs
# install-deps --xvfb as RUN-AS (e.g. setpriv ...) with a clean
# environment, the stub first on PATH and VARIABLEs added, from /, with no
# terminal; its status in $status.
run_install_deps() {
  local out=$1 err=$2
  shift 2
  local run_as=()
  while [[ "$1" != -- ]]; do run_as+=("$1"); shift; done
  shift
  status=0
  start_program_in / "${run_as[@]}" env -i HOME=/ LANG=C.UTF-8 "PATH=$stubs:$user_path" "$@" \
    "$tree/scripts/install-deps" --xvfb </dev/null >"$out" 2>"$err"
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
    run_install_deps "$scratch/out" "$scratch/err" "${run_as[@]}" --
    [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
    expect "$scratch/out" ""
    expect "$scratch/err" "scripts/install-deps: missing: xauth. Installing them needs root, and there is no sudo here.
Run only this command as root, then the script again as yourself:
  apt-get update && apt-get install --no-install-recommends xauth"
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
echo "\$(id -u) \$*" >>"$calls"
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
    run_install_deps "$scratch/out" "$scratch/err" "${as_user[@]}" -- QUILLAN_APT_GET="$apt_bin/apt-get"
    [[ $status -eq 0 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 0"; }
    expect "$scratch/out" "Installing: xauth"
    expect "$calls" "0 -o DPkg::Lock::Timeout=900 update -q
0 -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends xauth"

    echo "a rule for another command"
    rm -f "$calls"
    set_rule /usr/bin/true
    run_install_deps "$scratch/out" "$scratch/err" "${as_user[@]}" -- QUILLAN_APT_GET="$apt_bin/apt-get"
    [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
    expect "$scratch/out" ""
    expect "$scratch/err" "scripts/install-deps: missing: xauth. Installing them needs root, and sudo does not let $user run apt-get as root: a sudoers rule must allow /usr/bin/apt-get, e.g. \"$user ALL=(root) /usr/bin/apt-get\".
Run only this command as root, then the script again as yourself:
  apt-get update && apt-get install --no-install-recommends xauth"
    [[ ! -e "$calls" ]] || fail "apt-get ran: $(cat "$calls")"

    echo "root in the user's clone"
    chown -R "$user:" "$tree"
    status=0
    (cd / && "$tree/scripts/build") </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
    [[ $status -eq 1 ]] || { cat "$scratch/out" "$scratch/err" >&2; fail "status $status, not 1"; }
    expect "$scratch/err" "$tree/scripts/build: $tree belongs to $user: run this as $user, not as root. Only installing packages needs root (scripts/install-deps, run as root, writes nothing here)."
    [[ -z "$(find "$tree" ! -user "$user")" ]] || fail "root left files in the clone: $(find "$tree" ! -user "$user")"
    ;;

  *) fail "no case $case" ;;
esac
echo "ok"
