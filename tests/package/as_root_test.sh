#!/usr/bin/env bash
# The install scripts run apt-get as root: directly when run as root, through
# sudo for a user who has it, and a user without sudo is told that installing
# needs root (one line, exit 1) rather than meeting "sudo: command not found".
# With nothing missing, install-deps.sh asks for nothing, as any user.
# Usage: as_root_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The scripts as another user can read them: a clone may sit in a folder
# that only its owner enters.
mkdir -p "$work/scripts"
cp "$source_dir/scripts/as_root.sh" "$source_dir/scripts/install-deps.sh" "$work/scripts/"
chmod 755 "$work/scripts" && chmod 644 "$work/scripts/"*
cd "$work"

# A PATH of the few programs the functions call, with or without a sudo that
# notes it was asked and runs the command.
mkdir -p "$work/plain" "$work/with-sudo"
for program in id basename env true cat; do
  ln -s "$(type -P "$program")" "$work/plain/$program"
  ln -s "$(type -P "$program")" "$work/with-sudo/$program"
done
cat >"$work/with-sudo/sudo" <<'SUDO'
#!/bin/bash
echo "sudo was asked" >&2
exec "$@"
SUDO
chmod 755 "$work/with-sudo/sudo"

# `as_root true` and as_root_how, in a shell of the user given (empty: this
# one), with PATH `path`.
run_as() {
  local user=$1 path=$2
  local script="source '$work/scripts/as_root.sh'; as_root_how; as_root true; echo ran"
  if [ -z "$user" ]; then
    env -i PATH="$path" /bin/bash -c "$script" 2>&1
  else
    setpriv --reuid="$user" --regid="$user" --clear-groups \
      env -i PATH="$path" /bin/bash -c "$script" 2>&1
  fi
}

if [ "$(id -u)" -eq 0 ]; then
  out=$(run_as "" "$work/plain") || fail "as root: $out"
  [ "$out" = $'as root\nran' ] || fail "as root, apt-get would not run directly: $out"
  user=65534  # nobody
else
  user=""
fi

set +e
out=$(run_as "$user" "$work/plain")
status=$?
set -e
[ "$status" -eq 1 ] || fail "a user without sudo: exit $status, not 1: $out"
grep -q 'installing needs root: run this as root, or as a user with sudo' <<<"$out" ||
  fail "a user without sudo is not told what is needed: $out"
! grep -q '^ran$' <<<"$out" || fail "a user without sudo went on: $out"

out=$(run_as "$user" "$work/with-sudo") || fail "a user with sudo: $out"
[ "$out" = $'through sudo\nsudo was asked\nran' ] || fail "a user with sudo: $out"

# Nothing missing: no root needed, whoever runs it (the test run installed
# everything before the tests).
if [ -n "$user" ]; then
  out=$(setpriv --reuid="$user" --regid="$user" --clear-groups \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin bash "$work/scripts/install-deps.sh" --tests 2>&1) ||
    fail "install-deps.sh with nothing missing, as a user without sudo: $out"
  [ -z "$out" ] || fail "install-deps.sh with nothing missing said: $out"
fi
echo "PASS: as root directly, through sudo for a user with it, a clear refusal without it"
