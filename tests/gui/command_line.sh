#!/usr/bin/env bash
# The program's command line, through the real binary: --help, --version and
# convert --help print and end without a display; an unknown option ends
# with a hint; without a display the tool says so in a line and ends;
# `veld IMAGE... ANNOTATION...` opens the images in order and loads the
# annotation file onto them, reports the one file that cannot be opened (in
# its message box and on standard error) and still opens the others. Needs a
# display for the last part (run it through with_xvfb.sh).
set -euo pipefail
program=$(realpath "$1")
pid=""
work=$(mktemp -d)
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x_session.sh"

# Without a display: what needs no window opens none.
out=$(env -u DISPLAY "$program" --help) || fail "--help ended with $?"
grep -q '^Usage: veld \[IMAGE\.\.\.\] \[ANNOTATION\.\.\.\]$' <<<"$out" || fail "--help: $out"
out=$(env -u DISPLAY "$program" page.jpg -h) || fail "-h after a file ended with $?"
grep -q '^Usage: veld' <<<"$out" || fail "-h after a file: $out"
out=$(env -u DISPLAY "$program" --version) || fail "--version ended with $?"
grep -Eq '^veld [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version: $out"
set +e
err=$(env -u DISPLAY "$program" --frobnicate page.jpg 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 2 ] || fail "an unknown option ended with $status, not 2"
grep -q 'unknown option --frobnicate' <<<"$err" || fail "unknown option: $err"
grep -q "veld --help" <<<"$err" || fail "no hint to --help: $err"
# A job folder is given alone: which pages were meant is not guessed.
set +e
err=$(env -u DISPLAY "$program" "$work" page.jpg 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 2 ] || fail "a folder with an image ended with $status, not 2"
grep -q "a job folder is given alone: $work" <<<"$err" || fail "a folder with an image: $err"
out=$(env -u DISPLAY "$program" convert --help) || fail "convert --help ended with $?"
grep -q '^usage: veld convert ' <<<"$out" || fail "convert --help: $out"
grep -q '^  --output OUT' <<<"$out" || fail "convert --help lists no options: $out"

# Without a display to reach: one line that says so and what to do, not an
# abort. The same for a display that does not answer.
for display in "" ":97"; do
  set +e
  if [ -z "$display" ]; then
    err=$(env -u DISPLAY "$program" page.jpg 2>&1 >/dev/null)
  else
    err=$(DISPLAY=$display "$program" page.jpg 2>&1 >/dev/null)
  fi
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "without a display (DISPLAY='$display') veld ended with $status, not 1"
  [ "$(wc -l <<<"$err")" -eq 1 ] || fail "without a display, more than one line: $err"
  grep -q '^veld: cannot open the display .*DISPLAY.*xvfb-run' <<<"$err" ||
    fail "without a display (DISPLAY='$display'): $err"
done

# Two pages, the annotation file of the first, and an image that is not there.
cp "$(dirname "$0")/../data/page.jpg" "$work/a.jpg"
cp "$(dirname "$0")/../data/page.jpg" "$work/b.jpg"
# The annotation file of a.jpg (page.jpg, 300 x 400): a title and an image.
cp "$(dirname "$0")/../data/two-regions-a.xml" "$work/a.xml"

# The names as a file manager hands them over, and one relative to the
# working folder, as a shell does.
cd "$work"
"$program" "$work/a.jpg" missing.jpg b.jpg a.xml 2>"$work/stderr" &
pid=$!

main=$(wait_for_main_dialog)
[ -n "$main" ] || fail "no main dialog"

# One message for the missing file and the loaded a.xml together, each also
# on standard error.
answer_message "missing.jpg and the loaded a.xml"
grep -q "^veld: Cannot open $work/missing.jpg: " "$work/stderr" ||
  fail "standard error does not name missing.jpg: $(cat "$work/stderr")"
grep -q "^veld: 2 regions drawn" "$work/stderr" ||
  fail "standard error does not tell of a.xml: $(cat "$work/stderr")"

image=$(wait_for '^image: ')
[ -n "$image" ] || fail "no image window"
title=$(xdotool getwindowname "$image")
case "$title" in
  "image: a.jpg, b.jpg - 2 regions - "*) ;;
  *) fail "the image window is titled '$title', not the two pages with the two loaded regions" ;;
esac
[ "$(grep -c '^veld: ' "$work/stderr")" -eq 2 ] ||
  fail "more reported than missing.jpg and a.xml: $(cat "$work/stderr")"

end_with_escape
echo "PASS: --help, --version, an unknown option; two pages and their annotations opened, the missing one reported"
