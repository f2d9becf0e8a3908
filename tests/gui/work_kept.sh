#!/usr/bin/env bash
# The real binary under openbox (run it through with_xvfb.sh), as a person
# works: a page and its annotation file given on the command line, another
# page opened, an open cancelled, the same page opened again, a box marked,
# Ctrl+S twice. No region may be lost on the way, the window stays open, and
# the annotation file holds every region after the save.
set -euo pipefail
program=$(realpath "$1")
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

start_window_manager openbox --sm-disable

title() { xdotool getwindowname "$(visible '^image: ')"; }
# Waits until the image window's title matches `pattern`.
title_is() { title | grep -Eq "$1"; }
wait_title() {
  wait_until title_is "$1" || fail "the image window's title is '$(title)', not /$1/"
}
# Ctrl+O from the main dialog; the file dialog gets `name` (none: Escape).
open_image() {
  focus "$main" || fail "the main dialog does not take the focus"
  xdotool key ctrl+o
  local open
  open=$(wait_for '^Open$')
  [ -n "$open" ] || fail "no open dialog"
  if [ -n "${1:-}" ]; then
    choose_in_file_dialog "$open" '^Open$' "$1"
  else
    press_until_gone "$open" '^Open$' Escape || fail "the open dialog stays after Escape"
  fi
}

cp "$(dirname "$0")/../data/page.jpg" "$work/a.jpg"
cp "$(dirname "$0")/../data/page.jpg" "$work/b.jpg"
# The annotation file of a.jpg (page.jpg, 300 x 400): a title and an image.
cp "$(dirname "$0")/../data/two-regions-a.xml" "$work/a.xml"
original=$(cat "$work/a.xml")

"$program" "$work/a.jpg" "$work/a.xml" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
# The load's message, "2 regions drawn.", taken with Enter.
answer_message "no message after the load"
wait_title '^image: a\.jpg - 2 regions - '

open_image "$work/b.jpg"
wait_title '^image: a\.jpg, b\.jpg - 2 regions - '
open_image ""
wait_title '^image: a\.jpg, b\.jpg - 2 regions - '
# The same page again: the tool says so, and there is no third cell.
open_image "$work/a.jpg"
answer_message "nothing said of the page opened again"
wait_title '^image: a\.jpg, b\.jpg - 2 regions - '

# A box on the first page (the upper cell), typed as a table.
mark_box "$(visible '^image: ')" 350 60 550 300 a
wait_title '^image: a\.jpg, b\.jpg - 3 regions, not saved - '

# Ctrl+S: a.jpg goes back to a.xml without a question; b.jpg has nothing to
# save. The window stays.
focus "$(visible '^image: ')" || fail "the image window does not take the focus"
xdotool key ctrl+s
wait_title '^image: a\.jpg, b\.jpg - 3 regions - '
[ "$(grep -c '<regionCoordinate>' "$work/a.xml")" -eq 3 ] || fail "a.xml: $(cat "$work/a.xml")"
grep -q '<regionCoordinate>20,20,280,20,280,60,20,60</regionCoordinate>' "$work/a.xml" ||
  fail "the loaded title lost its points: $(cat "$work/a.xml")"
[ "$original" != "$(cat "$work/a.xml")" ] || fail "a.xml was not written"
[ -z "$(visible '^Save the annotations')" ] || fail "a save dialog for a page that has its file"

# Nothing changed: a second Ctrl+S writes nothing. (A wait for nothing to
# happen: on a slow machine it may miss a late write, never fail falsely.)
rm "$work/a.xml"
xdotool key ctrl+s
sleep 0.5
[ ! -e "$work/a.xml" ] || fail "a second Ctrl+S wrote a.xml again"
[ -z "$(visible '^Save the annotations')" ] || fail "a second Ctrl+S asked"

end_with_escape
echo "PASS: every region kept through another page, a cancelled open, the same page again and two saves in place"
