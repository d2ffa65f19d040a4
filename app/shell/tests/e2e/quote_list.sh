#!/usr/bin/env bash
# End to end: the quote-list page with real keys and clicks. F12 opens it; the 上证A股 tab
# shows the Shanghai stocks and two state queries a round of the simulated market apart see
# their figures change; a click on the "涨幅%" header sorts by it and the numbers run 1, 2,
# 3 from the top; the mark of the tab's menu opens the market menu and a choice renames the
# tab; a double click on a row of 沪深A股 opens that stock's intraday page, where Page Down
# steps to the next stock of the list; F6 shows the watch list, which imports a GBK text and exports it
# again, byte for byte, through the file dialogs. The screen shows the list drawn, its pixels
# changing with the round, and the chart opened from it.
# Usage: quote_list.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" quote_list
. "$(dirname "$0")/session.sh" quote_list

ql="d['quote_list']"
rows="$ql['first_rows']"

# The centre of a rectangle [left, top, right, bottom] of the last answer, as "x y".
centre() { python3 -c "r = $(probe_value "$1"); print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)"; }
# A click there, after the pointer rested a moment.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click "${3:-1}"
}
click() {
  local x y
  read -r x y <<<"$(centre "$1")"
  click_at "$x" "$y" "${2:-1}"
}
# Types a path into the file dialog that has the keyboard, and accepts it.
# The file box is open (and has the keyboard) before the path is typed; its keys arrive in order.
type_path() {
  wait_probe "d['active_window'].get('file_dialog')" 60 "the file box"
  xdotool type --delay 30 "$1"
  xdotool key Return
}

start_display
start_program

# 1. F12: the quote list opens on its watch-list tab. The keys go to the main window once
# a click on its caption has made it active again (the closed pop-up message had it last).
read -r x y <<<"$(python3 -c "r = $(probe_value "d['frame_rect']"); print((r[0] + r[2]) // 2, r[1] + 8)")"
click_at "$x" "$y"
wait_probe "d['active'] == 'frame'" 30 "the main window to be active"
xdotool key F12
wait_probe "d['view'] == 1 and $ql['open'] and $ql['visible'] and $ql['current'] == 4" 60 "the quote list"
[ "$(probe_value "[t['caption'] for t in $ql['tabs']]")" = \
  "['上证A股', '深证A股', '沪深A股', '创业板', '自选股', '岭峰测算', '工程建筑', '选股结果']" ] ||
  fail "the tabs are $(probe_value "[t['caption'] for t in $ql['tabs']]")"

# 2. The 上证A股 tab: its stocks numbered from 1; a round later their figures have moved.
click "$ql['tabs'][0]['rect']"
wait_probe "$ql['current'] == 0 and $ql['rows'] > 5 and $rows[0]['no'] == '1'" 30 "the Shanghai list"
wait_painted "$ql['rows_screen']" "the Shanghai list's rows" 30 0.03 5
shoot shanghai
first=$(probe_value "[(r['code'], r['price'], r['volume']) for r in $rows]")
wait_screen_moves "$ql['rows_screen']" "the Shanghai list's rows" 30
wait_probe "[(r['code'], r['price'], r['volume']) for r in $rows] != $first \
  and [r['code'] for r in $rows] == [c for c, p, v in $first]" 30 "the figures of the next round"

# 3. A click on the "涨幅%" header: sorted by it, numbered 1, 2, 3 from the top again.
click "$ql['headers']['7']['rect']"
wait_probe "$ql['sort_column'] == 7 and [r['no'] for r in $rows] == [str(i + 1) for i in range(len($rows))] \
  and [r['code'] for r in $rows] != [c for c, p, v in $first]" 30 "the rows sorted by 涨幅%"
shoot sorted

# 4. The menu mark at the tab's right edge: the market menu; the second item renames the tab.
read -r x y <<<"$(python3 -c "r = $(probe_value "$ql['tabs'][0]['rect']"); print(r[2] - 12, (r[1] + r[3]) // 2)")"
click_at "$x" "$y"
wait_probe "d['popup']" 30 "the tab's menu"
shoot tab_menu
xdotool key Down Down Return
wait_probe "not d['popup'] and $ql['current'] == 0 and $ql['tabs'][0]['caption'] != '上证A股'" 30 "the renamed tab"
shoot renamed
caption=$(probe_value "$ql['tabs'][0]['caption']")
echo "the first tab shows $caption"

# 5. The 沪深A股 tab: a double click on its second row opens that stock's intraday page, and
# Page Down there steps to the stock of the third row.
click "$ql['tabs'][2]['rect']"
wait_probe "$ql['current'] == 2 and $ql['rows'] > 3" 30 "the 沪深A股 tab"
second=$(probe_value "$rows[1]['stock']")
third=$(probe_value "$rows[2]['stock']")
double_click "$rows[1]['rect']"
wait_probe "d['view'] == 2 and d['stock']['id'] == $second" 60 "the chart of the double-clicked stock"
wait_painted "[c['screen'] for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') \
  and c.get('stock') == $second][0]" "the chart of the double-clicked stock" 30 0.02 8
wait_plotted "[c for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') \
  and c.get('stock') == $second]" "the chart of the double-clicked stock"
shoot chart
xdotool key Next
wait_probe "d['stock']['id'] == $third" 30 "Page Down to the next stock of the list"
shoot stepped

# 6. F6: the watch list. It imports a GBK text without a byte-order mark, and exports it.
xdotool key F6
wait_probe "d['view'] == 1 and $ql['current'] == 4" 30 "the watch list"
python3 - "$home/import.txt" <<'EOF'
import sys
open(sys.argv[1], "wb").write("[我的银行]\r\n600001SH,600003SH\r\n".encode("gbk"))
EOF
read -r x y <<<"$(python3 -c "r = $(probe_value "$ql['list_rect']"); print((r[0] + r[2]) // 2, r[3] - 40)")"
click_at "$x" "$y" 3
wait_probe "d['popup']" 30 "the watch list's menu"
shoot watch_menu
xdotool key Down Return
type_path "$home/import.txt"
wait_closed "'自选类别: 我的银行' in [r.get('group') for r in $rows] and $ql['rows'] >= 3" "the imported category" 60
wait_painted "$ql['list_screen']" "the watch list with the imported category" 30 0.01 5
shoot imported
click_at "$x" "$y" 3
wait_probe "d['popup']" 30 "the watch list's menu again"
xdotool key Down Down Return
type_path "$home/export.txt"
for _ in $(seq 1 600); do
  [ -s "$home/export.txt" ] && break
  sleep 0.1
done
python3 - "$home/export.txt" <<'EOF' || fail "the export is not the watch list in GBK"
import sys
data = open(sys.argv[1], "rb").read()
expected = "[<我的自选*>]\r\n\r\n[我的银行]\r\n600001SH,600003SH\r\n".encode("gbk")
if data != expected:
    print(repr(data))
    sys.exit(1)
EOF
shoot exported
stop_program
echo "screenshots: $renders/e2e_quote_list_*.png"
