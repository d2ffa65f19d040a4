#!/usr/bin/env bash
# End to end: under Xvfb the program comes up in a fresh program folder; its menu bar holds
# its top-level entries in their order, the market quote menus from the stock-type tree the
# start-up installed and the professional data before them; a real click on the first
# entry opens its pop-up, and the screen shows the frame and the menu drawn, the menu holding
# the system menu's entries.
# Usage: menu.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" menu
. "$(dirname "$0")/session.sh" menu

start_display
start_program

# The pages' menu (the first page is up): no special indicators in a fresh folder, which
# has no formula of the user's own; the profile's outside links before 帮助.
expected="['系统(&X)', '功能(&N)', '公式(&G)', '专业数据(&Z)', '上证报价(&H)', '深证报价(&Z)', '板块分类报价(&B)']"
popups="[m['caption'] for m in d['menu'] if m['popup']]"
wait_probe "$popups[:7] == $expected and len($popups) == 9 and $popups[-1] == '帮助(&H)'" 60 \
  "the menu bar's entries"

# A real click on the first entry (系统) opens its pop-up.
xdotool mousemove 20 8 click 1
menus="[p for p in d['popups'] if 'menu' in p]"
wait_probe "d['popup'] and len($menus) == 1 and any(e['text'].startswith('历史数据下载') for e in $menus[0]['menu'])" 30 \
  "the 系统 menu open"
wait_painted "d['frame_screen']" "the main frame"
wait_painted "$menus[0]['screen']" "the 系统 menu"
shoot open
xdotool key Escape || true
stop_program
echo "screenshot: $renders/e2e_menu_open.png"
