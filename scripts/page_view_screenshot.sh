#!/usr/bin/env bash
# Makes docs/page_view.png, the README's picture of the page view, from the
# real tool: inside an X server of its own (Xvfb) it opens three pages, goes
# into the second with Z, marks a box with two right clicks, types it with
# A and Enter, zooms in with +, and takes the image window's picture.
# Usage: bash scripts/page_view_screenshot.sh [build folder, default build/test]
# Needs the public-domain page ocrmypdf_congress.jpg of ../shared/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
page=../shared/corpus/pages/ocrmypdf_congress.jpg
[ -x "$build/veld" ] || { echo "no $build/veld: build first" >&2; exit 1; }
[ -f "$page" ] || { echo "no $page: the shared corpus is not beside this checkout" >&2; exit 77; }
if [ -z "${VELD_IN_XVFB:-}" ]; then
  VELD_IN_XVFB=1 exec tests/gui/with_xvfb.sh bash "$0" "$@"
fi

work=$(mktemp -d)
cp "$page" "$work/congress.jpg"
"$build/veld" &
tool=$!
trap 'kill "$tool" 2>/dev/null || true; rm -rf "$work"' EXIT

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^VELD$' | head -n1)
open_page() {
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+o
  local dialog
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n1)
  sleep 0.5
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 5 "$work/congress.jpg"
  xdotool key Return
  sleep 1
}
for _ in 1 2 3; do open_page; done
image=$(timeout 20 xdotool search --sync --onlyvisible --name '^image' | head -n1)
xdotool windowfocus --sync "$image"
# The middle one of the three 600 x 266 cells.
xdotool mousemove --window "$image" 300 400
sleep 0.2
xdotool key z
sleep 1
# A box around the first paragraph of the page, in the view's pixels.
xdotool mousemove --window "$image" 60 175 click 3
sleep 0.3
xdotool mousemove --window "$image" 720 330 click 3
sleep 1
xdotool key a Return
sleep 0.5
xdotool windowfocus --sync "$image"
xdotool mousemove --window "$image" 100 190
sleep 0.2
xdotool key plus
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$image")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/page_view.png
echo "docs/page_view.png: ${WIDTH} x ${HEIGHT}"
