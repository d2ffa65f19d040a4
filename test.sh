#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build's tests (each test binary whole,
# in a random order, and the end-to-end scenarios), then the sanitizer build's core tests
# and its fuzz targets, side by side. From a fresh clone with an empty compiler cache it
# takes about 20 minutes on two cores, most of it the two builds and the end-to-end
# scenarios; each stage's time is printed at its end. Keep it well under CI's limit when
# adding code.
set -euo pipefail
cd "$(dirname "$0")"

start=$SECONDS
stage() { echo "test.sh: $1 done after $((SECONDS - start)) s"; }

./scripts/setup
stage setup
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
stage "default build"
ctest --preset default -j "$jobs"
stage "default tests"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
stage "sanitizer build"
ctest --preset asan -j "$jobs"
stage "sanitizer tests"

# Each fuzz target: its seed corpus once, then a few seconds of new inputs; as many at a
# time as there are cores.
fuzz_seconds=${VT_FUZZ_SECONDS:-5}
export fuzz_seconds
fuzz_one() {
  local binary=$1 corpus=$2 work status=0
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  if ! "$binary" -runs=0 "$corpus" >"$work.log" 2>&1; then
    status=1
  elif ! "$binary" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $(basename "$binary") FAILED"
    tail -n 40 "$work.log"
  else
    echo "fuzz: $(basename "$binary")"
  fi
  rm -rf "$work" "$work.log"
  return "$status"
}
export -f fuzz_one
grep -v '^$' build-asan/fuzzers.txt | xargs -P "$jobs" -L 1 bash -c 'fuzz_one "$0" "$1"'
stage fuzzing
echo "test.sh: all passed"
