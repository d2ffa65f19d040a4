#!/usr/bin/env bash
# End to end: under Xvfb the program comes up on the simulated market; a stock code typed
# with real key presses opens the keyboard wizard, Enter chooses the stock, and the program's
# screenshot, taken on the test's signal once the wizard has gone, shows that stock's chart
# page. The stores the program saves as it ends say that the stock was chosen in the wizard
# (recent stocks) and that its chart page was opened (the stock shown by default).
# Usage: wizard.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" wizard_stock_chart
# The start-up's own screenshot comes after the test has ended; the test asks for its own.
export VANTORA_SCREENSHOT_DELAY=60000

code=600001
market=SH

status=0
on_display bash -c '
  program=$1
  alive() { kill -0 "$pid" 2>/dev/null || { echo "the program ended early"; exit 3; }; }
  # The visible windows of the program; with a title of its own: the main window (the
  # splash, the wizard and other pop-ups have none, and show the file name of the program).
  # The account server'"'"'s pop-up message windows (300 x 108, one per status bar) rise and
  # sink by themselves after the login and are not counted.
  windows() {
    local window count=0
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      xdotool getwindowgeometry "$window" 2>/dev/null | grep -q "Geometry: 300x108" && continue
      count=$((count + 1))
    done
    echo "$count"
  }
  titled() {
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      name=$(xdotool getwindowname "$window" 2>/dev/null || true)
      [ -n "$name" ] && [ "$name" != "$(basename "$program")" ] && echo "$window"
    done | wc -l
  }
  wait_windows() {
    for _ in $(seq 1 300); do
      [ "$(windows)" -eq "$1" ] && return 0
      alive
      sleep 0.1
    done
    echo "expected $1 visible windows, saw $(windows)"; kill -KILL "$pid"; exit 5
  }
  "$1" & pid=$!
  "$VANTORA_E2E_LOGIN" "$pid" || { kill -KILL "$pid"; exit 5; }
  for _ in $(seq 1 600); do
    [ "$(titled)" -ge 1 ] && break
    alive
    sleep 0.1
  done
  [ "$(titled)" -ge 1 ] || { echo "no main window"; kill -KILL "$pid"; exit 4; }
  # The splash closes some time after the main window shows (late on a loaded machine):
  # count the windows once only titled ones are left.
  for _ in $(seq 1 600); do
    [ "$(windows)" -eq "$(titled)" ] && break
    alive
    sleep 0.1
  done
  sleep 2
  shown=$(windows)
  # The first digit reaches the main window and opens the wizard; the rest go into its text box.
  xdotool type --delay 100 "${3:0:1}"
  wait_windows $((shown + 1))
  sleep 0.5
  xdotool type --delay 100 "${3:1}"
  sleep 1
  xdotool key Return
  wait_windows "$shown"
  # The chart page fills in from the simulated market, then the screenshot.
  sleep 3
  kill -USR1 "$pid"
  for _ in $(seq 1 150); do
    [ -s "$2" ] && break
    alive
    sleep 0.1
  done
  if [ ! -s "$2" ]; then echo "no screenshot"; kill -KILL "$pid"; exit 4; fi
  kill -TERM "$pid"
  wait "$pid"' bash "$program" "$shot" "$code" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }

# The stock id of the code (each character times ten to the power of its place), as the
# little-endian bytes the stores keep it in.
python3 - "$code$market" "$home/Data/RecallStock.Dat" "$home/Data/SystemSetting.Dat" <<'EOF'
import sys
code, recent, setting = sys.argv[1:4]
stock_id = 0
for place, ch in enumerate(code):
    stock_id = (stock_id + ord(ch) * 10 ** place) & 0xFFFFFFFF
needle = stock_id.to_bytes(4, "little")
failed = False
for path, what in ((recent, "the recent stocks"), (setting, "the stock shown by default")):
    with open(path, "rb") as f:
        if needle not in f.read():
            print(f"{code} is not among {what} ({path})")
            failed = True
sys.exit(1 if failed else 0)
EOF
echo "screenshot: $shot"
