#!/usr/bin/env bash
# End to end: 600000 chosen in the keyboard wizard and its K-line page opened show the
# extension frame under the chart, its "股博士" panel with the stock's score and five bars
# from the simulated extended-data server; the Shanghai composite shows, in place of a score, the
# line that says an index has no diagnosis. Clicks on the bar's buttons show "业绩大全" with the
# quarters, "机构研报" with the reports (a double click opens a report's text, Escape closes
# it) and "机构关注" with the attention entries; "业绩大全" is chosen again and "收起" closes the
# panel area. The setting file the program saves as it ends holds the choice, and after a
# restart the frame comes back collapsed on "业绩大全"; "展开" opens the table again. The
# screen shows each panel drawn as it comes, and the report's text.
# Usage: extension_panels.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" extension_panels
. "$(dirname "$0")/session.sh" extension_panels
code=600000
id=$(stock_id_of ${code}SH)
index=$(stock_id_of 1A0001SH)

extend="[p['extend'] for p in d['panes'] if 'extend' in p][0]"
panel="$extend.get('panel', {})"
kline_frame="d['view'] == 2 and d['page']['kind'] == 2 and any('extend' in p for p in d['panes'])"

open_kline_page() {
  choose_stock "$code" "$id"
  xdotool key F5
  wait_probe "$kline_frame" 60 "the K-line page with the extension frame"
}

# Clicks the middle of a screen rectangle [left, top, right, bottom] given as Python text;
# further arguments go to xdotool's click (--repeat 2 for a double click).
click_rect() {
  local x y
  x=$(python3 -c "r = $1; print((r[0] + r[2]) // 2)")
  y=$(python3 -c "r = $1; print((r[1] + r[3]) // 2)")
  xdotool mousemove "$x" "$y" click "${@:2}" 1
}

press_button() {
  click_rect "$(probe_value "[b['rect'] for b in $extend['buttons'] if b['id'] == $1][0]")"
}

# Shows the panel of a button and waits until it shows rows of its kind.
show_panel() {
  local button=$1 kind=$2
  press_button "$button"
  wait_probe "$extend['panel_id'] == $button and $panel.get('kind') == '$kind' and len($panel.get('rows', [])) > 0 \
              and [b['checked'] for b in $extend['buttons'] if b['id'] == $button] == [True]" 30 "the $kind panel"
  wait_painted "$panel.get('screen')" "the $kind panel"
}

start_display
start_program
open_kline_page
# A fresh setting record: the diagnosis panel in an open area, with the server's figures.
wait_probe "not $extend['collapsed'] and $extend['panel_id'] == 1024 and $panel.get('has_record') \
            and $panel['record_stock'] == $id and len($panel['bars']) == 5 and max($panel['bars']) > 0" 30 \
  "the diagnosis of $code"
wait_painted "$panel.get('screen')" "the diagnosis panel"
shoot diagnosis

# An index has no diagnosis: its board says so in one line where the score stands. The
# stock chosen again brings its diagnosis back.
xdotool key F3
wait_probe "d['view'] == 2 and d['stock']['id'] == $index" 60 "the Shanghai composite"
xdotool key F5
wait_probe "$kline_frame and d['stock']['id'] == $index and not $panel.get('has_record') \
            and $panel.get('note') == '指数没有个股诊断，请选择一只股票'" 60 "the index's diagnosis board with its line"
wait_painted "$panel['note_screen']" "the line of the index's diagnosis board" 30 0.01 2
shoot diagnosis_index
choose_stock "$code" "$id"
wait_probe "$kline_frame and $panel.get('has_record') and $panel['record_stock'] == $id" 60 "the diagnosis of $code again"

show_panel 1027 yjdq
shoot earnings

show_panel 1025 ggyb
click_rect "$(probe_value "$panel['row_rects'][0]")" --repeat 2 --delay 80
wait_probe "$panel.get('text_visible') and $panel['text_caption'] == $panel['rows'][0] \
            and not $panel['text'].startswith('正在加载')" 30 "the text of the first report"
wait_painted "[p['screen'] for p in d['popups'] if p['title'] == $panel['text_caption']][0]" "the report's text window"
shoot report_text
xdotool key Escape
wait_closed "not $panel.get('text_visible')" "the report's text window closed"
shoot reports

show_panel 1026 sdfx
shoot attention

show_panel 1027 yjdq
press_button 1028
wait_probe "$extend['collapsed'] and [b['caption'] for b in $extend['buttons'] if b['id'] == 1028] == ['展开']" 30 \
  "the panel area collapsed"
shoot collapsed
stop_program

# The setting record ends with the two panel-area flags (intraday, other modes), the gap
# mode and the default panel of each chart mode (none, K-line, intraday).
python3 - "$home/Data/SystemSetting.Dat" <<'EOF' || fail "the setting file does not hold the choice"
import struct, sys
data = open(sys.argv[1], "rb").read()
fst, kline = data[-18], data[-17]
panels = struct.unpack("<3i", data[-12:])
print(f"setting file: intraday area {fst}, K-line area {kline}, panels {panels}")
sys.exit(0 if (fst, kline) == (1, 0) and panels[1] == 1027 else 1)
EOF

start_program
open_kline_page
wait_probe "$extend['collapsed'] and $extend['panel_id'] == 1027 \
            and [b['checked'] for b in $extend['buttons'] if b['id'] == 1027] == [True]" 30 \
  "the collapsed frame on 业绩大全 after the restart"
shoot restarted
press_button 1028
wait_probe "not $extend['collapsed'] and $panel.get('kind') == 'yjdq' and $panel['visible'] \
            and len($panel['rows']) > 0" 30 "the earnings table opened again"
wait_painted "$panel.get('screen')" "the earnings table after the restart"
shoot expanded
stop_program
echo "screenshots: $renders/e2e_extension_panels_*.png"
