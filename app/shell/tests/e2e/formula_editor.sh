#!/usr/bin/env bash
# End to end: on a stock's K-line page, a right click on an indicator window and 编辑指标公式
# open the formula editor on the indicator it runs; a line typed at the end of its source
# and 确认 store the formula, and the window draws the new output line. After quitting, the
# formula table FormulaLib.dat holds the new line.
# Usage: formula_editor.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" formula_editor
. "$(dirname "$0")/session.sh" formula_editor
code=600001
id=$(stock_id_of ${code}SH)
added_line='E2E: MA(CLOSE(),3);'

# The indicator windows drawn for the stock's history: pane, formula, output lines and place.
indicator="[c for p in d['panes'] for c in p.get('charts', []) if not c['main'] and c.get('visible') \
            and c.get('stock') == $id and c.get('formula_lines', 0) > 0 and c.get('formula_periods', 0) > 100]"
editor="[p for p in d['popups'] if p['title'] == '公式编辑器']"
menu="[p for p in d['popups'] if 'menu' in p]"

# The centre of a screen rectangle [left, top, right, bottom], as "x y".
centre() { python3 -c "r = $1; print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)"; }

start_display
start_program
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['view'] == 2 and d['page']['kind'] == 2 and len($indicator) >= 1" 60 "the K-line page of $code"
chart=$(probe_value "$indicator[0]")
name=$(probe_value "$chart['formula_name']")
lines=$(probe_value "$chart['formula_lines']")
shoot kline

# A right click on the indicator window, then its menu's 编辑指标公式.
read -r x y <<<"$(centre "$(probe_value "$chart['rect']")")"
xdotool mousemove "$x" "$y" click 3
wait_probe "len($menu) == 1 and any(e['text'] == '编辑指标公式' for e in $menu[0]['menu'])" 30 "the chart's menu"
shoot menu
entry=$(probe_value "[e['rect'] for e in $menu[0]['menu'] if e['text'] == '编辑指标公式'][0]")
read -r x y <<<"$(centre "$entry")"
xdotool mousemove "$x" "$y" click 1
wait_probe "len($editor) == 1 and d['modal']" 30 "the formula editor"
[ "$(probe_value "[c['text'] for c in $editor[0]['controls'] if c['id'] == 259][0]")" = "$name" ] ||
  fail "the editor opened on another formula than $name"

# The source box: a click, then to the end of the last line, a new line and the text.
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 99][0]")")"
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool key ctrl+a Right Return
xdotool type --delay 60 "$added_line"
sleep 0.5
shoot typed
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 240][0]")")"
xdotool mousemove "$x" "$y" click 1
wait_probe "len($editor) == 0 and not d['modal'] and any(c['pane'] == $chart['pane'] and c['formula_name'] == '$name' \
            and c['formula_lines'] == $lines + 1 for c in $indicator)" 30 "$name with $((lines + 1)) output lines"
shoot stored
stop_program

# The formula table holds the new line (records keep their texts in UTF-16LE).
python3 - "$home/Data/FormulaLib.dat" "$added_line" <<'PY' || fail "FormulaLib.dat lacks the new line"
import sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if sys.argv[2].encode('utf-16-le') in data else 1)
PY
echo "screenshots: $renders/e2e_formula_editor_*.png"
