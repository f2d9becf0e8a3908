#!/usr/bin/env bash
# The real binary under openbox (run it through with_xvfb.sh): `veld
# --review REF DIR` on a job of three pages whose files disagree with the
# reference's: a table missed and an image extra on p1, a title retyped as a
# paragraph on p3; before it, the command lines a review refuses. The title counts them and names their colours; the marks
# are in the window in those colours (counted in a picture of it); ] and [
# go through them across the pages and round the end; Ctrl+Enter takes the
# reference's answer into the page's file, Ctrl+Z takes it back, and
# Ctrl+Backspace keeps the page's and counts it seen, the file as it was.
# Then a job of 20 pages, shown in sheets: ] and [ turn the canvas to the
# sheet of each disagreement, the title naming the sheet.
set -euo pipefail
program=$(realpath "$1")
pid="" wm=""
work=$(mktemp -d)
trap 'for p in $pid $wm; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

start_window_manager openbox --sm-disable

# How many pixels of the image window have the colour R G B, as it shows now.
pixels_of() {
  import -window "$(visible '^image: ')" -depth 8 ppm:- |
    python3 "$(dirname "$0")/window_colours.py" "$@"
}
# Waits until the window shows (or no longer shows) a mark of a colour.
shows() { [ "$(pixels_of "$@")" -gt 100 ]; }
lacks() { [ "$(pixels_of "$@")" -eq 0 ]; }
orange="255 140 0" magenta="255 0 255" cyan="0 255 255"

own_file() {  # IMAGE TYPE:POINTS...
  local name=$1 body="" i=0 region
  shift
  for region in "$@"; do
    body+="<textRegion><regionID>$i</regionID><regionType>${region%%:*}</regionType>"
    body+="<regionCoordinate>${region#*:}</regionCoordinate></textRegion>"
    i=$((i + 1))
  done
  echo "<annotation><imageName>$name</imageName><imageWidth>300</imageWidth>"\
"<imageHeight>400</imageHeight>$body</annotation>"
}
mkdir "$work/job" "$work/ref"
for page in p1 p2 p3; do cp "$(dirname "$0")/../data/page.jpg" "$work/job/$page.jpg"; done
paragraph="paragraph:20,20,280,20,280,100,20,100"
own_file p1.jpg "$paragraph" "image:150,250,280,250,280,380,150,380" >"$work/job/p1.xml"
own_file p1.jpg "paragraph:22,22,280,22,280,100,22,100" \
  "table:20,150,140,150,140,300,20,300" >"$work/ref/p1.xml"
own_file p2.jpg "$paragraph" >"$work/job/p2.xml"
own_file p2.jpg "$paragraph" >"$work/ref/p2.xml"
own_file p3.jpg "$paragraph" >"$work/job/p3.xml"
own_file p3.jpg "title:20,20,280,20,280,100,20,100" >"$work/ref/p3.xml"
regions_in() { grep -o '<regionCoordinate>' "$1" | wc -l; }

# What a review needs, without a display: a reference and a job folder.
for args in "--review $work/ref" "--review $work/ref $work/job/p1.jpg"; do
  set +e
  # shellcheck disable=SC2086  # the words of each case, split on purpose
  err=$(env -u DISPLAY "$program" $args 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "veld $args ended with $status, not 2"
  grep -q -- "--review needs a" <<<"$err" || fail "veld $args: $err"
done

"$program" --review "$work/ref" "$work/job" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"
legend='1 missed \(orange\), 1 extra \(magenta\), 1 retyped \(cyan\), 0 seen \(grey\)'
wait_title "^image: 3 pages - 4 regions - .*review: $legend, reference dashed green"
wait_until shows $orange || fail "no orange mark on the canvas"
wait_until shows $cyan || fail "no cyan mark on the canvas"

image_key bracketright
wait_title '^image: p1\.jpg - 1 of 3 - .*review 1 of 3, missed: table: '
wait_until shows $orange || fail "p1 shows no orange mark for the table it lacks"
wait_until shows $magenta || fail "p1 shows no magenta mark for its extra image"
lacks $cyan || fail "p1 shows a cyan mark, and has no retype"
image_key bracketright
wait_title '^image: p1\.jpg - .*review 2 of 3, extra: image: '
image_key bracketright
wait_title '^image: p3\.jpg - 3 of 3 - .*review 3 of 3, retyped: title in the reference: '
wait_until shows $cyan || fail "p3 shows no cyan mark for its retyped region"
lacks $orange && lacks $magenta || fail "p3 shows a mark of p1"
image_key bracketright
wait_title '^image: p1\.jpg - .*review 1 of 3, missed: table: '
image_key bracketleft
wait_title '^image: p3\.jpg - .*review 3 of 3, '
image_key bracketleft
wait_title '^image: p1\.jpg - .*review 2 of 3, extra: image: '

# The reference has no image there: taking its answer removes it, into the
# file by autosave; undo brings it back.
image_key ctrl+Return
wait_title 'review: 1 missed \(orange\), 0 extra \(magenta\), 1 retyped'
wait_until eval '[ "$(regions_in "$work/job/p1.xml")" -eq 1 ]' ||
  fail "p1.xml keeps the image: $(cat "$work/job/p1.xml")"
wait_until lacks $magenta || fail "the image removed is still marked"
image_key ctrl+z
wait_title "review: $legend"
wait_until eval '[ "$(regions_in "$work/job/p1.xml")" -eq 2 ]' ||
  fail "undo did not bring the image back into p1.xml: $(cat "$work/job/p1.xml")"

# Kept as the page has it: seen, and the file as it was.
image_key bracketleft
wait_title 'review 1 of 3, missed: table: '
image_key ctrl+BackSpace
wait_title 'review: 0 missed \(orange\), 1 extra \(magenta\), 1 retyped \(cyan\), 1 seen \(grey\)'
[ "$(regions_in "$work/job/p1.xml")" -eq 2 ] || fail "keeping changed p1.xml"
lacks $orange || fail "the table kept as missing is still marked orange"
end_with_escape

# A job of 20 pages is shown in sheets of 16: ] and [ turn the canvas to the
# sheet that holds the disagreement, which the title names, and round the
# end back; an image extra on p02 (sheet 1), a table missed on p19 (sheet 2).
rm -rf "$work/job" "$work/ref"
mkdir "$work/job" "$work/ref"
for n in $(seq -w 1 20); do
  cp "$(dirname "$0")/../data/page.jpg" "$work/job/p$n.jpg"
  own_file "p$n.jpg" "$paragraph" >"$work/job/p$n.xml"
  own_file "p$n.jpg" "$paragraph" >"$work/ref/p$n.xml"
done
own_file p02.jpg "$paragraph" "image:150,250,280,250,280,380,150,380" >"$work/job/p02.xml"
own_file p19.jpg "$paragraph" "table:20,150,140,150,140,300,20,300" >"$work/ref/p19.xml"
"$program" --review "$work/ref" "$work/job" 2>"$work/stderr" &
pid=$!
main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog for the job in sheets"
on_sheet() { echo "^image: 20 pages - 21 regions - sheet $1 of 2 - .*review$2"; }
wait_title "$(on_sheet 1 ': 1 missed \(orange\), 1 extra \(magenta\)')"
image_key bracketright
wait_title "$(on_sheet 1 ' 1 of 2, extra: image: ')"
wait_until shows $magenta || fail "sheet 1 shows no magenta mark for the image extra on p02"
lacks $orange || fail "sheet 1 shows the orange mark of p19"
image_key bracketright
wait_title "$(on_sheet 2 ' 2 of 2, missed: table: ')"
wait_until shows $orange || fail "sheet 2 shows no orange mark for the table p19 lacks"
lacks $magenta || fail "sheet 2 shows the magenta mark of p02"
image_key bracketright
wait_title "$(on_sheet 1 ' 1 of 2, extra: image: ')"
image_key bracketleft
wait_title "$(on_sheet 2 ' 2 of 2, missed: table: ')"
end_with_escape
echo "PASS: the review's marks and counts, ] and [ across the pages and the sheets, Ctrl+Enter," \
  "Ctrl+Z, Ctrl+Backspace"
