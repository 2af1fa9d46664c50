#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/velmo_bench_*; do
  "$b" "$@"
done
