#!/usr/bin/env bash
# End to end: with the simulated market closed (no live rounds), the running terminal takes
# next to no CPU and seldom wakes. Once the main window is up, painted, and start-up has
# settled, over thirty seconds (from /proc; the program's own CPU time, not the wall clock,
# so that other work on the machine does not count against it):
# - the program's CPU time (user and system, every thread) and the UI thread's stay under 5%
#   of a core, a bound against spinning only (mostly the clock's repaint each second: 40-60 ms
#   over the window on a quiet machine, ten times that on a crowded one, with cold caches after
#   each sleep and preemption inside the round);
# - the UI thread wakes (goes to sleep and is woken: its voluntary context switches) at most
#   four times a second. What an idle terminal still wakes for: the status bar's clock when
#   its text changes, once a second, and the message bar's change to its next message every
#   twenty seconds (a dissolve of ten frames), each repaint with the display's answer. The
#   speed rankings, the same lists with the market closed, are not asked for until the next
#   session.
#   A loaded machine delays the wake-ups but adds none, and the bounds count the program's
#   own CPU time.
# After the window the screen still shows the frame painted.
#
# Figures: <renders>/e2e_idle_figures.txt, one "<name> <value>" line each, for the record:
#   window_s           the measured window, seconds
#   program_cpu_ms     the program's CPU time over it, every thread
#   program_bound_ms   its bound
#   ui_cpu_ms          the UI thread's CPU time over it
#   ui_bound_ms        its bound
#   ui_wakeups         the UI thread's voluntary context switches over it
#   ui_wakeups_per_s   the same a second
#   wakeups_bound_per_s  their bound
#   settle_s           how long start-up took to settle before the window
# Usage: idle.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" idle
. "$(dirname "$0")/session.sh" idle
# The start-up's own screenshot comes at once (grabbing and encoding the screen takes a good
# part of a second, so it must not fall into the measured time).
export VANTORA_SCREENSHOT_DELAY=1
# The market is closed: the last session was an earlier day (so that it is not trading time
# at any hour the scenario runs), and the RT feed pushes no rounds.
export VANTORA_SIM_RATE=0 VANTORA_SIM_ROUNDS=0 VANTORA_SIM_DATE=20260302

# The measured window, and the CPU milliseconds allowed over it: the program and the UI
# thread 1% of one core each; the UI thread's wake-ups a second. Each repaint of a place painted
# before wakes the thread twice: once for its timer, once waiting for the X server's answer
# to a round trip the toolkit makes before it writes again into the image it shares with
# the server (the repaints go through shared memory, which costs the busy K-line page less
# than sending them down the connection). Nothing else wakes it: the clock makes two a
# second, the message bar's dissolve every twenty seconds twenty-one more (its turn, ten
# frames, their round trips), so the bound leaves room above the two to three a second.
# The work done is judged by the wake-ups; CPU time grows on a crowded machine (cold caches,
# lower clock), so its bounds only catch a program that spins: 5% of a core, ten times the
# quiet figure and more (40-60 ms quiet, 550 ms seen beside three other runs).
window_seconds=30
bound_ms=1500
ui_bound_ms=1500
wake_bound=4
figures="$renders/e2e_idle_figures.txt"

start_display
start_program
wait_painted "d['frame_screen']" "the main frame"

hz=$(getconf CLK_TCK)
# utime + stime of the whole process (every thread), in clock ticks; the name field may
# hold spaces, so the fields are counted after its closing parenthesis.
ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
# The UI thread (the main thread, whose id is the process id): its time on a CPU in
# nanoseconds, and its wake-ups as the times it went to sleep (its voluntary context switches).
ui_ns() { awk '{ print $1 }' "/proc/$pid/task/$pid/schedstat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/task/$pid/status"; }

# Start-up work (stores, templates, the first paint, the account server's pop-up message
# sliding out again) settles: two seconds in a row with little CPU and no more wake-ups than
# the bound allows, for at most sixty.
settle_start=$(date +%s)
quiet=0
for _ in $(seq 1 60); do
  before=$(ticks); woken=$(wakeups); sleep 1; alive
  if [ $(( ($(ticks) - before) * 1000 / hz )) -lt 100 ] && [ $(( $(wakeups) - woken )) -le "$wake_bound" ]; then
    quiet=$((quiet + 1))
    [ "$quiet" -ge 2 ] && break
  else
    quiet=0
  fi
done
settle=$(( $(date +%s) - settle_start ))
step "settled"

start=$(ticks); ui_start=$(ui_ns); wake_start=$(wakeups)
sleep "$window_seconds"
alive
used_ms=$(( ($(ticks) - start) * 1000 / hz ))
ui_ms=$(( ($(ui_ns) - ui_start) / 1000000 ))
wake=$(( $(wakeups) - wake_start ))
cat >"$figures" <<EOF
window_s $window_seconds
program_cpu_ms $used_ms
program_bound_ms $bound_ms
ui_cpu_ms $ui_ms
ui_bound_ms $ui_bound_ms
ui_wakeups $wake
ui_wakeups_per_s $(awk -v w="$wake" -v s="$window_seconds" 'BEGIN { printf "%.1f", w / s }')
wakeups_bound_per_s $wake_bound
settle_s $settle
EOF
echo "CPU over $window_seconds s idle: the program $used_ms ms (bound $bound_ms), the UI thread $ui_ms ms" \
  "(bound $ui_bound_ms), woken $wake times (bound $((wake_bound * window_seconds))); figures in $figures"

wait_painted "d['frame_screen']" "the main frame after the idle window"
shoot end
stop_program
[ "$used_ms" -lt "$bound_ms" ] || fail "the idle program is busy"
[ "$ui_ms" -lt "$ui_bound_ms" ] || fail "the idle UI thread is busy"
[ "$wake" -le $((wake_bound * window_seconds)) ] || fail "the idle UI thread wakes too often"
echo "screenshot: $renders/e2e_idle_end.png"
