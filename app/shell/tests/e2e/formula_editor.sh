#!/usr/bin/env bash
# End to end: on a stock's K-line page, a right click on an indicator window and 编辑指标公式
# open the formula editor on the indicator it runs; a line typed at the end of its source
# and 确认 store the formula, and the window draws the new output line. After quitting with
# the frame's close button and Yes, the formula table FormulaLib.dat holds the new line;
# started again, the stock's K-line page draws the new line in the same window, and the
# formula manager shows the formula in its directory, whose 编辑公式 opens it with the line.
# The screen shows the indicator window drawn before and after, the editor and the manager.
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

start_display
start_program
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['view'] == 2 and d['page']['kind'] == 2 and len($indicator) >= 1" 60 "the K-line page of $code"
chart=$(probe_value "$indicator[0]")
name=$(probe_value "$chart['formula_name']")
lines=$(probe_value "$chart['formula_lines']")
# The screen digest of the indicator window in that pane.
indicator_screen="[c['screen'] for c in $indicator if c['pane'] == $chart['pane']][0]"
wait_painted "$indicator_screen" "the indicator window $name" 30 0.02 5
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
wait_painted "$editor[0]['screen']" "the formula editor"

# The source box: a click, then to the end of the last line, a new line and the text.
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 99][0]")")"
xdotool mousemove "$x" "$y" click 1
wait_probe "d['active_window'].get('focus_id') == 99" 30 "the keys in the source box"
xdotool key ctrl+a Right Return
xdotool type --delay 60 "$added_line"
wait_probe "'$added_line' in [c['text'] for c in $editor[0]['controls'] if c['id'] == 99][0]" 30 "the new line in the source box"
shoot typed
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 240][0]")")"
xdotool mousemove "$x" "$y" click 1
wait_closed "len($editor) == 0 and not d['modal'] and any(c['pane'] == $chart['pane'] and c['formula_name'] == '$name' \
            and c['formula_lines'] == $lines + 1 for c in $indicator)" "$name with $((lines + 1)) output lines"
wait_painted "$indicator_screen" "the indicator window with the new line" 30 0.02 5
shoot stored
close_and_confirm

# The formula table holds the new line (records keep their texts in UTF-16LE).
python3 - "$home/Data/FormulaLib.dat" "$added_line" <<'PY' || fail "FormulaLib.dat lacks the new line"
import sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if sys.argv[2].encode('utf-16-le') in data else 1)
PY

# Started again: the K-line page draws the indicator with the new line in the same window.
start_program
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['view'] == 2 and d['page']['kind'] == 2 and any(c['pane'] == $chart['pane'] \
            and c['formula_name'] == '$name' and c['formula_lines'] == $lines + 1 for c in $indicator)" 60 \
  "$name with $((lines + 1)) output lines after the restart"
wait_painted "$indicator_screen" "the indicator window after the restart" 30 0.02 5
shoot restarted_kline
# The formula manager (Ctrl+F) shows the formula in its directory, and 编辑公式 opens it with
# the line written before.
xdotool key ctrl+f
manager="d['formula_manager']"
directory=$(probe_value "$chart['formula_directory']")
formula=$(probe_value "$chart['formula']")
wait_probe "$manager['open'] and any(i['id'] == $directory for i in $manager['items'])" 30 "the formula manager"
wait_painted "$manager['screen']" "the formula manager"
click "[i['rect'] for i in $manager['items'] if i['id'] == $directory][0]"
wait_probe "any(i['selected'] for i in $manager['items'] if i['id'] == $directory)" 30 "the formula's directory selected"
xdotool key Right
wait_probe "any(i['id'] == $formula for i in $manager['items'])" 30 "$name in the manager"
click "[i['rect'] for i in $manager['items'] if i['id'] == $formula][0]"
wait_probe "any(i['selected'] for i in $manager['items'] if i['id'] == $formula) \
            and any(b['enabled'] for b in $manager['buttons'] if b['text'] == '编辑公式')" 30 "$name selected"
shoot restarted_manager
click "[b['rect'] for b in $manager['buttons'] if b['text'] == '编辑公式'][0]"
wait_probe "len($editor) == 1 and [c['text'] for c in $editor[0]['controls'] if c['id'] == 259] == ['$name'] \
            and any('$added_line' in c['text'] for c in $editor[0]['controls'] if c['id'] == 99)" 30 \
  "the editor on $name with the new line"
wait_painted "$editor[0]['screen']" "the formula editor after the restart"
shoot restarted_editor
stop_program
echo "screenshots: $renders/e2e_formula_editor_*.png"
