#!/usr/bin/env bash
# Runs a command inside an X server of its own, so that GUI tests can run in
# parallel and on machines without a display. Listing tests needs no server.
set -euo pipefail

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done

displayfile=$(mktemp)
# The settings the tool remembers (the folders of its file dialogs) go to a
# folder of this run: a test starts from none and leaves the user's alone.
config=$(mktemp -d)
# -displayfd lets the server pick a free display number itself: no races
# between parallel tests.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$displayfile" \
  >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
  rm -rf "$config"
}
trap cleanup EXIT

# Xvfb writes its display's number once it takes clients; the deadline is a
# last guard for a machine loaded many times over.
for _ in $(seq 1 2400); do
  [ -s "$displayfile" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb did not start" >&2; exit 1; fi
  sleep 0.05
done
[ -s "$displayfile" ] || { echo "Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$displayfile")"
export XDG_CONFIG_HOME="$config"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
set +e
"$@"
status=$?
set -e
exit "$status"
