#!/usr/bin/env bash
# End to end: under Xvfb the program comes up, a real click on the menu bar's first entry
# opens its pop-up, and the program's screenshot shows the frame with the menu open.
# Usage: menu.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
bin=$(dirname "$program")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/driver" "$renders"
cp "$bin/driver/Twinfeed.drv" "$bin/driver/LyPowerStock.dll" "$home/driver/"
cp "$bin/NewsSettings.txt" "$bin/SettingsServer.txt" "$home/"
shot="$renders/e2e_menu_open.png"
rm -f "$shot"

export VANTORA_HOME="$home" LD_LIBRARY_PATH="$bin" VANTORA_SIM_STOCKS=50 VANTORA_SCREENSHOT="$shot"
export VANTORA_SCREENSHOT_DELAY=6000 QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai

status=0
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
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
