#!/usr/bin/env bash
# End to end: the program, started under Xvfb in a temporary program folder with the
# default driver and the simulated market, comes up with its main frame (the program's name
# in its title) and its first page, the home page; the screen shows the frame painted and
# the home page's three index charts drawn. A screenshot of the screen goes to the renders
# folder; the close command of a session (SIGTERM) ends it cleanly with the stores saved.
# Usage: startup.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" startup
. "$(dirname "$0")/session.sh" startup

start_display
start_program
wait_probe "d['view'] == 3 and len(windows('CMainFrame')) == 1 and windows('CMainFrame')[0]['title'] != ''" 60 \
  "the main frame with its title on the home page"
wait_painted "d['frame_screen']" "the main frame"
charts="[c.get('screen') for c in d['home_page']['charts']]"
wait_probe "len($charts) == 3" 60 "the home page's three index charts"
wait_all_painted "$charts" "the home page's index charts" 60
wait_plotted "d['home_page']['charts']" "the home page's index charts"
shoot frame
stop_program

for file in SystemSetting.Dat TemplateManager.Dat CustomChoiceLib.Dat SearchResultLib.Dat RecallStock.Dat \
            NameHisory.Dat Power.Dat Finance.Dat; do
  [ -s "$home/Data/$file" ] || fail "not saved: $file"
done
for folder in Day Min5 Pankou; do
  [ -d "$home/Data/$folder" ] || fail "no folder Data/$folder"
done
echo "screenshot: $renders/e2e_startup_frame.png"
