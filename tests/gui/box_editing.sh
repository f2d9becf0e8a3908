#!/usr/bin/env bash
# Editing boxes where they stand, through the real binary under openbox (run
# it through with_xvfb.sh): `veld DIR` on two pages, in the page view of the
# first: a box marked, and the keys reach the image window after the type
# dialog without a click; the live box seen while the second corner is
# placed; a corner dragged, a nudge, a move; Tab; the box copied and pasted
# onto the next page, duplicated there, and the two pasted back onto the
# first page together, where one key moves both; one notch of Ctrl+wheel is one zoom step; Escape ends
# the innermost first. The autosaved files hold the boxes where the edits
# put them, within a pixel of the view.
# Usage: box_editing.sh PROGRAM ["WINDOW MANAGER COMMAND"] (openbox by default)
set -euo pipefail
program=$(realpath "$1")
wm_command=${2:-openbox --sm-disable}
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL ($wm_command): $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

# shellcheck disable=SC2086  # the command's words
start_window_manager $wm_command

image() { visible '^image: '; }
title() { xdotool getwindowname "$(image)" 2>/dev/null; }
title_is() { title | grep -Eq "$1"; }
wait_title() {
  wait_until title_is "$1" || fail "the image window's title is '$(title)', not /$1/"
}
# A key pressed wherever the keyboard is: the image window must have it.
key() { xdotool key "$1"; }
# The pointer to window pixel (x, y) of the image window. (The geometry
# xdotool states for a framed window may be off by its frame.)
point() { xdotool mousemove --window "$(image)" "$1" "$2"; }
drag() {  # from x y to x y, in a few movements
  point "$1" "$2"
  xdotool mousedown 1
  for i in 1 2 3 4; do
    point $(($1 + ($3 - $1) * i / 4)) $(($2 + ($4 - $2) * i / 4))
    sleep 0.05
  done
  xdotool mouseup 1
}
# The colour of window pixel (x, y) of the image window as shown, "r,g,b".
shot() { import -window "$(image)" "$work/shot.png"; }
pixel() { convert "$work/shot.png" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" \
  -crop "1x1+$1+$2" +repage info:; }
# The four numbers left, top, right, bottom of region `n` in file `f`.
box_in() {
  sed -n 's:.*<regionCoordinate>\(.*\)</regionCoordinate>.*:\1:p' "$1" | sed -n "$2p" |
    awk -F, '{ print $1, $2, $5, $6 }'
}
near() { [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ]; }
expect_box() {  # file n left top right bottom
  local l t r b
  read -r l t r b < <(box_in "$1" "$2")
  near "$l" "$3" && near "$t" "$4" && near "$r" "$5" && near "$b" "$6" ||
    fail "$1 region $2 is $l $t $r $b, not $3 $4 $5 $6 (within 1): $(cat "$1")"
}

for page in p1 p2; do cp "$(dirname "$0")/../data/page.jpg" "$work/$page.jpg"; done
"$program" "$work" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
wait_title '^image: 2 pages - 0 regions - '
point 20 20
focus "$(image)" || fail "the image window does not take the focus"
key z
wait_title '^image: p1\.jpg - 1 of 2 - 0 regions - '
eval "$(xdotool getwindowgeometry --shell "$(image)")"
# The page (300 x 400) fits the window: view pixels per image pixel.
scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 300 }')
img() { awk -v u="$1" -v s="$scale" 'BEGIN { print int((u + 0.5) / s) }'; }
px() { awk -v u="$1" -v s="$scale" 'BEGIN { v = u / s; print (v < 0 ? -int(-v + 0.5) : int(v + 0.5)) }'; }

# A box, typed "table" in the dialog; then, with no click, Tab reaches the
# image window: the focus came back to it.
point 40 40
xdotool click 3
wait_title 'right click: second corner'
point 160 160
xdotool click 3
type=$(wait_for '^Region type$')
[ -n "$type" ] || fail "no type dialog"
focus "$type" || fail "the type dialog does not take the focus"
xdotool key a Return
wait_title '^image: p1\.jpg - 1 of 2 - 1 region'
wait_until has_focus "$(image)" || fail "the focus stays in $(xdotool getwindowfocus) after the type dialog"
key Tab
wait_title ' - region 1 of 1 - '

# Escape ends the selection, not the page view; the live box follows the
# pointer after the first corner, in red, and Escape ends it.
key Escape
wait_title '^image: p1\.jpg - 1 of 2 - 1 region.* - right click: first corner'
point 200 200
xdotool click 3
wait_title 'right click: second corner'
point 230 250
sleep 0.2
point 260 300
live_box_drawn() { shot && [ "$(pixel 230 200)" = "255,0,0" ] && [ "$(pixel 260 250)" = "255,0,0" ]; }
wait_until live_box_drawn || fail "no live box: $(pixel 230 200) at its top edge"
key Escape
wait_title '^image: p1\.jpg - 1 of 2 - 1 region.* - right click: first corner'
shot
[ "$(pixel 230 200)" != "255,0,0" ] || fail "the live box stays after Escape"

# Selected by a click; its bottom right corner dragged; nudged right by a
# key; moved by a drag from inside.
point 100 100
xdotool click 1
wait_title 'middle click: new type'
# Each edit's news, or autosave's, which may come over it a moment after:
# where the box went is checked in the file below.
edited() { wait_title " - ($1|autosaved p1\\.jpg at [0-9:]+) - "; }
drag 160 160 190 205
edited 'resized'
key Right
edited 'moved 1 px'
drag 100 100 120 110
edited 'moved'
left=$(($(img 40) + 1 + $(px 20))) top=$(($(img 40) + $(px 10)))
right=$(($(img 160) + $(px 30) + 1 + $(px 20))) bottom=$(($(img 160) + $(px 45) + $(px 10)))
one_region() { [ -f "$1" ] && [ "$(grep -c '<regionCoordinate>' "$1")" -eq "$2" ]; }
moved_saved() {
  one_region "$work/p1.xml" 1 && read -r l t r b < <(box_in "$work/p1.xml" 1) &&
    near "$l" "$left" && near "$b" "$bottom"
}
wait_until moved_saved || true
expect_box "$work/p1.xml" 1 "$left" "$top" "$right" "$bottom"
# The write taken in (the title no longer says "not saved"), so that its news
# comes before the next key's, not over it.
wait_title '^image: p1\.jpg - 1 of 2 - 1 region - '

# Copied, and pasted onto the next page at the same place.
key ctrl+c
wait_title ' - 1 region copied - '
key Next
wait_title '^image: p2\.jpg - 2 of 2 - 0 regions - '
key ctrl+v
wait_title '^image: p2\.jpg - 2 of 2 - 1 region.* - 1 region pasted - '
wait_until one_region "$work/p2.xml" 1 || fail "p2 not autosaved: $(ls "$work")"
expect_box "$work/p2.xml" 1 "$left" "$top" "$right" "$bottom"
wait_title '^image: p2\.jpg - 2 of 2 - 1 region - '

# Duplicated there; the two copied and pasted back onto the first page,
# selected together: one key moves both.
key ctrl+d
wait_title " - (duplicated|autosaved p2\\.jpg at [0-9:]+) - "
wait_until one_region "$work/p2.xml" 2 || fail "the duplicate not autosaved: $(cat "$work/p2.xml")"
wait_title '^image: p2\.jpg - 2 of 2 - 2 regions - '
key Escape
wait_title 'right click: first corner'
key ctrl+c
wait_title ' - 2 regions copied - '
key Prior
wait_title '^image: p1\.jpg - 1 of 2 - 1 region - '
key ctrl+v
wait_title '^image: p1\.jpg - 1 of 2 - 3 regions.* - 2 regions pasted - '
key Right
wait_title " - (moved 1 px|autosaved p1\\.jpg at [0-9:]+) - "
d=$(px 10)
both_moved() {
  one_region "$work/p1.xml" 3 && read -r l t r b < <(box_in "$work/p1.xml" 3) &&
    near "$l" $((left + d + 1))
}
wait_until both_moved || true
expect_box "$work/p1.xml" 1 "$left" "$top" "$right" "$bottom"
expect_box "$work/p1.xml" 2 $((left + 1)) "$top" $((right + 1)) "$bottom"
expect_box "$work/p1.xml" 3 $((left + d + 1)) $((top + d)) $((right + d + 1)) $((bottom + d))

# One notch of Ctrl+wheel zooms one step: the minus key takes it back to
# the very picture before.
key Escape
wait_title 'right click: first corner'
shot && cp "$work/shot.png" "$work/fit.png"
point 100 100
xdotool keydown ctrl click 4 keyup ctrl
zoomed() { shot && [ "$(compare -metric AE "$work/shot.png" "$work/fit.png" null: 2>&1)" != 0 ]; }
wait_until zoomed || fail "one notch of Ctrl+wheel does not zoom"
key minus
at_fit() { shot && [ "$(compare -metric AE "$work/shot.png" "$work/fit.png" null: 2>&1)" = 0 ]; }
wait_until at_fit || fail "one notch of the wheel was more than one zoom step"

# With the page view and nothing pending, Escape leaves the page view.
key Escape
wait_title '^image: 2 pages - 5 regions'
end_with_escape
