#!/usr/bin/env bash
# End to end: with the simulated market closed (no live rounds), the running terminal takes
# next to no CPU. Once the main window is up and start-up has settled, the program's CPU
# time (user and system, from /proc) over ten seconds must stay under a bound that a loaded
# machine keeps easily, yet that a busy loop, a fast timer or steady polling breaks.
# Usage: idle.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" idle
# The start-up's screenshot comes at once (grabbing and encoding the screen takes a good part
# of a second, so it must not fall into the measured time); the test takes its own at the end.
export VANTORA_SCREENSHOT_DELAY=1
# The session is closed: the RT feed pushes no rounds.
export VANTORA_SIM_RATE=0 VANTORA_SIM_ROUNDS=0

# CPU milliseconds allowed over the measured window (5% of one core).
window_seconds=10
bound_ms=500

status=0
on_display bash -c '
  alive() { kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 3; }; }
  titled() {
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      name=$(xdotool getwindowname "$window" 2>/dev/null || true)
      [ -n "$name" ] && [ "$name" != "$(basename "$1")" ] && echo "$window"
    done | wc -l
  }
  # utime + stime of the whole process (every thread), in clock ticks; the name field may
  # hold spaces, so the fields are counted after its closing parenthesis.
  ticks() { sed "s/.*) //" "/proc/$pid/stat" | awk "{ print \$12 + \$13 }"; }
  hz=$(getconf CLK_TCK)
  "$1" & pid=$!
  "$VANTORA_E2E_LOGIN" "$pid" || { kill -KILL "$pid"; exit 5; }
  for _ in $(seq 1 600); do
    [ "$(titled)" -ge 1 ] && break
    alive
    sleep 0.1
  done
  [ "$(titled)" -ge 1 ] || { echo "no main window"; kill -KILL "$pid"; exit 4; }
  for _ in $(seq 1 300); do
    [ -s "$2" ] && break
    alive
    sleep 0.1
  done
  rm -f "$2"
  # Start-up work (stores, templates, the first paint) settles: wait until one second
  # passes with little CPU, for at most thirty.
  for _ in $(seq 1 30); do
    before=$(ticks); sleep 1; alive
    [ $(( ($(ticks) - before) * 1000 / hz )) -lt 100 ] && break
  done
  # The UI thread (the main thread, whose id is the process id): its CPU ticks, and its
  # wake-ups as the times it went to sleep (its voluntary context switches).
  ui_ticks() { sed "s/.*) //" "/proc/$pid/task/$pid/stat" | awk "{ print \$12 + \$13 }"; }
  wakeups() { awk "/^voluntary_ctxt_switches/ { n += \$2 } END { print n }" "/proc/$pid/task/$pid/status"; }
  start=$(ticks); ui_start=$(ui_ticks); wake_start=$(wakeups)
  sleep "$3"
  alive
  used_ms=$(( ($(ticks) - start) * 1000 / hz ))
  ui_ms=$(( ($(ui_ticks) - ui_start) * 1000 / hz ))
  wake=$(( $(wakeups) - wake_start ))
  echo "CPU over $3 s idle: $used_ms ms (bound $4 ms); the UI thread $ui_ms ms, woken $wake times"
  kill -USR1 "$pid"
  for _ in $(seq 1 150); do
    [ -s "$2" ] && break
    alive
    sleep 0.1
  done
  kill -TERM "$pid"
  wait "$pid"
  [ "$used_ms" -le "$4" ] || { echo "the idle program is busy"; exit 6; }
  ' bash "$program" "$shot" "$window_seconds" "$bound_ms" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
