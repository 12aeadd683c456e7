#!/usr/bin/env bash
# Seeds of the JPEG 2000 fuzz target: the small pictures that the foundation
# tests make with OpenJPEG's API (a .j2k code stream and a .jp2 file), and a
# stored frame made from the code stream. Needs a built build/dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
cd "$work"
"$root/build/dev/tests/test_foundation" --gtest_filter='J2k.Jp2AndJ2kFilesDecodeToTheSamePicture' >/dev/null
out="$root/tests/fuzz/corpus/j2k"
mkdir -p "$out"
cp page.j2k "$out/picture.j2k"
cp page.jp2 "$out/picture.jp2"
python3 - "$out" <<'PY'
import struct, sys
code = open(sys.argv[1] + "/picture.j2k", "rb").read()
frame = struct.pack("<I", len(code)) + code
open(sys.argv[1] + "/video.bin", "wb").write(b"VIDEO" + struct.pack("<I", 2) + frame + frame)
PY
rm -rf "$work"
