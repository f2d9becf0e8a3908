#!/usr/bin/env bash
# The real binary under openbox (run it through with_xvfb.sh): `veld DIR` on
# a folder of three pages, a box marked on each page in the page view (Z,
# PageDown, Space), every page autosaved into the file beside it; killed
# with no chance to save, the files hold the boxes, and `veld DIR` again
# opens them: the title counts them.
set -euo pipefail
program=$(realpath "$1")
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

start_window_manager openbox --sm-disable


for page in p1 p2 p3; do cp "$(dirname "$0")/../data/page.jpg" "$work/$page.jpg"; done

"$program" "$work" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
wait_title '^image: 3 pages - 0 regions - '

# Z over the first page (the top left cell), then a box on each page.
eval "$(xdotool getwindowgeometry --shell "$(visible '^image: ')")"
xdotool mousemove $((X + 20)) $((Y + 20))
image_key z
wait_title '^image: p1\.jpg - 1 of 3 - 0 regions - '
n=1
for turn in Next space ""; do
  mark_box "$(visible '^image: ')" 40 40 160 160 a
  wait_title "^image: p$n\\.jpg - $n of 3 - 1 region"
  [ -n "$turn" ] || break
  image_key "$turn"
  n=$((n + 1))
  wait_title "^image: p$n\\.jpg - $n of 3 - 0 regions - "
done

# Written by themselves: no key saves them.
one_region() { [ -f "$1" ] && [ "$(grep -c '<regionCoordinate>' "$1")" -eq 1 ]; }
all_written() { one_region "$work/p1.xml" && one_region "$work/p2.xml" && one_region "$work/p3.xml"; }
wait_until all_written || fail "not every page autosaved: $(ls "$work"); $(cat "$work/stderr")"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
for page in p1 p2 p3; do
  grep -q '<imageName>'$page'.jpg</imageName>' "$work/$page.xml" || fail "$page.xml: $(cat "$work/$page.xml")"
done

# Its lock was left behind by the killed one; the new one takes it over.
"$program" "$work" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog the second time"
wait_title '^image: 3 pages - 3 regions - right click'
end_with_escape
echo "PASS: a box on each of three pages autosaved, kept through kill -9, counted when the folder opens again"
