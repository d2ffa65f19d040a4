#!/usr/bin/env bash
# End to end: on a stock's K-line page, Alt+3 (the command bar's "3图组合") adds an indicator
# window under the main chart, drawn with an indicator no other window shows; the name of an
# indicator typed into the keyboard wizard and Enter put that indicator into the new window.
# After quitting and starting again, the stock's K-line page shows the same indicator windows.
# The screen shows each indicator window drawn, the added one as it comes and after its
# indicator changed, and the wizard as it lists the indicator.
# Usage: add_indicator.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" add_indicator
. "$(dirname "$0")/session.sh" add_indicator
code=600001
id=$(stock_id_of ${code}SH)

# The indicator windows of the page, drawn for the stock: [pane, indicator].
indicators="sorted([c['pane'], c['formula_name']] for p in d['panes'] for c in p.get('charts', []) \
             if not c['main'] and c.get('visible') and c.get('stock') == $id and c.get('formula_lines', 0) > 0 \
             and c.get('formula_periods', 0) > 100)"
kline_page="d['view'] == 2 and d['page']['kind'] == 2"
# The screen digests of the indicator windows drawing the stock.
drawn="[c.get('screen') for p in d['panes'] for c in p.get('charts', []) \
        if not c['main'] and c.get('visible') and c.get('stock') == $id and c.get('formula_lines', 0) > 0]"

open_kline_page() {
  choose_stock "$code" "$id"
  xdotool key F5
  wait_probe "$kline_page and len($indicators) >= 1" 60 "the K-line page of $code"
  wait_all_painted "$drawn" "the indicator windows of $code" 30 0.02 5
}

start_display
start_program
open_kline_page
query
[ "$(probe_value "len($indicators)")" = 1 ] || fail "one indicator window expected, saw $(probe_value "$indicators")"
first=$(probe_value "$indicators[0][1]")
shoot kline

xdotool key alt+3
wait_probe "len($indicators) == 2" 30 "a second indicator window"
wait_probe "len($drawn) == 2" 30 "both indicator windows on the screen"
wait_all_painted "$drawn" "the indicator windows with the added one" 30 0.02 5
added=$(probe_value "[i for i in $indicators if i[1] != '$first'][0]")
shoot added

# The wizard lists the indicator by its name on a K-line page; Enter shows it in the new
# window, the one with the indicator focus.
other=RSI
[ "$(probe_value "$added[1]")" != "$other" ] || other=KDJ
type_into_wizard "$other"
wait_painted "windows('CStock_KeyInput_Wnd')[0]['screen']" "the keyboard wizard listing $other"
shoot wizard
xdotool key Return
wait_probe "not d['wizard'] and [$added[0], '$other'] in $indicators" 30 "$other in pane $(probe_value "$added[0]")"
wait_all_painted "$drawn" "the indicator windows with $other" 30 0.02 5
query
before=$(probe_value "$indicators")
shoot changed
stop_program

start_program
open_kline_page
wait_probe "$indicators == $before" 30 "the indicator windows $before after the restart"
shoot restarted
stop_program
echo "screenshots: $renders/e2e_add_indicator_*.png"
