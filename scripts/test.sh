#!/usr/bin/env bash
# Installs what is missing, then builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
build=build/test
# No test runs the benchmarks: they are built optimised by scripts/bench.sh, not here.
# No debug information: even line tables (-g1) cost a third of a clean build's compile time, which on two cores is
# the difference between under and over fifteen minutes. A sanitizer report still names each frame's function, and
# UndefinedBehaviorSanitizer its source line; for line numbers in a report, set VELMO_TEST_DEBUG_FLAGS="-O0 -g1".
debug_flags=${VELMO_TEST_DEBUG_FLAGS:-"-O0 -g0"}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DVELMO_SANITIZE=ON -DVELMO_PCH=ON -DVELMO_UNITY=ON \
  -DVELMO_BENCH=OFF
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A busy suite counts as two processors and one that mostly waits for real time as one (cmake/GTestSuites.cmake), so
# CTest runs as many busy suites as there are cores and the waiting one beside them.
ctest --test-dir "$build" --output-on-failure -j "$((2 * jobs + 1))"
