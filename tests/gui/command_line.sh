#!/usr/bin/env bash
# The program's command line, through the real binary: --help and --version
# print and end without a display; an unknown option ends with a hint;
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

# Without a display: what needs no window opens none.
out=$(env -u DISPLAY "$program" --help) || fail "--help ended with $?"
grep -q '^Usage: veld \[IMAGE\.\.\.\] \[ANNOTATION\.\.\.\]$' <<<"$out" || fail "--help: $out"
out=$(env -u DISPLAY "$program" page.jpg -h) || fail "-h after a file ended with $?"
grep -q '^Usage: veld' <<<"$out" || fail "-h after a file: $out"
out=$(env -u DISPLAY "$program" --version) || fail "--version ended with $?"
grep -Eq '^veld [0-9]+\.[0-9]+' <<<"$out" || fail "--version: $out"
set +e
err=$(env -u DISPLAY "$program" --frobnicate page.jpg 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 2 ] || fail "an unknown option ended with $status, not 2"
grep -q 'unknown option --frobnicate' <<<"$err" || fail "unknown option: $err"
grep -q "veld --help" <<<"$err" || fail "no hint to --help: $err"

# Two pages, the annotation file of the first, and an image that is not there.
cp "$(dirname "$0")/../data/page.jpg" "$work/a.jpg"
cp "$(dirname "$0")/../data/page.jpg" "$work/b.jpg"
cat >"$work/a.xml" <<'XML'
<annotation>
    <imageName>a.jpg</imageName>
    <imageWidth>300</imageWidth>
    <imageHeight>400</imageHeight>
    <textRegion>
        <regionID>0</regionID>
        <regionType>title</regionType>
        <regionCoordinate>20,20,280,20,280,60,20,60</regionCoordinate>
    </textRegion>
    <imageRegion>
        <regionID>1</regionID>
        <regionType>image</regionType>
        <regionCoordinate>20,100,280,100,280,300,20,300</regionCoordinate>
    </imageRegion>
</annotation>
XML

# The names as a file manager hands them over, and one relative to the
# working folder, as a shell does.
cd "$work"
"$program" "$work/a.jpg" missing.jpg b.jpg a.xml 2>"$work/stderr" &
pid=$!

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^VELD$' | head -n1) || fail "no main dialog"

# Presses Return in the newest message box over the main dialog.
answer_box() {
  local what=$1 box=""
  for _ in $(seq 1 100); do
    box=$(xdotool search --onlyvisible --name '^VELD$' 2>/dev/null | grep -vx "$main" | tail -n1) || true
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box for $what"
  sleep 0.3
  xdotool windowfocus --sync "$box"
  xdotool key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '^VELD$' 2>/dev/null | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "the message box for $what stays"
}

answer_box "missing.jpg"
grep -q "^veld: Cannot open $work/missing.jpg: " "$work/stderr" ||
  fail "standard error does not name missing.jpg: $(cat "$work/stderr")"
answer_box "the loaded a.xml"

title=""
for _ in $(seq 1 50); do
  image=$(xdotool search --onlyvisible --name '^image: ' 2>/dev/null | head -n1) || true
  [ -n "$image" ] && title=$(xdotool getwindowname "$image") && break
  sleep 0.1
done
case "$title" in
  "image: a.jpg, b.jpg - 2 regions - "*) ;;
  *) fail "the image window is titled '$title', not the two pages with the two loaded regions" ;;
esac
[ "$(grep -c '^veld: ' "$work/stderr")" -eq 1 ] || fail "more reported than missing.jpg: $(cat "$work/stderr")"

xdotool windowfocus --sync "$main"
sleep 0.2
xdotool key Escape
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?; pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    echo "PASS: --help, --version, an unknown option; two pages and their annotations opened, the missing one reported"
    exit 0
  fi
  sleep 0.1
done
fail "the tool still runs 10 s after Escape"
