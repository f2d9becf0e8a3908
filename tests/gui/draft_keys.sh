#!/usr/bin/env bash
# The real binary under openbox (run it through with_xvfb.sh): `veld DIR` on
# a job of two real pages. D over the first page: the title says it is
# drafting, then what the draft added; Ctrl+Z takes the whole draft back.
# Shift+D drafts both pages without regions, and autosave writes them into
# the files beside the images.
set -euo pipefail
program=$(realpath "$1")
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

start_window_manager openbox --sm-disable


for page in p1 p2; do cp "$(dirname "$0")/../data/draft/congress-letter.jpg" "$work/$page.jpg"; done

"$program" "$work" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
wait_title '^image: 2 pages - 0 regions - '

# The first page is the left cell of the canvas.
eval "$(xdotool getwindowgeometry --shell "$(visible '^image: ')")"
xdotool mousemove $((X + 40)) $((Y + 40))
watch_titles "$work/titles"
image_key d
# The progress stands only while the page drafts: seen in the titles watched.
wait_saw_title "$work/titles" ' - drafting page 1\.\.\. \(Escape cancels\)'
# The news of the draft, or of the autosave that soon follows it.
wait_title '^image: 2 pages - [1-9][0-9]* regions.* - (drafted [0-9]+ regions|autosaved p1)'
drafted=$(title | sed -E 's/^image: 2 pages - ([0-9]+) regions.*/\1/')
[ "$drafted" -ge 6 ] || fail "only $drafted regions drafted: $(title)"
image_key ctrl+z
wait_title '^image: 2 pages - 0 regions'

image_key shift+d
wait_saw_title "$work/titles" ' - drafting page [12], [12] of 2\.\.\.'
wait_title "^image: 2 pages - $((2 * drafted)) regions"
many() { [ -f "$1" ] && [ "$(grep -c '<regionCoordinate>' "$1")" -eq "$drafted" ]; }
both_written() { many "$work/p1.xml" && many "$work/p2.xml"; }
wait_until both_written || fail "the drafts were not autosaved: $(ls "$work"); $(cat "$work/stderr")"
end_with_escape
echo "PASS: D drafted $drafted regions with the title telling, Ctrl+Z took them back, Shift+D drafted both pages and autosave kept them"
