#!/usr/bin/env bash
# End to end: every item of the main menu and every toolbar button, chosen once with real
# clicks in a fresh program folder after the demo account's login. Each shows what it names
# (menu_expected.tsv): a window or dialog of the kind and title named, painted on the screen (a
# screenshot of each, then closed again), a message box, a page, a list, a chart's period, the
# shortcut panel, a menu of its own. An item shown disabled, one that shows nothing or something
# else, and a window that opens empty fail the scenario. Items that end the program are left to quit_restart.sh.
# The system group ends with the login dialog's question on leaving: Enter answers its default.
# The walk is split in four groups that ctest runs side by side, each on a display and in a
# program folder of its own; each group prints its lines of the table of items and results.
# Usage: menu_items.sh <program> <renders folder> system|links|news|quotes
set -euo pipefail
program=$1
renders=$2
group=$3
case "$group" in
  system) jobs=("menu:系统" "menu:功能" "menu:公式" "menu:帮助") ;;
  links) jobs=("menu:专业数据") ;;
  news) jobs=("menu:万拓资讯") ;;
  quotes) jobs=("menu:上证报价" "menu:深证报价" "menu:板块分类报价" "toolbar") ;;
  *) echo "unknown group $group"; exit 2 ;;
esac
. "$(dirname "$0")/program_folder.sh" "menu_items_$group"
. "$(dirname "$0")/session.sh" "menu_items_$group"

start_display
start_program
table="$renders/e2e_menu_items_${group}_table.md"
python3 "$(dirname "$0")/menu_walk.py" "$pid" "$probe_file" "$shot" "$renders" "menu_items_$group" "$table" \
  "${jobs[@]}" || fail "the walk over ${jobs[*]}"
if [ "$group" = system ]; then
  # The login dialog asks before it goes; Enter answers the question's default, 取消, and
  # the account box has the keyboard again: typing goes on there.
  login="[p for p in d['popups'] if p['title'] == '登录服务器']"
  account="[c['text'] for p in $login for c in p['controls'] if c['id'] == 1054]"
  question="d['active_window'].get('message_box', {}).get('text') == '退出程序？'"
  click "[m['rect'] for m in d['menu'] if m['caption'].startswith('系统')][0]"
  wait_probe "[e for p in d['popups'] if 'menu' in p for e in p['menu'] if e['text'].startswith('连接行情')]" 30 \
    "the 系统 menu"
  click "[e['rect'] for p in d['popups'] if 'menu' in p for e in p['menu'] if e['text'].startswith('连接行情')][0]"
  wait_probe "d['modal'] and $login and d['active_window']['focus_id'] == 1054" 30 "the login dialog"
  xdotool key Escape
  wait_probe "$question" 30 "the question on leaving the login dialog"
  xdotool key Return
  wait_probe "not d['active_window'].get('message_box') and $login" 30 "Enter to answer 取消"
  xdotool type --delay 60 80
  wait_probe "$account == ['80']" 30 "typing into the account box after the question"
  shoot login_after_question
  xdotool key Escape
  wait_probe "$question" 30 "the question again"
  click "sorted(d['active_window']['message_box']['buttons'], key=lambda b: b['rect'][0])[0]['rect']"
  wait_probe "not d['modal'] and not $login" 30 "确定 to close the login dialog"
fi
echo "--- table ---"
cat "$table"
stop_program
echo "screenshots: $renders/e2e_menu_items_${group}_*.png"
