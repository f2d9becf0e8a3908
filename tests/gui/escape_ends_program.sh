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
source "$(dirname "$0")/x_session.sh"

cp "$(dirname "$0")/../data/page.jpg" "$work/page one.jpg"

"$program" &
pid=$!

main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
focus "$main" || fail "the main dialog does not take the focus"
# The first button has the focus: Space presses it and opens the file dialog.
xdotool key space
dialog=$(wait_for '^Open$')
[ -n "$dialog" ] || fail "no file dialog"
choose_in_file_dialog "$dialog" '^Open$' "$work/page one.jpg"

image=$(wait_for '^image: ')
[ -n "$image" ] || fail "no image window after opening a page"
size_is() { xdotool getwindowgeometry "$image" | grep -q "Geometry: $1\$"; }
wait_until size_is 600x800 ||
  fail "image window is $(xdotool getwindowgeometry "$image" | sed -n 's/.*Geometry: //p'), not 600x800"

end_with_escape
echo "PASS: started, opened a page into a 600x800 window, Escape ended the tool"
