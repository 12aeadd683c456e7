#!/usr/bin/env bash
# Seeds of the scene_load fuzz target written by the engine's scene writer:
# the files of the formats test SceneSaveTest.FuzzSeedsLoad, written into
# tests/fuzz/corpus/scene_load/ as saved_*.kro. Needs a built test_formats;
# BUILD names its build folder (default build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build/test}
out="$root/tests/fuzz/corpus/scene_load"
mkdir -p "$out"
work=$(mktemp -d)
cd "$work"
KRO_SCENE_SEED_DIR="$out" "$root/$build/tests/test_formats" --gtest_filter='SceneSaveTest.FuzzSeedsLoad' >/dev/null
rm -rf "$work"
ls "$out"/saved_*
