#!/usr/bin/env bash
# End to end: two stocks chosen in the keyboard wizard, the second one's K-line page laid
# out anew with Alt+4 (four charts in the column); then the frame's close button and Yes on
# the question quit the program, which saves its stores. Started again, the program
# knows the same recent stocks, and the K-line page of the stock shows the same layout and
# indicator windows as before, all of its charts drawn on the screen. At the first start the
# extended-data client logs in to the simulated server.
# Usage: quit_restart.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" quit_restart
. "$(dirname "$0")/session.sh" quit_restart
first=600001
second=600003
first_id=$(stock_id_of ${first}SH)
second_id=$(stock_id_of ${second}SH)

indicators="sorted([c['pane'], c['formula_name']] for p in d['panes'] for c in p.get('charts', []) \
             if not c['main'] and c.get('visible') and c.get('stock') == $second_id and c.get('formula_lines', 0) > 0)"
column="[p.get('column_layout') for p in d['panes'] if 'column_layout' in p]"
charts="[c.get('screen') for p in d['panes'] for c in p.get('charts', []) if c.get('visible') and c.get('stock') == $second_id]"

start_display
start_program
# The fresh program folder names the simulated extended-data server: the start-up runs it
# on a loopback port and the client logs in, as the state query and the log say.
wait_probe 'd["counters"].get("plusfeed_logged_in") == 1' 60 "the extended-data login"
grep -q '^address = sim$' "$home/ExtendedServer.txt" || fail "no simulated server in the settings"
python3 - "$home/AppLog.txt" <<'EOF' || fail "the log does not say the extended-data client logged in"
import sys
log = open(sys.argv[1], 'rb').read().decode('utf-16')
sys.exit(0 if '本机模拟服务器' in log and '已登录扩展数据服务器' in log else 1)
EOF
choose_stock "$first" "$first_id"
choose_stock "$second" "$second_id"
xdotool key F5
wait_probe "d['page']['kind'] == 2 and len($indicators) >= 1" 60 "the K-line page of $second"
xdotool key alt+4
wait_probe "len($indicators) == 3" 30 "four charts in the column"
wait_all_painted "$charts" "the four charts of $second" 30 0.02 5
query
recent=$(probe_value "d['recent']")
layout=$(probe_value "$column")
shown=$(probe_value "$indicators")
page=$(probe_value "d['page']['id']")
python3 -c "import sys; r = $recent; sys.exit(0 if r[:2] == [$second_id, $first_id] else 1)" ||
  fail "the recent stocks are $recent"
shoot before_quit

close_and_confirm question
python3 - "$home/Data/RecallStock.Dat" "$first_id" "$second_id" <<'EOF' || fail "the recent stocks were not saved"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if all(int(i).to_bytes(4, "little") in data for i in sys.argv[2:]) else 1)
EOF

start_program
query
[ "$(probe_value "d['recent'] == $recent")" = True ] ||
  fail "the recent stocks after the restart are $(probe_value "d['recent']"), before $recent"
shoot restarted
choose_stock "$second" "$second_id"
xdotool key F5
wait_probe "d['page']['id'] == $page and $indicators == $shown and $column == $layout" 60 \
  "the K-line page with the indicator windows $shown as laid out before"
wait_all_painted "$charts" "the charts of $second after the restart" 30 0.02 5
shoot restarted_kline
stop_program
echo "screenshots: $renders/e2e_quit_restart_*.png"
