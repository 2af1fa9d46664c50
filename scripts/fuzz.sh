#!/usr/bin/env bash
# Fuzzes the parsers of outside input with libFuzzer, on demand (not part of the tests or CI).
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]   build, seed and run each target for SECONDS (default 60);
#                                            TARGET may list several, separated by commas
#   scripts/fuzz.sh replay [TARGET|all]      run each target's corpus and saved crashes once, as a plain
#                                            sanitized program without libFuzzer
#   scripts/fuzz.sh list                     the targets
#
# Builds in build/fuzz with clang (-fsanitize=fuzzer-no-link,address,undefined for the libraries, -fsanitize=fuzzer
# for the targets). Corpora grow in build/fuzz/corpus/TARGET, seeded from the repository's own fixtures; crashes,
# leaks and time-outs are saved in build/fuzz/crashes/TARGET, and each run's output in build/fuzz/logs/TARGET.log.
# FUZZ_JOBS targets run side by side (default 3), one core each.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(json_reply_fuzzer plist_fuzzer archive_fuzzer chat_envelope_fuzzer push_payload_fuzzer web_address_fuzzer
         image_fuzzer device_profile_fuzzer voice_fuzzer video_fuzzer devserver_request_fuzzer)
build=build/fuzz
jobs=${FUZZ_JOBS:-3}

# The longest input each target is given: past what its source sends, long inputs only slow the search.
max_len() {
  case "$1" in
    image_fuzzer | video_fuzzer) echo 65536 ;;
    json_reply_fuzzer | plist_fuzzer | archive_fuzzer | devserver_request_fuzzer) echo 16384 ;;
    web_address_fuzzer) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

usage() {
  sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

install_missing() {
  local packages=(clang libclang-rt-14-dev python3) missing=() p
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link" -DVELMO_SANITIZE=ON -DVELMO_FUZZ=ON \
    -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF -DVELMO_PCH=OFF >/dev/null
}

# Copies the seeds of every target into its corpus folder; inputs already there stay.
seed() {
  local corpus=$build/corpus t
  for t in "${targets[@]}"; do mkdir -p "$corpus/$t"; done
  local tests
  mapfile -t tests < <(find tests -name '*.cpp' | sort)
  python3 fuzz/extract_seeds.py json "$corpus/json_reply_fuzzer" "${tests[@]}"
  python3 fuzz/extract_seeds.py envelope "$corpus/chat_envelope_fuzzer" "${tests[@]}"
  python3 fuzz/extract_seeds.py push "$corpus/push_payload_fuzzer" "${tests[@]}"
  python3 fuzz/extract_seeds.py address "$corpus/web_address_fuzzer" "${tests[@]}"
  python3 fuzz/extract_seeds.py device "$corpus/device_profile_fuzzer" "${tests[@]}"
  cp resources/*.plist "$corpus/plist_fuzzer/"
  cp devices/*.json "$corpus/device_profile_fuzzer/"
  cp resources/images/*.png resources/*.gif "$corpus/image_fuzzer/"
  cp devices/movies/* "$corpus/video_fuzzer/"
  for t in fuzz/seeds/*/; do cp "$t"* "$corpus/$(basename "$t")/"; done
  "$build/fuzz/velmo_fuzz_seeds" "$corpus"
}

run_target() {
  local t=$1 seconds=$2 before after status=0
  mkdir -p "$build/crashes/$t" "$build/logs"
  before=$(find "$build/crashes/$t" -type f | wc -l)
  # One fuzzing process, restarted after each fault so that a fault already found (and maybe being mended
  # elsewhere) does not stop the search for the next. ASan's leak check at exit is libFuzzer's to run per input.
  ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:strict_string_checks=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/fuzz/$t" "$build/corpus/$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="$(max_len "$t")" -rss_limit_mb=2560 -malloc_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$build/crashes/$t/" >"$build/logs/$t.log" 2>&1 || status=$?
  after=$(find "$build/crashes/$t" -type f | wc -l)
  local runs
  runs=$(grep -o '^#[0-9]*' "$build/logs/$t.log" | tail -1 | tr -d '#')
  if [ "$after" -gt "$before" ]; then
    echo "$t: ${runs:-?} runs, $((after - before)) new faults saved in $build/crashes/$t/ (log: $build/logs/$t.log)"
    return 1
  elif [ "$status" -ne 0 ]; then
    echo "$t: libFuzzer failed ($status), see $build/logs/$t.log"
    return 1
  fi
  echo "$t: ${runs:-?} runs, no new fault"
}

replay_target() {
  local t=$1 status=0 crash
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  "$build/fuzz/${t}_replay" "$build/corpus/$t" || status=1
  # Each saved crash on its own, so that one does not hide the next.
  for crash in "$build/crashes/$t"/*; do
    [ -f "$crash" ] || continue
    local report
    if report=$("$build/fuzz/${t}_replay" "$crash" 2>&1); then
      echo "$t: $crash no longer fails"
    else
      # The first line that names the fault and the first frame in the project's own code.
      echo "$t: $crash still fails:"
      echo "$report" | grep -m1 -E 'ERROR: |runtime error|Assertion|terminate called' | sed 's/^/    /'
      echo "$report" | grep -m1 -E ' in .*/(src|fuzz)/' | sed 's/^ */    at /'
      status=1
    fi
  done
  return $status
}

select_targets() {
  chosen=()
  if [ "${1:-all}" = all ]; then
    chosen=("${targets[@]}")
    return
  fi
  local t
  for t in ${1//,/ }; do
    if ! printf '%s\n' "${targets[@]}" | grep -qx "$t"; then
      echo "unknown target $t" >&2
      usage
    fi
    chosen+=("$t")
  done
}

command=${1:-all}
case "$command" in
  -h | --help) usage ;;
  list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  replay)
    select_targets "${2:-all}"
    install_missing
    configure
    cmake --build "$build" -j "$jobs" --target velmo_fuzz_replays velmo_fuzz_seeds
    seed >/dev/null
    failed=0
    for t in "${chosen[@]}"; do replay_target "$t" || failed=1; done
    exit $failed
    ;;
esac

select_targets "$command"
seconds=${2:-60}
install_missing
configure
cmake --build "$build" -j "$jobs" --target velmo_fuzzers velmo_fuzz_seeds
seed
failed=0
running=0
for t in "${chosen[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" "$seconds" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
