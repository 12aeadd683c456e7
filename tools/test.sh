#!/usr/bin/env bash
# Installs what is missing, builds the Release tree with the benchmarks and the
# test executables that hold the long tests (those that run the program or play
# scenes for seconds, ctest label long) and runs those, builds the rest with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every other test there,
# then runs the threaded tests under ThreadSanitizer and each fuzz target for a
# few seconds.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash tools/install.sh
bash tools/check_packages.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1

# Each phase's start, in seconds since the command began.
phase() { echo "== $1 (at ${SECONDS} s)"; }

# The phases run one after the other, each on every core: on a machine of two
# cores none has an idle one to give. The Release tree comes first: it is the
# tree the play command builds, its optimised build meets warnings that the
# sanitizer build does not, and it plays the long tests in a fraction of their
# time under the sanitizers. The sanitizer tree then runs every library's unit
# tests, the fuzz corpora's replays and the one whole run of the show. Each
# tree builds only the test executables it runs (KRO_TEST_SET), so a test source
# is compiled twice only where its executable holds tests of both kinds.
phase "Release build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRO_TESTS=ON -DKRO_BENCH=ON -DKRO_TEST_SET=long >/dev/null
cmake --build build/release -j "$jobs"
phase "Release long tests"
ctest --test-dir build/release -L '^long$' -j "$jobs" --output-on-failure

phase "sanitizer build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_SANITIZE=ON -DKRO_TEST_SET=unit >/dev/null
cmake --build build/test -j "$jobs"
phase "sanitizer tests"
ctest --test-dir build/test -LE '^long$' -j "$jobs" --output-on-failure

# The threads again under ThreadSanitizer: the sound tests, the DirectSound
# tests and the rasteriser's thread pool and thread-count tests, in a scratch
# folder. They keep a few cores busy, so they run while the fuzz targets are
# built and run; their output comes before the fuzz lines.
phase "ThreadSanitizer build"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_TSAN=ON -DKRO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_sound test_platform
mkdir -p build/tsan/scratch
(cd build/tsan/scratch && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_sound &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_platform --gtest_filter='DirectSound*:RasterThreads*:TilePool*') \
  >build/tsan/tests.log 2>&1 &
tsan_tests=$!

phase "fuzz build and runs, ThreadSanitizer tests beside them"
fuzz_status=0
mkdir -p build/fuzz
bash tools/fuzz.sh "${KRO_FUZZ_SECONDS:-5}" >build/fuzz/run.log 2>&1 || fuzz_status=$?
tsan_status=0
wait "$tsan_tests" || tsan_status=$?
cat build/tsan/tests.log
[ "$tsan_status" -eq 0 ] || echo "ThreadSanitizer tests: FAILED (exit $tsan_status)"
# The fuzz output last: where a run is cut to its end, a failing target's log stays in sight.
cat build/fuzz/run.log
[ "$fuzz_status" -eq 0 ] || echo "fuzz: FAILED (exit $fuzz_status)"
phase "end"
[ "$fuzz_status" -eq 0 ] && [ "$tsan_status" -eq 0 ]
