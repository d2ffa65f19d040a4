#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build's tests, then the
# sanitizer build's core tests and its fuzz targets. From a fresh clone with an
# empty compiler cache it takes about half an hour on two cores, most of it the
# two builds; keep it well under CI's limit when adding code.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# Each fuzz target: its seed corpus once, then a few seconds of new inputs.
fuzz_seconds=${VT_FUZZ_SECONDS:-5}
while read -r binary corpus; do
  [ -n "$binary" ] || continue
  echo "fuzz: $(basename "$binary")"
  work=$(mktemp -d)
  cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  "$binary" -runs=0 "$corpus" >/dev/null 2>&1 || { "$binary" -runs=0 "$corpus"; exit 1; }
  "$binary" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 \
    || { tail -n 40 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done < build-asan/fuzzers.txt
echo "test.sh: all passed"
