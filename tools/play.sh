#!/usr/bin/env bash
# Installs what is missing, builds the show in Release and plays it from this
# folder (the show reads its files from data/ here; without data/ it first
# writes the stand-in data with make_show_data). Without a display it runs
# headless; see README.md for the environment controls.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install.sh
# The show alone: no tests, no benchmarks (the test command adds both to this tree).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRO_TESTS=OFF -DKRO_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ ! -e data ]; then
  echo "play: no data/ here: writing the stand-in show data (make_show_data data)"
  build/release/tools/show_data/make_show_data data
fi
exec build/release/orvimanta
