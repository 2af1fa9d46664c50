#!/usr/bin/env bash
# Installs what is missing, builds the `velmo` program (optimised) and starts it against its embedded local
# development server. Arguments go to the program: --home DIR, --device FILE, --server URL, --script FILE,
# --fast. Commands are read from standard input; "help" lists them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target velmo
exec "$build/velmo" "$@"
