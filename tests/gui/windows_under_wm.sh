#!/usr/bin/env bash
# The tool's windows under a real window manager (run it through
# with_xvfb.sh): the image window opens beside the main dialog, both wholly on
# the free area, and opens again where the user moved it; the type dialog has
# a title bar, can be moved, and opens near the cursor without covering the
# box just marked. CHECKS, comma-separated: "place" (the image window beside
# the main dialog, both on the free area, and the page view on it too),
# "level" (the image window's frame exactly level with the main dialog's,
# for window managers that put a frame where it is asked for), "reopen" (the
# image window comes back where the user moved it, after a save with Enter
# and an open),
# "no-close-box" (the main dialog offers no close: for window managers that
# honour the Motif hints' functions; openbox keeps its close button on
# purpose).
# Usage: windows_under_wm.sh PROGRAM "WINDOW MANAGER COMMAND" [CHECKS]
set -euo pipefail
program=$(realpath "$1")
wm_command=$2
checks=",${3:-},"
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL ($wm_command): $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

# shellcheck disable=SC2086  # the command's words
start_window_manager $wm_command
has_work_area() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= '; }
wait_until has_work_area || fail "the window manager states no work area"

# x y width height of a window's frame, from its client area and the extents
# the window manager states.
frame() {
  local id=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((X - l)) $((Y - t)) $((WIDTH + l + r)) $((HEIGHT + t + b))"
}
inside() {  # x y w h inside the work area
  [ "$1" -ge "$ax" ] && [ "$2" -ge "$ay" ] && [ $(($1 + $3)) -le $((ax + aw)) ] &&
    [ $(($2 + $4)) -le $((ay + ah)) ]
}
overlap() {  # two rectangles, x y w h each
  [ "$1" -lt $(($5 + $7)) ] && [ "$5" -lt $(($1 + $3)) ] && [ "$2" -lt $(($6 + $8)) ] &&
    [ "$6" -lt $(($2 + $4)) ]
}
actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS; }
# A window the window manager has framed, and that has stopped moving: its
# frame stated, and the same frame on three looks in a row. The last frame
# is in $settled_frame.
settled_frame=""
is_settled() {
  local id=$1 a b c
  xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= ' || return 1
  a=$(frame "$id") && sleep 0.1 && b=$(frame "$id") && sleep 0.1 && c=$(frame "$id") || return 1
  [ "$a" = "$b" ] && [ "$b" = "$c" ] && settled_frame=$c
}
settle() { wait_until is_settled "$1" || fail "the window $1 ($2) does not settle"; }
# A window whose frame height differs from $2 once it has settled.
height_is_not() { is_settled "$1" && [ "$(cut -d' ' -f4 <<<"$settled_frame")" -ne "$2" ]; }
height_is() { is_settled "$1" && [ "$(cut -d' ' -f4 <<<"$settled_frame")" -eq "$2" ]; }
frame_at() { is_settled "$1" && [ "$(cut -d' ' -f1-2 <<<"$settled_frame")" != "$2" ]; }

read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)

cp "$(dirname "$0")/../data/page.jpg" "$work/page.jpg"
"$program" "$work/page.jpg" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
image=$(wait_for '^image: ')
[ -n "$image" ] || fail "no image window"
settle "$main" "the main dialog"
settle "$image" "the image window"

read -r mx my mw mh < <(frame "$main")
read -r ix iy iw ih < <(frame "$image")
if [[ $checks == *,place,* ]]; then
inside "$mx" "$my" "$mw" "$mh" || fail "the main dialog ($mx $my ${mw}x$mh) leaves the work area"
inside "$ix" "$iy" "$iw" "$ih" || fail "the image window ($ix $iy ${iw}x$ih) leaves the work area"
! overlap "$mx" "$my" "$mw" "$mh" "$ix" "$iy" "$iw" "$ih" ||
  fail "the image window ($ix $iy) covers the main dialog ($mx $my ${mw}x$mh)"
# Beside it: to its right, the top edges about level (window managers differ
# by up to a title bar in where they put a window asked for a place).
[ "$ix" -ge $((mx + mw)) ] && [ "$ix" -le $((mx + mw + 40)) ] && [ $(( iy - my )) -le 32 ] &&
  [ $(( my - iy )) -le 32 ] ||
  fail "the image window ($ix $iy) is not beside the main dialog ($mx $my ${mw}x$mh)"
fi
if [[ $checks == *,level,* ]]; then
  [ "$iy" -eq "$my" ] || fail "the image window's frame ($ix $iy) is not level with the main dialog's ($mx $my)"
fi

if [[ $checks == *,no-close-box,* ]]; then
  ! actions "$main" | grep -q _NET_WM_ACTION_CLOSE || fail "the main dialog can be closed: $(actions "$main")"
  actions "$image" | grep -q _NET_WM_ACTION_CLOSE || fail "the image window offers no close"
fi

# A box marked with two right clicks, as a person clicks.
eval "$(xdotool getwindowgeometry --shell "$image")"
x1=$((X + 100)) y1=$((Y + 150)) x2=$((X + 380)) y2=$((Y + 450))
xdotool mousemove "$x1" "$y1" click 3
sleep 0.3
xdotool mousemove "$x2" "$y2" click 3
type=$(wait_for '^Region type$')
[ -n "$type" ] || fail "no type dialog titled 'Region type'"
settle "$type" "the type dialog"
read -r tx ty tw th < <(frame "$type")
read -r _ _ top bottom < <(xprop -id "$type" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
[ "$top" -gt "$bottom" ] || fail "the type dialog has no title bar (frame extents $top over $bottom)"
actions "$type" | grep -q _NET_WM_ACTION_MOVE || fail "the type dialog cannot be moved"
inside "$tx" "$ty" "$tw" "$th" || fail "the type dialog ($tx $ty ${tw}x$th) leaves the work area"
! overlap "$tx" "$ty" "$tw" "$th" "$x1" "$y1" $((x2 - x1 + 1)) $((y2 - y1 + 1)) ||
  fail "the type dialog ($tx $ty ${tw}x$th) covers the box ($x1 $y1 - $x2 $y2)"
dx=$(( tx > x2 ? tx - x2 : (x2 >= tx + tw ? x2 - tx - tw : 0) ))
dy=$(( ty > y2 ? ty - y2 : (y2 >= ty + th ? y2 - ty - th : 0) ))
[ $((dx * dx + dy * dy)) -le $((40 * 40)) ] ||
  fail "the type dialog ($tx $ty ${tw}x$th) is far from the cursor ($x2 $y2)"
focus "$type" || fail "the type dialog does not take the focus"
xdotool key Escape
wait_until is_gone "$type" '^Region type$' || fail "Escape did not close the type dialog"

# The page view (Z over the page) takes most of the screen: the window grows
# and must still lie wholly on the free area; Z again goes back.
if [[ $checks == *,place,* ]]; then
focus "$image" || fail "the image window does not take the focus"
xdotool mousemove $((X + 200)) $((Y + 200))
xdotool key z
wait_until height_is_not "$image" "$ih" || fail "Z did not show the page view (the window stayed ${iw}x$ih)"
read -r px py pw ph <<<"$settled_frame"
[ "$ph" -gt "$ih" ] || fail "the page view (${pw}x$ph) is not taller than the canvas (${iw}x$ih)"
inside "$px" "$py" "$pw" "$ph" || fail "the page view ($px $py ${pw}x$ph) leaves the work area"
xdotool key z
wait_until height_is "$image" "$ih" || fail "Z again did not go back to the canvas"
fi

# Moved by the user, a box marked and saved (Ctrl+S: a page never saved asks
# once, Enter takes the offered name) with the window kept open, then closed
# with its close box and opened again (Ctrl+O): the image window comes back
# where it was.
if [[ $checks == *,reopen,* ]]; then
before=$(frame "$image" | cut -d' ' -f1-2)
xdotool windowmove "$image" $((ax + 40)) $((ay + 60))
wait_until frame_at "$image" "$before" || fail "the image window did not move"
read -r ix iy _ _ <<<"$settled_frame"
mark_box "$image" 100 150 380 450 p
wait_until is_visible '^image: .* 1 region, not saved' || fail "the box was not marked"
focus "$image" || fail "the image window does not take the focus"
xdotool key ctrl+s
save=$(wait_for '^Save the annotations of page\.jpg$')
[ -n "$save" ] || fail "no save dialog"
press_until_gone "$save" '^Save the annotations of page\.jpg$' Return ||
  fail "the save dialog stays after Return"
wait_until test -f "$work/page.xml" || fail "Enter in the save dialog did not write page.xml"
wait_until is_visible '^image: .* 1 region - ' || fail "the image window did not stay open, saved"
wmctrl -i -c "$image"
no_image_window() { ! is_visible '^image: '; }
wait_until no_image_window || fail "the close box did not close the saved page"
focus "$main" || fail "the main dialog does not take the focus"
xdotool key ctrl+o
open=$(wait_for '^Open$')
[ -n "$open" ] || fail "no open dialog"
choose_in_file_dialog "$open" '^Open$' "$work/page.jpg"
image=$(wait_for '^image: ')
[ -n "$image" ] || fail "no image window after the second open"
settle "$image" "the image window, opened again"
read -r jx jy _ _ <<<"$settled_frame"
# Within a title bar's height: where Qt and the window manager put a frame
# moved from outside can differ by that much.
[ $(( (jx - ix) * (jx - ix) + (jy - iy) * (jy - iy) )) -le $((32 * 32)) ] ||
  fail "the image window came back at $jx $jy, not at $ix $iy"
fi

end_with_escape
echo "PASS ($wm_command): image window beside the main dialog and back in its place; type dialog titled, movable, beside the box"
