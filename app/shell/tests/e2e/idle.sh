#!/usr/bin/env bash
# End to end: with the simulated market closed (no live rounds), the running terminal takes
# next to no CPU and seldom wakes. Once the main window is up and start-up has settled, over
# thirty seconds (from /proc):
# - the program's CPU time (user and system, every thread) stays under 5% of a core;
# - the UI thread's CPU time stays under 0.5% of a core;
# - the UI thread wakes (goes to sleep and is woken: its voluntary context switches) at most
#   a bound a second that a loaded machine keeps, yet that a fast timer or steady polling
#   breaks. What an idle terminal still wakes for: the status bar's clock every second, the
#   message bar's change to its next message every twenty seconds (a dissolve of twenty
#   frames), the home page's ranking lists told of the quote server's answer every three
#   seconds; each repaint of a place the display has not yet shown waits once for the
#   display (Qt's shared-memory image), a second switch.
# The figures are printed.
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

# The measured window, and the CPU milliseconds allowed over it: the program 5% of one
# core, the UI thread 0.5%.
window_seconds=30
bound_ms=1500
ui_bound_ms=150
# Wake-ups of the UI thread allowed a second.
wake_bound=8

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
  # The UI thread (the main thread, whose id is the process id): its time on a CPU in
  # nanoseconds, and its wake-ups as the times it went to sleep (its voluntary context
  # switches).
  ui_ns() { awk "{ print \$1 }" "/proc/$pid/task/$pid/schedstat"; }
  wakeups() { awk "/^voluntary_ctxt_switches/ { n += \$2 } END { print n }" "/proc/$pid/task/$pid/status"; }
  # Start-up work (stores, templates, the first paint, the account server'"'"'s pop-up message
  # sliding in and out again) settles: wait until two seconds in a row pass with little CPU
  # and no more wake-ups than the clock'"'"'s, for at most sixty.
  quiet=0
  for _ in $(seq 1 60); do
    before=$(ticks); woken=$(wakeups); sleep 1; alive
    if [ $(( ($(ticks) - before) * 1000 / hz )) -lt 100 ] && [ $(( $(wakeups) - woken )) -le 3 ]; then
      quiet=$((quiet + 1))
      [ "$quiet" -ge 2 ] && break
    else
      quiet=0
    fi
  done
  start=$(ticks); ui_start=$(ui_ns); wake_start=$(wakeups)
  sleep "$3"
  alive
  used_ms=$(( ($(ticks) - start) * 1000 / hz ))
  ui_us=$(( ($(ui_ns) - ui_start) / 1000 ))
  wake=$(( $(wakeups) - wake_start ))
  awk -v used="$used_ms" -v bound="$4" -v ui="$ui_us" -v wake="$wake" -v s="$3" -v ub="$5" -v wb="$6" "BEGIN {
    printf \"CPU over %d s idle: the program %d ms (bound %d ms); the UI thread %.1f ms, %.3f%% of a core \" \\
           \"(bound %d ms), woken %d times, %.1f a second (bound %d)\\n\", s, used, bound, ui / 1000, ui / 10000 / s, ub, \\
           wake, wake / s, wb }"
  kill -USR1 "$pid"
  for _ in $(seq 1 150); do
    [ -s "$2" ] && break
    alive
    sleep 0.1
  done
  kill -TERM "$pid"
  wait "$pid"
  [ "$used_ms" -le "$4" ] || { echo "the idle program is busy"; exit 6; }
  [ "$ui_us" -le $(( $5 * 1000 )) ] || { echo "the idle UI thread is busy"; exit 7; }
  [ "$wake" -le $(( $6 * $3 )) ] || { echo "the idle UI thread wakes too often"; exit 8; }
  ' bash "$program" "$shot" "$window_seconds" "$bound_ms" "$ui_bound_ms" "$wake_bound" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
