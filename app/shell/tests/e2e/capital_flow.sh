#!/usr/bin/env bash
# End to end: with 600000 chosen in the keyboard wizard, the toolbar's "资金流向" shows the
# money-flow page of the fresh template, whose pie fills with the stock's five-day net flows
# from the terminal's simulated account server, the largest slice pulled out and "5日资金流向"
# checked. A click on "10日资金流向" refills it with the ten-day sums and checks that button
# alone; dragging the tilt slider to its left end flattens the pie. The screen shows the
# pie drawn, and its pixels change with the ten-day sums and with the tilt.
# Usage: capital_flow.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" capital_flow
. "$(dirname "$0")/session.sh" capital_flow
code=600000
id=$(stock_id_of ${code}SH)

zjlx="[p['zjlx'] for p in d['panes'] if 'zjlx' in p][0]"
has_pie="any('zjlx' in p for p in d['panes'])"
# The pie shows slices, exactly one of them pulled out, and it is the largest.
filled="len($zjlx['slices']) > 0 and [s['selected'] for s in $zjlx['slices']].count(True) == 1 \
  and max($zjlx['slices'], key=lambda s: s['value'])['selected']"

start_display
start_program
choose_stock "$code" "$id"

# 1. "资金流向" on the toolbar: the page after the basic-data page, with the pie of 600000.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 1261 and b['caption'] == '资金流向']")" = "[True]" ] ||
  fail "no toolbar button 资金流向"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 1261][0]"
wait_probe "d['page']['name'].strip() == '资金流向' and d['page']['active'] and $has_pie" 60 "the money-flow page"
wait_probe "$filled and $zjlx['title'].endswith('5日资金流向') \
  and [r['checked'] for r in $zjlx['radios']] == [True, False, False]" 60 "the five-day pie of $code"
five=$(probe_value "$zjlx['slices']")
wait_painted "$zjlx['screen']" "the five-day pie" 30 0.05 8
five_shown=$(probe_value "$zjlx['screen']['hash']")
shoot five_days

# 2. "10日资金流向": the ten-day sums, and that button checked alone.
click "$zjlx['radios'][1]['rect']"
wait_probe "$zjlx['period'] == 1 and $zjlx['title'].endswith('10日资金流向') and $filled \
  and [r['checked'] for r in $zjlx['radios']] == [False, True, False] and $zjlx['slices'] != $five" 30 \
  "the ten-day pie"
wait_probe "$zjlx['screen']['hash'] != '$five_shown'" 30 "the ten-day pie drawn"
wait_painted "$zjlx['screen']" "the ten-day pie" 30 0.05 8
ten_shown=$(probe_value "$zjlx['screen']['hash']")
shoot ten_days

# 3. The tilt slider's thumb dragged to the slider's left end: no tilt, a flat round pie.
[ "$(probe_value "$zjlx['tilt'] == 30")" = True ] || fail "the pie does not start tilted by 30"
read -r x y <<<"$(centre "$zjlx['tilt_slider']['thumb']")"
left=$(python3 -c "print($(probe_value "$zjlx['tilt_slider']['rect']")[0] - 20)")
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove "$(python3 -c "print($x - ($x - $left) * $step // 5)")" "$y"
  sleep 0.1
done
xdotool mouseup 1
wait_probe "$zjlx['tilt'] == 0 and $zjlx['tilt_slider']['pos'] == 0" 30 "the flat pie"
wait_probe "$zjlx['screen']['hash'] != '$ten_shown'" 30 "the flat pie drawn"
wait_painted "$zjlx['screen']" "the flat pie" 30 0.05 8
shoot flat

stop_program
echo "screenshots: $renders/e2e_capital_flow_*.png"
