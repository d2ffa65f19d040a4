#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build's program and benchmarks, and the
# end-to-end scenarios over that program; the sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) with every core and gui test binary, each whole and in a random
# order; the ThreadSanitizer build with every binary that starts threads (label `threads`);
# and the fuzz targets of the sanitizer build. The test binaries run under the sanitizers
# only, which take every one of them: a second build without would add a third to the time.
# Each sanitizer build runs beside the stages before it, on the CPU they leave. Every stage
# runs even when an earlier one failed (a stage whose build failed is reported failed, not
# skipped), each prints its time at its end, and the run ends with one line per failed
# stage and a non-zero status if any failed.
# From a fresh clone with an empty compiler cache it must stay under 40 minutes on two
# cores; mind that when adding code or tests.
set -uo pipefail
cd "$(dirname "$0")"

start=$SECONDS
jobs=$(nproc)
failed=()

# Runs one stage: `stage <name> <command> [args...]`. Its status is the command's.
stage() {
  local name=$1 began=$SECONDS status=0
  shift
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "test.sh: $name done after $((SECONDS - start)) s (the stage $((SECONDS - began)) s)"
  else
    echo "test.sh: $name FAILED after $((SECONDS - start)) s (the stage $((SECONDS - began)) s)"
    failed+=("$name failed (status $status)")
  fi
  return "$status"
}

# A stage that cannot run because the stage it needs failed.
not_run() {
  echo "test.sh: $1 not run: $2"
  failed+=("$1 not run: $2")
}

# `build <configure preset> [build preset]`: the build preset is the configure preset's
# namesake unless given.
build() { cmake --preset "$1" && cmake --build --preset "${2:-$1}" -j "$jobs"; }
tests() { ctest --preset "$1" -j "$jobs"; }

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
fuzz_all() { grep -v '^$' build-asan/fuzzers.txt | xargs -P "$jobs" -L 1 bash -c 'fuzz_one "$0" "$1"'; }

stage setup ./scripts/setup

# A build beside the stages that run next, which mostly wait (for the program, for servers,
# for threads): `beside <configure preset>` starts it at the lowest CPU and disk priority,
# so that it takes only the CPU they leave, its output kept; `awaited <configure preset>`
# waits for it, shows that output and has its status.
declare -A beside_pid beside_log
beside() {
  beside_log[$1]=$(mktemp)
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    ionice -c 3 -p "$BASHPID" 2>/dev/null || true
    build "$1"
  ) >"${beside_log[$1]}" 2>&1 &
  beside_pid[$1]=$!
}
awaited() {
  local status=0
  wait "${beside_pid[$1]}" || status=$?
  cat "${beside_log[$1]}"
  rm -f "${beside_log[$1]}"
  return "$status"
}

if stage "program build" build default scenarios; then
  beside asan
  stage "end-to-end scenarios" tests scenarios
  sanitizer_build=(awaited asan)
else
  not_run "end-to-end scenarios" "the program build failed"
  sanitizer_build=(build asan)
fi

if stage "sanitizer build" "${sanitizer_build[@]}"; then
  beside tsan
  stage "sanitizer tests" tests asan
  stage fuzzing fuzz_all
  thread_build=(awaited tsan)
else
  not_run "sanitizer tests" "the sanitizer build failed"
  not_run fuzzing "the sanitizer build failed"
  thread_build=(build tsan)
fi

if stage "ThreadSanitizer build" "${thread_build[@]}"; then
  stage "ThreadSanitizer tests" tests tsan
else
  not_run "ThreadSanitizer tests" "the ThreadSanitizer build failed"
fi

if [ "${#failed[@]}" -gt 0 ]; then
  echo "test.sh: ${#failed[@]} stage(s) failed after $((SECONDS - start)) s:"
  for line in "${failed[@]}"; do echo "test.sh: $line"; done
  exit 1
fi
echo "test.sh: all passed after $((SECONDS - start)) s"
