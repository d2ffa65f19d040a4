#!/usr/bin/env bash
# End to end: the program, started under Xvfb in a temporary program folder with the
# default driver and the simulated market, comes up with its main frame; a screenshot of
# the screen goes to the renders folder; the close command of a session (SIGTERM) ends it
# cleanly with the stores saved.
# Usage: startup.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" startup
status=0
on_display bash -c '
  "$1" & pid=$!
  "$VANTORA_E2E_LOGIN" "$pid" || { kill -KILL "$pid"; exit 5; }
  for _ in $(seq 1 300); do
    [ -s "$2" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its screenshot"; exit 3; }
    sleep 0.1
  done
  if [ ! -s "$2" ]; then echo "no screenshot"; kill -KILL "$pid"; exit 4; fi
  kill -TERM "$pid"
  wait "$pid"' bash "$program" "$shot" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }

for file in SystemSetting.Dat TemplateManager.Dat CustomChoiceLib.Dat SearchResultLib.Dat RecallStock.Dat \
            NameHisory.Dat Power.Dat Finance.Dat; do
  [ -s "$home/Data/$file" ] || { echo "not saved: $file"; exit 1; }
done
for folder in Day Min5 Pankou; do
  [ -d "$home/Data/$folder" ] || { echo "no folder Data/$folder"; exit 1; }
done
echo "screenshot: $shot"
