#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them, then prints the ratio each printed for its row of the
# performance table, with whether it meets its target. Not part of CI. Exits non-zero when a step could not run:
# the build, a benchmark that failed or stopped with an error, or one that printed no ratio (when run without
# arguments).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_UNITY=ON
cmake --build "$build" -j "$(nproc)"
shopt -s nullglob
benchmarks=("$build"/bench/velmo_bench_*)
if [ ${#benchmarks[@]} -eq 0 ]; then
  echo "no benchmark was built" >&2
  exit 1
fi
ratios=$(mktemp)
output=$(mktemp)
trap 'rm -f "$ratios" "$output"' EXIT
failed=0
for b in "${benchmarks[@]}"; do
  # Each benchmark's output is shown as it comes; its RATIO lines are kept for the table.
  if ! "$b" "$@" | tee "$output"; then
    echo "$(basename "$b") failed" >&2
    failed=1
  fi
  # A benchmark that stops with an error still exits 0 from the library's point of view.
  if grep -q 'ERROR OCCURRED' "$output"; then
    echo "$(basename "$b") stopped with an error" >&2
    failed=1
  fi
  # Arguments (a filter) may leave a benchmark's ratios out on purpose.
  if ! grep '^RATIO ' "$output" >>"$ratios" && [ $# -eq 0 ]; then
    echo "$(basename "$b") printed no ratio" >&2
    failed=1
  fi
done
echo
echo "== ratios =="
# "RATIO <name>: <value> (target <= <target>)", or ">=" for a rate that must keep up, or a target of "none"; a value
# that is no number ("failed": the benchmark could not measure the row) fails the run, whatever the target.
if ! sed -E 's/^RATIO (.*): ([^ ]+) \(target (<=|>=) ([^)]+)\)$/\1\t\2\t\3\t\4/' "$ratios" |
  awk -F '\t' '{
    if ($2 !~ /^-?[0-9]+([.][0-9]+)?$/) { met = "FAILED"; unmeasured = 1 }
    else if ($4 == "none") met = "-"
    else if ($3 == ">=") met = ($2 + 0 >= $4 + 0) ? "yes" : "NO"
    else met = ($2 + 0 <= $4 + 0) ? "yes" : "NO"
    printf "%-48s %10s   %s %-8s %s\n", $1, $2, $3, $4, met
  }
  END { exit unmeasured }'; then
  echo "a row could not be measured" >&2
  failed=1
fi
exit "$failed"
