#!/usr/bin/env bash
# Seeds of the object_set_load and chunk_stream fuzz targets: the files of the
# formats test ObjectSeeds.FuzzSeedsLoad, written into tests/fuzz/corpus/<target>/.
# Needs a built test_formats; BUILD names its build folder (default build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build/test}
out="$root/tests/fuzz/corpus"
mkdir -p "$out/object_set_load" "$out/chunk_stream"
work=$(mktemp -d)
cd "$work"
KRO_OBJECT_SEED_DIR="$out" "$root/$build/tests/test_formats" --gtest_filter='ObjectSeeds.FuzzSeedsLoad' >/dev/null
rm -rf "$work"
ls -l "$out/object_set_load" "$out/chunk_stream"
