#!/usr/bin/env bash
# Installs what is missing, builds the `velmo` program (optimised) and starts it against its embedded local
# development server. Arguments go to the program (`velmo --help` lists them). Commands are read from standard
# input; "help" lists them. What the install and the build print goes to standard error, so standard output
# holds only the app's own answers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh >&2

build=build/release
# Sources compiled in batches, as the test build does: a fresh clone's build reads each header once per batch.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF -DVELMO_UNITY=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target velmo >&2
exec "$build/velmo" "$@"
