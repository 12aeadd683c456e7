#!/usr/bin/env bash
# Takes the display away from the built program mid-show, once for each way it
# can go: the X server ends, the program's connection is killed (xdotool
# windowkill, as xkill does), the window is destroyed from outside (xdotool
# windowclose). Each time the program must end by itself, with a non-zero
# exit, one line of its own on stderr, a WAV whose RIFF and data sizes match the
# file, and only whole frames in its capture folder (no frame-*.png.part).
# The program runs in a folder whose data/ links to DATA, the show's generated
# tree, on an Xvfb server of its own for each way. Builds nothing.
# Usage: tools/xvfb_loss_check.sh PROGRAM DATA
# Exits 0 when every check passes, 1 on the first failed one, 77 when Xvfb or
# xdotool is missing (ctest counts that as skipped).
set -euo pipefail
shopt -s inherit_errexit  # a failed check inside $(...) ends the script too

readonly wait_seconds=60  # for the server, the window, a frame, sound: on a loaded machine a start takes ten seconds
readonly end_seconds=30   # how long the program may take to end once the display is gone
readonly wav_header_bytes=44
readonly second_of_sound=$((44100 * 4))

[ $# -eq 2 ] || { echo "usage: $0 PROGRAM DATA" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "xvfb_loss_check: $tool missing; skipped"; exit 77; }
done
program=$(realpath "$1")
[ -x "$program" ] || { echo "xvfb_loss_check: no program at $1" >&2; exit 1; }
data=$(realpath "$2")
[ -d "$data" ] || { echo "xvfb_loss_check: no data at $2" >&2; exit 1; }

work=$(mktemp -d)
ln -s "$data" "$work/data"
pid= server=
stop() { if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then kill "$1" 2>/dev/null || true; fi; }
cleanup() {
  stop "$pid"
  stop "$server"
  rm -rf "$work"
}
trap cleanup EXIT
way=
fail() {
  echo "xvfb_loss_check: $way: $*" >&2
  [ -s "$work/errors" ] && sed 's/^/  program: /' "$work/errors" >&2
  exit 1
}

# Waits until the command succeeds, polling; fails with the text after the given seconds.
wait_until() {
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what within $seconds s"
    sleep 0.1
  done
}

# A server of its own, on the first free display (-displayfd tells which once it listens).
start_server() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  server=$!
  wait_until "$wait_seconds" "no X server" test -s "$work/display"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# The show with its sound to a WAV file and every frame captured, the dialog
# answered by KRO_RESOLUTION. Job control is on so that the program does not
# start with SIGINT ignored, as a shell's background commands otherwise do.
start_program() {
  rm -rf "$work/capture" "$work/sound.wav"
  set -m
  (cd "$work" && unset KRO_INPUT KRO_CLOCK KRO_CAPTURE_FRAMES &&
    KRO_VIDEO=sdl KRO_RESOLUTION=640x480 KRO_AUDIO="wav:$work/sound.wav" KRO_CAPTURE="$work/capture" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    exec "$program" >/dev/null 2>"$work/errors") &
  pid=$!
  set +m
}

running() { kill -0 "$pid" 2>/dev/null || fail "the program ended before the display went away"; }
window_shown() { running && xdotool search --onlyvisible --name '^\*Orvimanta\*$' >"$work/window" 2>/dev/null; }
first_frame() { running && [ -s "$work/capture/frame-000001.png" ]; }
sound_flows() { running && [ "$(stat -c %s "$work/sound.wav" 2>/dev/null || echo 0)" -gt $((wav_header_bytes + second_of_sound)) ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# A 32-bit little-endian field of the WAV header at the given offset.
wav_field() { od -An -tu4 -j"$1" -N4 "$work/sound.wav" | tr -d ' '; }

check_ending() {
  local status=0 size riff data lines frame
  wait "$pid" || status=$?
  pid=
  [ "$status" -ne 0 ] || fail "the program ended with 0"
  [ "$status" -lt 128 ] || fail "the program ended by signal $((status - 128))"
  size=$(stat -c %s "$work/sound.wav")
  riff=$(wav_field 4)
  data=$(wav_field 40)
  [ "$riff" -eq $((size - 8)) ] && [ "$data" -eq $((size - wav_header_bytes)) ] ||
    fail "the WAV holds $size bytes; its header says RIFF $riff, data $data"
  lines=$(wc -l <"$work/errors")
  [ "$lines" -eq 1 ] || fail "$lines lines on stderr, not one"
  grep -q '^orvimanta: the display ' "$work/errors" || fail "the line on stderr is not the program's own"
  if compgen -G "$work/capture/*.part" >/dev/null; then fail "a .part frame is left: $(ls "$work/capture")"; fi
  for frame in "$work/capture"/frame-*.png; do
    [ "$(tail -c 8 "$frame" | head -c 4)" = IEND ] || fail "$(basename "$frame") is not whole"
  done
  echo "xvfb_loss_check: $way: exit $status, WAV of $size bytes with its sizes right," \
    "$(ls "$work/capture" | wc -l) whole frames; $(cat "$work/errors")"
}

for way in server-ends connection-killed window-destroyed; do
  start_server
  start_program
  wait_until "$wait_seconds" "no \"*Orvimanta*\" window" window_shown
  wait_until "$wait_seconds" "no first frame" first_frame
  wait_until "$wait_seconds" "no second of sound" sound_flows
  case $way in
    server-ends) kill "$server" ;;
    connection-killed) xdotool windowkill "$(head -n 1 "$work/window")" ;;
    window-destroyed) xdotool windowclose "$(head -n 1 "$work/window")" ;;
  esac
  wait_until "$end_seconds" "the program did not end" ended
  check_ending
  stop "$server"
  wait "$server" 2>/dev/null || true
  server=
done
echo "xvfb_loss_check: passed"
