#!/usr/bin/env bash
# End to end: the windows a fresh start's pages hold besides the charts. 600000 chosen in
# the wizard shows its intraday page, where a double click on the analysed industry in the
# column's 归属板块 tab opens the sector analysis window on that board. The toolbar's 资金流向
# shows today's flow (资金流向(小窗口)) beside the flow's history. F3 (the Shanghai composite)
# shows the intraday page with the index column: the index's twenty lines over its
# exchange's indexes. The wizard's code 80 shows the page of the nine rankings, filled; the
# 自选列表 page shows the watch list, with the trade-model list as its second tab. Each window
# is checked painted in its step's screenshot.
# Usage: new_windows.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" new_windows
. "$(dirname "$0")/session.sh" new_windows
code=600000
id=$(stock_id_of ${code}SH)

pane() { echo "[p for p in d['panes'] if p['kind'] == '$1'][0]"; }
# What the probe tells of the window of a kind on the current page ({} when none).
window() { echo "([p.get('$2', {}) for p in d['panes'] if p['kind'] == '$1'] + [{}])[0]"; }
click_page() { click "[p['tab'] for p in d['pages'] if p['name'].strip() == '$1'][0]"; }

# The window of the pane of kind $1 draws in the screenshot of step $2: its screen rectangle
# shows more than a few colours, where an empty or black window shows one or two.
painted() {
  local rect unit
  rect=$(probe_value "$(pane "$1")['window_rect']")
  unit=$(probe_value "checked_unit($(pane "$1")['screen']) or ''")
  python3 - "$renders/e2e_${scenario}_$2.png" "$rect" <<'EOF' || { note_failed "$unit"; fail "$1 draws nothing in the $2 screenshot"; }
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
left, top, right, bottom = eval(sys.argv[2])
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IHDR":
        width, height, depth, ctype = struct.unpack(">IIBB", data[pos + 8:pos + 18])
    elif kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
assert depth == 8 and ctype in (2, 6), "8-bit RGB or RGBA expected"
bpp = 3 if ctype == 2 else 4
raw, stride = zlib.decompress(idat), width * bpp
prev, seen = bytearray(stride), set()
for y in range(min(height, bottom)):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    if kind == 2:
        line = bytearray((u + v) & 255 for u, v in zip(line, prev))
    elif kind:
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (0, a, b, (a + b) // 2, a if pa <= pb and pa <= pc else b if pb <= pc else c)[kind]) & 255
    prev = line
    if y >= max(top, 0):
        seen.update(bytes(line[x * bpp:x * bpp + 3]) for x in range(max(left, 0), min(right, width)))
if len(seen) < 4:
    print("the window at", [left, top, right, bottom], "shows", len(seen), "colours")
    sys.exit(1)
EOF
  note_checked "$unit"
}

start_display
start_program

# 1. The stock's intraday page; in its column's 归属板块 tab a double click on the analysed
# industry opens the sector analysis on it.
choose_stock "$code" "$id"
boards="$(window 归属板块 belong_boards)"
wait_probe "d['view'] == 2 and d['page']['kind'] == 1 and len([p for p in d['panes'] if p['kind'] == '归属板块']) == 1" \
  60 "the intraday page of $code"
click "$(pane 归属板块)['tab']"
wait_probe "$boards.get('visible') and any(r['analysed'] for r in $boards['rows'])" 30 "the analysed boards of $code"
board=$(probe_value "[r['board'] for r in $boards['rows'] if r['analysed']][0]")
double_click "[r['rect'] for r in $boards['rows'] if r['analysed']][0]"
wait_probe "d['sector_analysis'].get('visible') and d['sector_analysis']['sector'] == $board" 30 \
  "the sector analysis window on board $board"
shoot sector_analysis
xdotool key Escape
wait_closed "not d['sector_analysis'].get('visible')" "the sector analysis window closed"

# 2. The toolbar's 资金流向: beside the flow's history, today's flow with its pie.
small="$(window '资金流向(小窗口)' zjlx_small)"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 1261][0]"
wait_probe "d['page']['name'].strip() == '资金流向' and $small.get('visible') and $small['record'] and $small['slices'] > 0" \
  60 "today's money flow of $code"
shoot money_flow
painted '资金流向(小窗口)' money_flow

# 3. The Shanghai composite: the page's column becomes the index text panes.
index="$(window '(指数)实时动态行情' index_text)"
index2="$(window '(指数)实时动态行情2' index_text2)"
xdotool key F3
wait_probe "d['page']['kind'] == 1 and $index.get('visible') and len($index['lines']) == 20 \
  and $index['title'] != '' and $index2.get('visible') and len($index2['lines']) >= 7" 60 "the index column"
shoot index_column
painted '(指数)实时动态行情' index_column
painted '(指数)实时动态行情2' index_column

# 4. The wizard's 80: the page of the nine rankings, each filled.
zhpm="$(window 沪深A股综合排名 zhpm_window)"
xdotool type --delay 100 8
wait_probe 'd["wizard"]' 30 "the keyboard wizard"
xdotool type --delay 100 0
wait_probe "d.get('wizard_text') == '80'" 30 "80 in the wizard"
xdotool key Return
wait_probe "d['page']['name'].strip() == '综合排名' and $zhpm.get('visible') and len($zhpm['lists']) == 9 \
  and all(len(l['rows']) == 10 and l['rows'][0]['id'] > 0 for l in $zhpm['lists'])" 60 "the nine rankings"
shoot rankings
painted 沪深A股综合排名 rankings

# 5. The watch list's page and its trade-model tab.
click_page 自选列表
wait_probe "d['page']['name'].strip() == '自选列表' and $(window 自选股列表 custom_list).get('visible')" 30 "the watch list"
shoot watch_list
painted 自选股列表 watch_list
click "$(pane 岭锋测算列表)['tab']"
wait_probe "$(window 岭锋测算列表 lfcs_list).get('visible')" 30 "the trade-model list"
shoot trade_model
painted 岭锋测算列表 trade_model
stop_program
echo "screenshots: $renders/e2e_new_windows_*.png"
