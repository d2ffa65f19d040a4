#!/usr/bin/env bash
# End to end: a stock added to the watch list from the home page, with real keys. The home
# page's " 自选管理 " menu item "添加自选" opens the add-stock dialog; typing 600001 lists the
# matching stocks, the first selected; Enter asks whether to add it to the open folder, and
# the default answer (Yes) adds it: the folder's group shows it and, after Escape, the home
# page's watch list does, with its quote moving with the market. A second stock is added
# from its chart's "＋加入自选" with clicks on the button, a folder and 确定; F6 shows it in
# the watch list. After quitting with the close button and Yes, Data/CustomChoiceLib.Dat
# holds both. The screen shows the dialogs, the home page's list (its pixels changing with
# the quote) and the watch list drawn.
# Usage: add_stock.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" add_stock
. "$(dirname "$0")/session.sh" add_stock
code=600001
id=$(stock_id_of ${code}SH)
second=600003
second_id=$(stock_id_of ${second}SH)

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
wait_painted "$dialog['screen']" "the add-stock dialog"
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
wait_closed "$message == '' and $id in $dialog['groups'][0]['items']" "$code in the folder $folder" 30 添加自选股
shoot added

# 4. Escape closes the dialog; the home page's list shows the stock.
xdotool key Escape
wait_closed "not $dialog['open'] and $id in [r['id'] for r in $watch['rows']]" "$code in the home page's list"
wait_painted "$watch['screen']" "the home page's watch list" 30 0.01 3
shoot home_list

# 5. The watch list's row shows the stock's quote, and a round of the market later it moved.
row="[r for r in $watch['rows'] if r['id'] == $id]"
wait_probe "len($row) == 1 and $row[0]['price'] > 0" 30 "the quote of $code in the home page's list"
before=$(probe_value "[$row[0]['price'], $row[0]['volume']]")
wait_screen_moves "$watch['screen']" "the home page's watch list" 30
wait_probe "[$row[0]['price'], $row[0]['volume']] != $before" 30 "the quote of $code to move"

# 6. A second stock from its chart: "＋加入自选" on the main chart's command bar opens the
# folder dialog, a click on the first folder and on 确定 add the stock there; the button
# then offers to remove it, and F6 shows it in the watch list.
choose_stock "$second" "$second_id"
add_button="[b for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') \
  for b in c.get('command_bar', []) if b['visible'] and b['caption'] in ('＋加入自选', '－删除自选')]"
wait_probe "d['view'] == 2 and len($add_button) == 1 and $add_button[0]['caption'] == '＋加入自选'" 60 \
  "the chart of $second with its ＋加入自选 button"
click "$add_button[0]['rect']"
setup="[c for p in d['popups'] if p['title'] == '加入自选股' for c in p.get('controls', []) if c['id'] == 250]"
wait_probe "len($setup) == 1 and len($setup[0]['items']) > 0" 30 "the dialog 加入自选股 with the folders"
wait_painted "[p['screen'] for p in d['popups'] if p['title'] == '加入自选股'][0]" "the dialog 加入自选股"
folder=$(probe_value "$setup[0]['items'][0]")
read -r x y <<<"$(python3 -c "r = $(probe_value "$setup[0]['rect']"); print(r[0] + 30, r[1] + 10)")"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool click 1
wait_probe "$setup[0]['selected'] == 0" 30 "the folder $folder chosen"
shoot chart_dialog
click "[c['rect'] for p in d['popups'] if p['title'] == '加入自选股' for c in p['controls'] if c['id'] == 1][0]"
wait_closed "not $setup and $add_button[0]['caption'] == '－删除自选'" "$second in the watch list"
shoot chart_added
xdotool key F6
wait_probe "d['view'] == 1 and d['quote_list']['current'] == 4 \
  and $second_id in [r.get('stock') for r in d['quote_list']['first_rows']]" 30 "$second in the F6 watch list"
wait_painted "d['quote_list']['list_screen']" "the F6 watch list" 30 0.01 5
shoot watch_list

# 7. Quitting with the close button and Yes: the watch-list file holds both stocks.
close_and_confirm
python3 - "$home/Data/CustomChoiceLib.Dat" "$id" "$second_id" <<'PY' || fail "Data/CustomChoiceLib.Dat does not hold $code and $second"
import struct, sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if all(struct.pack('<i', int(i)) in data for i in sys.argv[2:]) else 1)
PY
echo "screenshots: $renders/e2e_add_stock_*.png"
