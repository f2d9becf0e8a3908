# Steps on the tool's windows that the program tests share, through xdotool
# (source it; `fail` and, for answer_message and end_with_escape, `main` and
# `pid` are the sourcing script's).

# The first visible window whose name matches `pattern`; "" when none.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }

# Waits up to 10 s for a window whose name matches `pattern`; its id, or "".
wait_for() {
  local id=""
  for _ in $(seq 1 100); do id=$(visible "$1") && [ -n "$id" ] && break; sleep 0.1; done
  echo "$id"
}

# Marks a box in window `image` with two right clicks at window pixels
# (x1, y1) and (x2, y2), and types it with the letter `key` and Return.
mark_box() {
  local image=$1 x1=$2 y1=$3 x2=$4 y2=$5 key=$6 X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$image")"
  xdotool mousemove $((X + x1)) $((Y + y1)) click 3
  sleep 0.3
  xdotool mousemove $((X + x2)) $((Y + y2)) click 3
  local type
  type=$(wait_for '^Region type$')
  [ -n "$type" ] || fail "no type dialog"
  sleep 0.3
  xdotool windowfocus --sync "$type"
  xdotool key "$key" Return
}

# Presses Return in the newest message box over the main dialog (titled as
# the dialog), and waits until it is gone; `what` names it in a failure.
answer_message() {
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

# Escape in the main dialog; the tool must end, with status 0, within 10 s.
end_with_escape() {
  xdotool windowfocus --sync "$main"
  sleep 0.2
  xdotool key Escape
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      pid=""
      [ "$status" -eq 0 ] || fail "exit status $status"
      return 0
    fi
    sleep 0.1
  done
  fail "the tool still runs 10 s after Escape"
}
