#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test with ctest, compiles the Release
# tree with tests and benchmarks, then runs each fuzz target for a few seconds.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash tools/install.sh
bash tools/check_packages.sh

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build/test -j "$jobs" --output-on-failure

# The Release tree with tests and benchmarks is compiled, not run: optimised
# builds meet warnings that the sanitizer build does not. It is the tree the
# play command builds, so the objects are shared.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRO_TESTS=ON -DKRO_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"

# The sound threads again under ThreadSanitizer: the sound tests and the
# DirectSound tests, each executable run whole in its own scratch folder.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_TSAN=ON -DKRO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_sound test_platform
mkdir -p build/tsan/scratch
(cd build/tsan/scratch && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_sound &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_platform --gtest_filter='DirectSound*')

bash tools/fuzz.sh "${KRO_FUZZ_SECONDS:-5}"
