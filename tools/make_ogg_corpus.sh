#!/usr/bin/env bash
# Seeds of the Ogg player's fuzz target: short tones made with sox and oggenc
# at the rates and channel counts the player takes or refuses, a stream with
# no sample, and one followed by bytes that are not Ogg pages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
cd "$work"
out="$root/tests/fuzz/corpus/ogg_player"
mkdir -p "$out"
# name rate channels
while read -r name rate channels; do
  sox -q -n -r "$rate" -c "$channels" -b 16 "$name.wav" synth 0.05 sine 440 gain -6
  oggenc -Q -q -1 -o "$out/$name.ogg" "$name.wav"
done <<'LIST'
stereo44k 44100 2
mono22k 22050 1
stereo48k 48000 2
mono8k 8000 1
three_channels 44100 3
LIST
sox -q -n -r 44100 -c 2 -b 16 empty.wav trim 0 0
oggenc -Q -o "$out/empty.ogg" empty.wav
{ cat "$out/mono8k.ogg"; head -c 4096 /dev/zero; } >"$out/trailing_zeros.ogg"
rm -rf "$work"
