#!/usr/bin/env bash
# End to end: every item of the main menu and every toolbar button, chosen once with real
# clicks in a fresh program folder after the demo account's login. Each shows something: a
# window or dialog (a screenshot of each, then closed again), a message box, a page, a list, a
# chart's period, the shortcut panel, a menu of its own -- or is shown disabled; a live item
# that shows nothing fails the scenario. Items that end the program are left to quit_restart.sh.
# The walk is split in three parts that ctest runs side by side, each on a display and in a
# program folder of its own; each part prints its lines of the table of items and results.
# Usage: menu_items.sh <program> <renders folder> system|links|quotes
set -euo pipefail
program=$1
renders=$2
part=$3
case "$part" in
  system) jobs=("menu:系统" "menu:功能" "menu:公式" "menu:帮助") ;;
  links) jobs=("menu:专业数据" "menu:万拓资讯") ;;
  quotes) jobs=("menu:上证报价" "menu:深证报价" "menu:板块分类报价" "toolbar") ;;
  *) echo "unknown part $part"; exit 2 ;;
esac
. "$(dirname "$0")/program_folder.sh" "menu_items_$part"
. "$(dirname "$0")/session.sh" "menu_items_$part"

start_display
start_program
table="$renders/e2e_menu_items_${part}_table.md"
python3 "$(dirname "$0")/menu_walk.py" "$pid" "$probe_file" "$shot" "$renders" "menu_items_$part" "$table" \
  "${jobs[@]}" || fail "the walk over ${jobs[*]}"
echo "--- table ---"
cat "$table"
stop_program
echo "screenshots: $renders/e2e_menu_items_${part}_*.png"
