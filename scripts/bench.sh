#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them, then prints the ratio each printed for its row of the
# performance table, with whether it meets its target. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
ratios=$(mktemp)
output=$(mktemp)
trap 'rm -f "$ratios" "$output"' EXIT
failed=0
for b in "$build"/bench/velmo_bench_*; do
  # Each benchmark's output is shown as it comes; its RATIO lines are kept for the table.
  if ! "$b" "$@" | tee "$output"; then
    echo "$(basename "$b") failed" >&2
    failed=1
  fi
  grep '^RATIO ' "$output" >>"$ratios" || true
done
echo
echo "== ratios =="
# "RATIO <name>: <value> (target <= <target>)", or ">=" for a rate that must keep up, or a target of "none".
sed -E 's/^RATIO (.*): ([^ ]+) \(target (<=|>=) ([^)]+)\)$/\1\t\2\t\3\t\4/' "$ratios" |
  awk -F '\t' '{
    if ($4 == "none") met = "-"
    else if ($3 == ">=") met = ($2 + 0 >= $4 + 0) ? "yes" : "NO"
    else met = ($2 + 0 <= $4 + 0) ? "yes" : "NO"
    printf "%-48s %10s   %s %-8s %s\n", $1, $2, $3, $4, met
  }'
exit "$failed"
