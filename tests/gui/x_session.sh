# Steps on the tool's windows that the program tests share, through xdotool
# (source it; `fail` and, for answer_message and end_with_escape, `main` and
# `pid` are the sourcing script's).

# Every wait below is for an event (a window mapped, a title, a file
# written, a window gone); the deadline is only a last guard, generous
# enough for a sanitized build on a machine loaded many times over.
x_deadline=${X_DEADLINE:-120}

# Runs COMMAND... every 0.1 s until it succeeds (0) or the deadline passes (1).
wait_until() {
  local end=$((SECONDS + x_deadline))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Starts the window manager COMMAND... in the background, its pid in `wm`,
# and waits until it runs (it names its check window on the root window).
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_window_manager() {
  "$@" >/dev/null 2>&1 &
  wm=$!
  wait_until wm_runs || fail "the window manager ($*) did not start"
}

# The first visible window whose name matches `pattern`; "" when none.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
is_visible() { [ -n "$(visible "$1")" ]; }

# Waits for a window whose name matches `pattern`; its id, or "" at the
# deadline.
wait_for() {
  wait_until is_visible "$1" || true
  visible "$1"
}

# The main dialog: of the windows titled "VELD", the one not transient for
# another of them (a message box over it has its title too, and may be
# mapped as soon; Qt makes even the main dialog transient, for the root).
main_dialog() {
  local windows w over
  windows=$(xdotool search --onlyvisible --name '^VELD$' 2>/dev/null) || return 0
  for w in $windows; do
    over=$(xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    if [ -z "$over" ] || ! grep -qx "$((over))" <<<"$windows"; then
      echo "$w"
      return 0
    fi
  done
}
has_main_dialog() { [ -n "$(main_dialog)" ]; }
# Waits for the main dialog; its id, or "" at the deadline.
wait_for_main_dialog() {
  wait_until has_main_dialog || true
  main_dialog
}

# Gives the window `id` the keyboard focus and waits until it has it; 1 at
# the deadline. Asked again while it has not: a window manager may hand the
# focus to a window that maps meanwhile. (--sync alone would wait for ever
# should the focus go elsewhere first.)
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus() {
  local end=$((SECONDS + x_deadline))
  until has_focus "$1"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || sleep 0.1
  done
}

# Presses `key` in the window `id` (whose name matches `pattern`) until that
# window is gone: a file dialog's name completer may be open over it when
# the key comes, and takes the first Return or Escape for itself. 1 at the
# deadline.
gone_within() {  # id pattern seconds
  local end=$((SECONDS + $3))
  until is_gone "$1" "$2"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
press_until_gone() {
  local id=$1 pattern=$2 key=$3 end=$((SECONDS + x_deadline))
  until is_gone "$id" "$pattern"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    focus "$id" || return 1
    xdotool key "$key"
    gone_within "$id" "$pattern" 5 && return 0
  done
}

# The names of the visible windows, for a failure's message.
visible_names() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    printf "'%s' " "$(xdotool getwindowname "$w" 2>/dev/null)"
  done
}

# Types `text` as the name in the file dialog `id` (titled to match
# `pattern`) and takes it with Return; waits until the dialog is gone. On a
# loaded machine a key typed may come out as another (xdotool maps the
# characters it types onto spare keys of the keyboard for a moment), and the
# dialog then stays, or says that no such file exists: the name is typed
# again, whole, until the dialog takes it.
choose_in_file_dialog() {
  local id=$1 pattern=$2 text=$3 end=$((SECONDS + x_deadline)) focused
  until is_gone "$id" "$pattern"; do
    [ "$SECONDS" -lt "$end" ] || fail "the file dialog stays after Return: $(visible_names)"
    focused=$(xdotool getwindowfocus 2>/dev/null || true)
    if [ -n "$focused" ] && [ "$focused" != "$id" ] &&
      xdotool getwindowname "$focused" 2>/dev/null | grep -Eq "$pattern"; then
      # A message over the dialog (no such file): taken, and typed again.
      xdotool key Return
      sleep 0.2
      continue
    fi
    focus "$id" || continue
    xdotool key ctrl+a
    xdotool type --delay 5 "$text"
    xdotool key Return
    gone_within "$id" "$pattern" 10 && return 0
  done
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
  focus "$type" || fail "the type dialog does not take the focus"
  xdotool key "$key" Return
}

# Presses Return in the newest message box over the main dialog (titled as
# the dialog), and waits until it is gone; `what` names it in a failure.
message_box() {
  xdotool search --onlyvisible --name '^VELD$' 2>/dev/null | grep -vx "$main" | tail -n1
}
has_message_box() { [ -n "$(message_box)" ]; }
is_gone() { ! xdotool search --onlyvisible --name "$2" 2>/dev/null | grep -qx "$1"; }
answer_message() {
  local what=$1 box=""
  wait_until has_message_box || fail "no message box for $what"
  box=$(message_box)
  focus "$box" || fail "the message box for $what does not take the focus"
  xdotool key Return
  wait_until is_gone "$box" '^VELD$' || fail "the message box for $what stays"
}

# Escape in the main dialog; the tool must end, with status 0.
has_ended() { ! kill -0 "$pid" 2>/dev/null; }
end_with_escape() {
  focus "$main" || fail "the main dialog does not take the focus"
  xdotool key Escape
  wait_until has_ended || fail "the tool still runs ${x_deadline} s after Escape"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}

# The image window's title ("" when there is none), whether it matches the
# extended regular expression `pattern`, and a wait until it does (`fail`
# with the title it has at the deadline).
title() { xdotool getwindowname "$(visible '^image: ')" 2>/dev/null; }
title_is() { title | grep -Eq "$1"; }
wait_title() {
  wait_until title_is "$1" || fail "the image window's title is '$(title)', not /$1/"
}

# Every title the image window takes from now on, as the X server tells of
# each change (xprop -spy), into FILE: a title that stands for a moment only
# (a progress) is seen however slowly the checks run. The watcher's pid joins
# `wm`'s, which the sourcing script ends.
watch_titles() {
  xprop -spy -id "$(visible '^image: ')" _NET_WM_NAME >"$1" 2>/dev/null &
  wm="$wm $!"
}
# Whether the watched titles in FILE ever matched `pattern`, and a wait
# until they have.
saw_title() { grep -Eq "$2" "$1"; }
wait_saw_title() {
  wait_until saw_title "$1" "$2" || fail "the image window's title was never /$2/: $(tail -n3 "$1")"
}

# A key pressed in the image window, once it has the focus.
image_key() {
  focus "$(visible '^image: ')" || fail "the image window does not take the focus"
  xdotool key "$1"
}
