#!/usr/bin/env bash
# Runs the built program on a virtual X display as a person at the screen would:
# the "Wendru" box appears, Return presses its default button "Run", then
# exactly one "*Orvimanta*" window covers the desktop, the box is gone, and
# Escape ends the program with 0. Builds nothing.
# Usage: tools/xvfb_check.sh PROGRAM
# Exits 0 when every check passes, 1 on the first failed one, 77 when
# xvfb-run, xwininfo or xdotool is missing (ctest counts that as skipped).
set -euo pipefail

readonly desktop_width=1280 desktop_height=1024
readonly wait_seconds=30

if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 1 ] || { echo "usage: $0 PROGRAM" >&2; exit 2; }
  for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "xvfb_check: $tool missing; skipped"; exit 77; }
  done
  program=$(realpath "$1")
  [ -x "$program" ] || { echo "xvfb_check: no program at $1" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 ${desktop_width}x${desktop_height}x24" \
    bash "$0" --inside "$program"
fi

program=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
started=$EPOCHREALTIME
elapsed() { awk -v now="$EPOCHREALTIME" -v start="$started" 'BEGIN { printf "%.2f s", now - start }'; }
fail() {
  echo "xvfb_check: $* (after $(elapsed))" >&2
  [ -s "$work/errors" ] && sed 's/^/  program: /' "$work/errors" >&2
  exit 1
}

# The program answers the dialog itself when told to: nothing may tell it.
# A sanitizer build checks no leaks here: SDL loads the system's D-Bus library
# and unloads it at the end, leaving blocks LeakSanitizer can no longer
# attribute; the headless runs of the tests check the program's own.
(cd "$work" && unset KRO_RESOLUTION KRO_INPUT KRO_CLOCK KRO_CAPTURE &&
  KRO_VIDEO=sdl KRO_AUDIO=null ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec "$program" 2> "$work/errors") &
pid=$!

# Windows with that name: "id WIDTHxHEIGHT+X+Y" a line.
windows_named() {
  xwininfo -root -tree | awk -v name="\"$1\":" '
    index($0, name) { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) { print $1, $i; break } }'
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

box=$(wait_for_window "Wendru")
echo "xvfb_check: \"Wendru\" box $box after $(elapsed)"
[ -z "$(windows_named '*Orvimanta*')" ] || fail "the window exists before \"Run\""
xdotool windowfocus --sync "${box%% *}" key Return

window=$(wait_for_window "*Orvimanta*")
echo "xvfb_check: \"*Orvimanta*\" window $window after $(elapsed)"
count=$(windows_named '*Orvimanta*' | wc -l)
[ "$count" -eq 1 ] || fail "$count \"*Orvimanta*\" windows"
[ "${window#* }" = "${desktop_width}x${desktop_height}+0+0" ] ||
  fail "the window is ${window#* }, not the desktop's ${desktop_width}x${desktop_height}+0+0"
[ -z "$(windows_named Wendru)" ] || fail "the \"Wendru\" box is still there"

# Escape is held down until the program ends, as a person would: a press and
# release that both fall into the shell's start-up drain of the queue are lost.
xdotool windowfocus --sync "${window%% *}" keydown Escape
deadline=$((SECONDS + wait_seconds))
while kill -0 "$pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the program did not end within $wait_seconds s of Escape"
  sleep 0.1
done
xdotool keyup Escape
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "the program ended with $status"
echo "xvfb_check: passed in $(elapsed)"
