#!/usr/bin/env bash
# Makes the README's pictures in docs/ from the real tool, inside an X server
# of its own (Xvfb) with a window manager (openbox), so that they can be made
# again after a change: the main dialog, a marked three-page canvas beside it,
# and the type dialog beside a box just marked.
# Usage: scripts/screenshots.sh [PROGRAM]   (default: a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --docs
if [ $# -ge 1 ]; then
  program=$(realpath "$1")
else
  bash scripts/install-deps.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build/release --target veld -j"$(nproc)" >/dev/null
  program=$root/build/release/veld
fi
exec tests/gui/with_xvfb.sh bash -c '
set -euo pipefail
program=$1 docs=$2/docs page=$2/tests/data/page.jpg
work=$(mktemp -d)
pids=()
trap "kill \${pids[*]} 2>/dev/null || true; rm -rf $work" EXIT
openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
xsetroot -solid "#3b4252" 2>/dev/null || true

wait_for() { for _ in $(seq 1 100); do id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [ -n "$id" ] && { echo "$id"; return; }; sleep 0.1; done; echo "no window $1" >&2; exit 1; }
# The window with its frame, as the window manager draws it.
shot() { import -frame -window "$(xdotool search --onlyvisible --name "$1" | head -n1)" "$2"; }

# Three pages, each with the regions of its annotation file.
regions=(
  "title 20,20,280,20,280,60,20,60|paragraph 20,100,280,100,280,200,20,200"
  "pageheader 20,10,280,10,280,30,20,30|table 20,60,280,60,280,260,20,260|caption 20,270,280,270,280,300,20,300"
  "image 30,40,270,40,270,240,30,240|footnote 20,330,280,330,280,380,20,380"
)
class() { case $1 in image) echo imageRegion ;; table) echo otherRegion ;; *) echo textRegion ;; esac; }
for i in 1 2 3; do
  cp "$page" "$work/page$i.jpg"
  {
    echo "<annotation><imageName>page$i.jpg</imageName><imageWidth>300</imageWidth><imageHeight>400</imageHeight>"
    n=0
    IFS="|" read -r -a boxes <<<"${regions[$((i - 1))]}"
    for box in "${boxes[@]}"; do
      type=${box%% *} points=${box#* } c=$(class "$type")
      echo "<$c><regionID>$n</regionID><regionType>$type</regionType><regionCoordinate>$points</regionCoordinate></$c>"
      n=$((n + 1))
    done
    echo "</annotation>"
  } >"$work/page$i.xml"
done

"$program" >/dev/null 2>&1 & pids+=($!)
wait_for "^VELD\$" >/dev/null
sleep 0.5
shot "^VELD\$" "$docs/main-dialog.png"
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true; unset "pids[1]"

cd "$work"
"$program" page1.jpg page2.jpg page3.jpg page1.xml page2.xml page3.xml >/dev/null 2>&1 & pids+=($!)
main=$(wait_for "^VELD\$")
for _ in 1 2 3; do  # the message of each load
  for _ in $(seq 1 50); do box=$(xdotool search --onlyvisible --name "^VELD\$" | grep -vx "$main" | tail -n1) && [ -n "$box" ] && break; sleep 0.1; done
  sleep 0.3; xdotool windowfocus --sync "$box"; xdotool key Return; sleep 0.3
done
image=$(wait_for "^image: ")
sleep 0.5
shot "^image: " "$docs/canvas.png"
import -window root "$docs/desktop.png"

eval "$(xdotool getwindowgeometry --shell "$image")"
xdotool mousemove $((X + 340)) $((Y + 300)) click 3; sleep 0.3
xdotool mousemove $((X + 560)) $((Y + 500)) click 3
wait_for "^Region type\$" >/dev/null
sleep 0.5
xdotool key t; sleep 0.2
import -window root "$docs/type-dialog.png"
xdotool key Escape; sleep 0.3
xdotool windowfocus --sync "$main"; xdotool key Escape
' screenshots "$program" "$root"
