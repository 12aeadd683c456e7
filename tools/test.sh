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

# The Release tree with tests and benchmarks is compiled, not run: optimised
# builds meet warnings that the sanitizer build does not. It is the tree the
# play command builds, so the objects are shared. It is compiled while the tests
# run, at the lowest priority and starting no job while the load is at the core
# count, so it takes what the tests leave idle and the rest after them; its
# output follows the tests'. It runs in a session of its own, stopped whole
# when the command ends early (a failed test, an interrupt). Where the kernel
# groups processes by session for scheduling (autogroup), a new session shares
# the processors equally with the tests' whatever its processes' nice value:
# the session's own nice value is raised too, from inside it.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKRO_TESTS=ON -DKRO_BENCH=ON >/dev/null
setsid bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
  exec nice -n 19 cmake --build build/release -j "$0" -- -l "$0"' "$jobs" >build/release/build.log 2>&1 &
release_build=$!
trap 'kill -TERM -- "-$release_build" 2>/dev/null || true' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build/test -j "$jobs" --output-on-failure
release_status=0
wait "$release_build" || release_status=$?
trap - EXIT
cat build/release/build.log
[ "$release_status" -eq 0 ]

# The threads again under ThreadSanitizer: the sound tests, the DirectSound
# tests and the rasteriser's thread pool and thread-count tests, in a scratch
# folder. They keep a few cores busy, so they run while the fuzz targets are
# built and run; their output follows the fuzz lines.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRO_TSAN=ON -DKRO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_sound test_platform
mkdir -p build/tsan/scratch
(cd build/tsan/scratch && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_sound &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ../tests/test_platform --gtest_filter='DirectSound*:RasterThreads*:TilePool*') \
  >build/tsan/tests.log 2>&1 &
tsan_tests=$!

fuzz_status=0
bash tools/fuzz.sh "${KRO_FUZZ_SECONDS:-5}" || fuzz_status=$?
tsan_status=0
wait "$tsan_tests" || tsan_status=$?
cat build/tsan/tests.log
[ "$tsan_status" -eq 0 ] || echo "ThreadSanitizer tests: FAILED (exit $tsan_status)"
[ "$fuzz_status" -eq 0 ] && [ "$tsan_status" -eq 0 ]
