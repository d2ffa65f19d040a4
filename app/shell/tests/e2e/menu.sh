#!/usr/bin/env bash
# End to end: under Xvfb the program comes up, a real click on the menu bar's first entry
# opens its pop-up, and the program's screenshot shows the frame with the menu open.
# Usage: menu.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" menu_open
export VANTORA_SCREENSHOT_DELAY=6000

status=0
on_display bash -c '
  "$1" & pid=$!
  # The frame is up once its menu bar paints; then the first entry (系统) is clicked.
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 3; }
    sleep 0.1
  done
  sleep 2
  xdotool mousemove 20 8 click 1
  for _ in $(seq 1 150); do
    [ -s "$2" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its screenshot"; exit 3; }
    sleep 0.1
  done
  if [ ! -s "$2" ]; then echo "no screenshot"; kill -KILL "$pid"; exit 4; fi
  xdotool key Escape || true
  kill -TERM "$pid"
  wait "$pid"' bash "$program" "$shot" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
echo "screenshot: $shot"
