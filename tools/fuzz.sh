#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 5),
# starting from its committed seed corpus and, where it has one, its dictionary
# of the language's words (tests/fuzz/dict/<name>.dict). New inputs go to a
# scratch folder. The targets run side by side, one per core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-5}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: no clang++; the seed corpora were replayed by ctest instead"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1

# One target: its log and its outcome (ok or FAILED) in build/fuzz/<name>.*.
fuzz_one() {
  local bin=$1 name=${1##*/fuzz_}
  local scratch=build/fuzz/scratch/$name artifacts=build/fuzz/artifacts/$name
  mkdir -p "$scratch" "$artifacts"
  # Crash, leak, timeout and slow-unit files go to the build folder, never the tree.
  local options=(-max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$artifacts/")
  local dict=tests/fuzz/dict/$name.dict
  [ -f "$dict" ] && options+=(-dict="$dict")
  if "$bin" "${options[@]}" "$scratch" "tests/fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1; then
    echo ok >"build/fuzz/$name.outcome"
  else
    echo FAILED >"build/fuzz/$name.outcome"
  fi
}

# Each target is one process on one core: as many run at once as there are
# cores, then the outcomes are told in name order.
targets=()
for bin in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$bin")
done
rm -f build/fuzz/*.outcome
for bin in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz_one "$bin" &
done
wait

status=0
for bin in "${targets[@]}"; do
  name=${bin##*/fuzz_}
  if [ "$(cat "build/fuzz/$name.outcome" 2>/dev/null)" = ok ]; then
    echo "fuzz $name: ok ($(grep -o 'Done [0-9]* runs' "build/fuzz/$name.log" || echo 'ran'))"
  else
    echo "fuzz $name: FAILED (artifacts in build/fuzz/artifacts/$name)"; tail -n 40 "build/fuzz/$name.log"; status=1
  fi
done
echo "fuzz: ${#targets[@]} targets"
exit $status
