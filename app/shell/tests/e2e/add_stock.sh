#!/usr/bin/env bash
# End to end: a stock added to the watch list from the home page, with real keys. The home
# page's " 自选管理 " menu item "添加自选" opens the add-stock dialog; typing 600001 lists the
# matching stocks, the first selected; Enter asks whether to add it to the open folder, and
# the default answer (Yes) adds it: the folder's group shows it and, after Escape, the home
# page's watch list does. After the close command Data/CustomChoiceLib.Dat holds it.
# Usage: add_stock.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" add_stock
. "$(dirname "$0")/session.sh" add_stock
code=600001
id=$(stock_id_of ${code}SH)

watch="d['home_watch_list']"
dialog="d['add_stock']"
message="d['active_window'].get('message_box', {}).get('text', '')"
menu_entry() { echo "[e['rect'] for p in d['popups'] for e in p.get('menu', []) if e['text'] == '$1']"; }

start_display
start_program

# 1. The home page, and "添加自选" from its watch-list manager's menu.
if [ "$(probe_value "d['view']")" != 3 ]; then
  click "[b['rect'] for b in d['toolbar'] if b['id'] == 1243][0]"
fi
wait_probe "d['view'] == 3 and 'manager_button' in $watch" 60 "the home page's watch list"
[ "$(probe_value "$id in [r['id'] for r in $watch['rows']]")" = False ] || fail "$code is in the watch list already"
click "$watch['manager_button']"
wait_probe "len($(menu_entry 添加自选)) == 1" 30 "the manager's menu"
click "$(menu_entry 添加自选)[0]"
wait_probe "$dialog['open'] and len($dialog['groups']) > 0 and $dialog['groups'][0]['expanded']" 30 \
  "the add-stock dialog"
folder=$(probe_value "$dialog['groups'][0]['caption']")

# 2. 600001 typed: its candidates, itself first and selected.
xdotool type --delay 120 "$code"
wait_probe "$dialog['text'] == '$code' and $dialog['list']['count'] >= 1 \
  and $dialog['list']['rows'][0]['id'] == $id and $dialog['list']['selected'] == 0" 30 "the candidates of $code"
shoot candidates

# 3. Enter: the question; Return takes its default answer, Yes.
xdotool key Return
wait_probe "$message.startswith('将股票<') and $message.endswith('>加入自选股里的[$folder]目录吗?')" 30 "the question"
shoot question
xdotool key Return
wait_probe "$message == '' and $id in $dialog['groups'][0]['items']" 30 "$code in the folder $folder"
shoot added

# 4. Escape closes the dialog; the home page's list shows the stock.
xdotool key Escape
wait_probe "not $dialog['open'] and $id in [r['id'] for r in $watch['rows']]" 30 "$code in the home page's list"
shoot home_list

# 5. After the close command the watch-list file holds the stock.
stop_program
python3 - "$home/Data/CustomChoiceLib.Dat" "$id" <<'PY' || fail "Data/CustomChoiceLib.Dat does not hold $code"
import struct, sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if struct.pack('<i', int(sys.argv[2])) in data else 1)
PY
echo "screenshots: $renders/e2e_add_stock_*.png"
