#!/usr/bin/env bash
# Installs what is missing, builds the `velmo` program (optimised) and starts it against its embedded local
# development server. Arguments go to the program (`velmo --help` lists them). Commands are read from standard
# input; "help" lists them. What the install and the build print goes to standard error, so standard output
# holds only the app's own answers.
#
# The build runs in the repository; the program runs in the folder this script was started from, so a relative
# path among the arguments or in the commands (`--home`, `--script`, `--device`, a `png` picture) is the caller's,
# as for any command. The program finds its bundle and the default device in the repository by itself.
set -euo pipefail
repository="$(cd "$(dirname "$0")/.." && pwd)"
build="$repository/build/release"

(
  cd "$repository"
  scripts/setup.sh >&2
  # Sources compiled in batches, as the test build does: a fresh clone's build reads each header once per batch.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF \
    -DVELMO_UNITY=ON > /dev/null
  cmake --build "$build" -j "$(nproc)" --target velmo >&2
)
exec "$build/velmo" "$@"
