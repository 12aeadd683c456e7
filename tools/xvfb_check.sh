#!/usr/bin/env bash
# Runs the built program on a virtual X display as a person at the screen would,
# once for each way through the "Wendru" box:
#   - Escape, SIGTERM, SIGINT while the box is up: the program ends with 0,
#     promptly, and no "*Orvimanta*" window ever appears;
#   - Return presses the default button "Run": exactly one "*Orvimanta*" window
#     covers the desktop, the box is gone, the first frame is 1024 x 768, and
#     Escape ends the program with 0;
#   - a click on "640 x 480", then on "Run": the first frame is 640 x 480.
# The program runs in a folder whose data/ links to DATA, the show's generated
# tree, so that the show plays until Escape ends it.
# The close box is checked by the unit tests only: xdotool sends no close
# request (its windowclose destroys the window under the program). Builds nothing.
# Usage: tools/xvfb_check.sh PROGRAM DATA
# Exits 0 when every check passes, 1 on the first failed one, 77 when
# xvfb-run, xwininfo or xdotool is missing (ctest counts that as skipped).
set -euo pipefail
shopt -s inherit_errexit  # a failed check inside $(...) ends the script too

readonly desktop_width=1280 desktop_height=1024
readonly wait_seconds=60  # for a window or a frame: on a loaded machine a start takes ten seconds
readonly prompt_seconds=10  # how long a cancelled box may take to end the program

if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 PROGRAM DATA" >&2; exit 2; }
  for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "xvfb_check: $tool missing; skipped"; exit 77; }
  done
  program=$(realpath "$1")
  [ -x "$program" ] || { echo "xvfb_check: no program at $1" >&2; exit 1; }
  data=$(realpath "$2")
  [ -d "$data" ] || { echo "xvfb_check: no data at $2" >&2; exit 1; }
  # -noreset: by default the server resets when its last client leaves, and a
  # program connecting during that reset keeps a connection whose windows
  # never appear (about one start in twenty-five between two runs).
  exec xvfb-run -a -s "-screen 0 ${desktop_width}x${desktop_height}x24 -noreset" \
    bash "$0" --inside "$program" "$data"
fi

program=$2
work=$(mktemp -d)
ln -s "$3" "$work/data"
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
started=$EPOCHREALTIME
elapsed() { awk -v now="$EPOCHREALTIME" -v start="${1:-$started}" 'BEGIN { printf "%.2f s", now - start }'; }
fail() {
  echo "xvfb_check: $* (after $(elapsed))" >&2
  [ -s "$work/errors" ] && sed 's/^/  program: /' "$work/errors" >&2
  exit 1
}

# Starts the program with a capture of its first frame into $work/capture.
# The program answers the dialog itself when told to: nothing may tell it.
# A sanitizer build checks no leaks here: SDL loads the system's D-Bus library
# and unloads it at the end, leaving blocks LeakSanitizer can no longer
# attribute; the headless runs of the tests check the program's own.
# Job control is on so that the program does not start with SIGINT ignored,
# as a shell's background commands otherwise do.
start_program() {
  rm -rf "$work/capture" && mkdir "$work/capture"
  set -m
  (cd "$work" && unset KRO_RESOLUTION KRO_INPUT KRO_CLOCK &&
    KRO_VIDEO=sdl KRO_AUDIO=null KRO_CAPTURE="$work/capture" KRO_CAPTURE_FRAMES=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    exec "$program" 2> "$work/errors") &
  pid=$!
  set +m
}

# Windows with that name: "id WIDTHxHEIGHT+X+Y" a line.
# A window that goes while the tree is read makes xwininfo fail: read as none.
windows_named() {
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || tree=
  awk -v name="\"$1\":" '
    index($0, name) { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) { print $1, $i; break } }' <<< "$tree"
}
viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
# Waits until the named window is mapped; prints its line.
wait_for_window() {
  local deadline=$((SECONDS + wait_seconds)) line
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    line=$(windows_named "$1" | head -n 1)
    if [ -n "$line" ] && viewable "${line%% *}"; then echo "$line"; return 0; fi
    sleep 0.1
  done
  fail "no \"$1\" window within $wait_seconds s"
}

# Waits for the program to end within the given seconds; fails unless it ended
# with 0. With "no-window", fails as soon as a "*Orvimanta*" window appears.
expect_exit() {
  local seconds=$1 what=$2 watch=${3:-} deadline status=0
  deadline=$((SECONDS + seconds))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end within $seconds s of $what"
    [ -z "$watch" ] || [ -z "$(windows_named '*Orvimanta*')" ] || fail "a window appeared after $what"
    sleep 0.1
  done
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the program ended with $status after $what"
}

# The "Wendru" box, up and alone; prints its line.
wait_for_box() {
  local box
  box=$(wait_for_window "Wendru")
  [ -z "$(windows_named '*Orvimanta*')" ] || fail "the window exists before \"Run\""
  echo "$box"
}

# Client pixel of a point given in dialog units: the dialog font's cell is
# 6 x 13 pixels, a unit a quarter of its width and an eighth of its height.
click_at_units() {
  local id=$1 x=$(( ($2 * 6 + 2) / 4 )) y=$(( ($3 * 13 + 4) / 8 ))
  # The pointer rests a moment before the click, as a person's does.
  xdotool mousemove --window "$id" "$x" "$y"
  sleep 0.3
  xdotool click 1
}

# The captured first frame's size, "WIDTHxHEIGHT" (from the PNG header).
first_frame_size() {
  local frame="$work/capture/frame-000001.png" deadline=$((SECONDS + wait_seconds))
  while [ ! -s "$frame" ]; do
    [ $SECONDS -lt $deadline ] || fail "no first frame within $wait_seconds s"
    sleep 0.1
  done
  sleep 0.2  # written whole by then
  od -An -tu1 -j16 -N8 "$frame" |
    awk '{ printf "%dx%d\n", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# Escape, SIGTERM and SIGINT on the box each cancel it.
for way in Escape TERM INT; do
  start_program
  box=$(wait_for_box)
  since=$EPOCHREALTIME
  if [ "$way" = Escape ]; then
    xdotool windowfocus --sync "${box%% *}" key Escape
  else
    kill -s "$way" "$pid"
  fi
  expect_exit "$prompt_seconds" "$way on the box" no-window
  echo "xvfb_check: $way on the box: ended with 0, no window, in $(elapsed "$since")"
done

# The main window's run, once the box is answered: one window covering the
# desktop, the box gone, the first frame of the size chosen; Escape ends it.
check_run() {
  local size=$1 window count frame
  window=$(wait_for_window "*Orvimanta*")
  echo "xvfb_check: \"*Orvimanta*\" window $window after $(elapsed)"
  count=$(windows_named '*Orvimanta*' | wc -l)
  [ "$count" -eq 1 ] || fail "$count \"*Orvimanta*\" windows"
  [ "${window#* }" = "${desktop_width}x${desktop_height}+0+0" ] ||
    fail "the window is ${window#* }, not the desktop's ${desktop_width}x${desktop_height}+0+0"
  [ -z "$(windows_named Wendru)" ] || fail "the \"Wendru\" box is still there"
  frame=$(first_frame_size)
  [ "$frame" = "$size" ] || fail "the first frame is $frame, not $size"
  # Escape is held down until the program ends, as a person would: a press and
  # release that both fall into the shell's start-up drain of the queue are lost.
  xdotool windowfocus --sync "${window%% *}" keydown Escape
  expect_exit "$wait_seconds" "Escape in the window"
  xdotool keyup Escape
}

# Return presses "Run" with 1024 x 768, set at start.
start_program
box=$(wait_for_box)
echo "xvfb_check: \"Wendru\" box $box after $(elapsed)"
[ "${box#* }" = "191x104+$(( (desktop_width - 191) / 2 ))+$(( (desktop_height - 104) / 2 ))" ] ||
  fail "the box is ${box#* }, not 191x104 centred"
xdotool windowfocus --sync "${box%% *}" key Return
check_run 1024x768

# "640 x 480" (at 16, 13, size 50 x 8 units), then "Run" (81, 7, 39 x 50).
start_program
box=$(wait_for_box)
click_at_units "${box%% *}" $((16 + 50 / 2)) $((13 + 8 / 2))
click_at_units "${box%% *}" $((81 + 39 / 2)) $((7 + 50 / 2))
check_run 640x480
echo "xvfb_check: passed in $(elapsed)"
