#!/usr/bin/env bash
# Starts the tool as a user would, opens a page through the real file dialog
# with real key presses, checks the image window's size, and ends the tool
# with Escape. Needs a display (run it through with_xvfb.sh).
set -euo pipefail
program=$(realpath "$1")
pid=""
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$(dirname "$0")/../data/page.jpg" "$work/page one.jpg"

"$program" &
pid=$!

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^VELD$' | head -n1) || fail "no main dialog"
xdotool windowfocus --sync "$main"
sleep 0.3
# The first button has the focus: Space presses it and opens the file dialog.
xdotool key space
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n1) || fail "no file dialog"
sleep 0.5
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$work/page one.jpg"
sleep 0.3
xdotool key Return

image=""
for _ in $(seq 1 100); do
  image=$(xdotool search --onlyvisible --name '^image: ' 2>/dev/null | head -n1) && [ -n "$image" ] && break
  sleep 0.1
done
[ -n "$image" ] || fail "no image window after opening a page"
sleep 0.3
geometry=$(xdotool getwindowgeometry "$image" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "600x800" ] || fail "image window is $geometry, not 600x800"

xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key Escape
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    echo "PASS: started, opened a page into a 600x800 window, Escape ended the tool"
    exit 0
  fi
  sleep 0.1
done
fail "the tool still runs 10 s after Escape"
