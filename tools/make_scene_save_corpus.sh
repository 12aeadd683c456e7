#!/usr/bin/env bash
# Seeds of the scene_load fuzz target written by the engine's scene writer:
# the files of the formats test SceneSaveTest.FuzzSeedsLoad, written into
# tests/fuzz/corpus/scene_load/ as saved_*.kro, and scenes of the scene maker
# as maker_*.kro: the small named scenes plain (with "layers", a first group
# and lightmaps written from a description), one packed and one lit ("rooms"
# is left out: its script area alone is 128 KiB, which leading_blocks.kro
# covers). Needs a built test_formats and make_scene; BUILD names its build
# folder (default build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build/test}
out="$root/tests/fuzz/corpus/scene_load"
mkdir -p "$out"
work=$(mktemp -d)
cd "$work"
KRO_SCENE_SEED_DIR="$out" "$root/$build/tests/test_formats" --gtest_filter='SceneSaveTest.FuzzSeedsLoad' >/dev/null
rm -rf "$work"
maker="$root/$build/tools/scene_maker/maker/make_scene"
for name in minimal skinned materials layers; do
  "$maker" "$name" "$out/maker_$name.kro"
done
"$maker" materials "$out/maker_materials_pack.kro" --pack
"$maker" minimal "$out/maker_minimal_lit.kro" --lit
ls "$out"/saved_* "$out"/maker_*
