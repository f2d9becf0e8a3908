#!/usr/bin/env bash
# snap=true in the settings file, through the real binary under openbox (run
# it through with_xvfb.sh): a box marked loosely around a block of ink is
# autosaved tight around it, and a drag that moves it half off the ink snaps
# it again to the part it still holds.
# Usage: snap_setting.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"
start_window_manager openbox --sm-disable

mkdir -p "$XDG_CONFIG_HOME/veld"
printf '[General]\nsnap=true\n' >"$XDG_CONFIG_HOME/veld/veld.conf"
# Paper with one block of ink: image pixels 120..179 across, 150..199 down.
mkdir "$work/job"
python3 - "$work/job/p1.png" <<'PY'
import struct, sys, zlib
w, h = 300, 400
rows = b"".join(b"\0" + bytes(0 if 120 <= x < 180 and 150 <= y < 200 else 255 for x in range(w))
                for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
"$program" "$work/job" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
wait_title '^image: '
xdotool mousemove --window "$(visible '^image: ')" 20 20
image_key z
wait_title '^image: p1\.png - 1 of 1 - 0 regions - '
image=$(visible '^image: ')
eval "$(xdotool getwindowgeometry --shell "$image")"
scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 300 }')
win() { awk -v u="$1" -v s="$scale" 'BEGIN { print int(u * s + 0.5) }'; }

# The box of region 1 in the page's file: left top right bottom.
box() {
  sed -n 's:.*<regionCoordinate>\(.*\)</regionCoordinate>.*:\1:p' "$work/job/p1.xml" |
    head -n1 | awk -F, '{ print $1, $2, $5, $6 }'
}
saved_box() { [ -f "$work/job/p1.xml" ] && read -r l t r b < <(box) && [ "$(($1))" -ne 0 ]; }
within() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# Marked from (100, 120) to (220, 240): saved as the ink's box with the
# snap's few pixels of margin.
mark_box "$image" "$(win 100)" "$(win 120)" "$(win 220)" "$(win 240)" a
wait_title '^image: p1\.png - 1 of 1 - 1 region'
wait_until saved_box 'l > 100' || fail "no snapped box autosaved: $(cat "$work/job/p1.xml" 2>&1)"
read -r l t r b < <(box)
within "$l" 115 120 && within "$t" 145 150 && within "$r" 180 185 && within "$b" 200 205 ||
  fail "the marked box is saved as $l $t $r $b, not snapped to the ink at 120 150 180 200"

# Selected and moved 50 pixels right by a drag from inside: it holds the
# ink's last 13 columns, and snaps to them.
xdotool mousemove --window "$image" "$(win 150)" "$(win 175)" click 1
wait_title 'middle click: new type'
xdotool mousedown 1
for i in 1 2 3 4; do
  xdotool mousemove --window "$image" "$(win $((150 + 50 * i / 4)))" "$(win 175)"
  sleep 0.05
done
xdotool mouseup 1
wait_until saved_box 'l > 160' || fail "the moved box is not autosaved: $(box)"
read -r l t r b < <(box)
within "$l" 164 172 && within "$r" 180 186 && within "$t" 145 150 && within "$b" 200 205 ||
  fail "the moved box is saved as $l $t $r $b, not snapped to the ink it holds"
end_with_escape
