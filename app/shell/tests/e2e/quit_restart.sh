#!/usr/bin/env bash
# End to end: two stocks chosen in the keyboard wizard, the second one's K-line page laid
# out anew with Alt+4 (four charts in the column); then the frame's close button and Yes on
# the question quit the program, which saves its stores. Started again, the program
# knows the same recent stocks, and the K-line page of the stock shows the same layout and
# indicator windows as before, all of its charts drawn on the screen. At the first start the
# extended-data client logs in to the simulated server. The simulated market runs fast in
# the first session, days ahead of its first day; started again it goes on after the quotes
# saved at the quit, as a real market would: the home page's index charts reach past them,
# drawn with their price and average lines, and move, the stock's quote moves on, and its
# 外盘 and 内盘 stay within its 总手.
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
# A few days of the market pass in the first session.
export VANTORA_SIM_RATE=20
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
# The latest quote the quit saved (Today.Dat: a CRC, then records of 280 bytes, the time
# at offset 8, and their count).
saved=$(python3 - "$home/Data/Today.Dat" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()[4:]
count = struct.unpack_from("<i", data, len(data) - 4)[0]
print(max(struct.unpack_from("<q", data, 280 * n + 8)[0] for n in range(count)))
EOF
) || fail "no quotes saved"
python3 - "$home/Data/RecallStock.Dat" "$first_id" "$second_id" <<'EOF' || fail "the recent stocks were not saved"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if all(int(i).to_bytes(4, "little") in data for i in sys.argv[2:]) else 1)
EOF

export VANTORA_SIM_RATE=2
start_program
query
[ "$(probe_value "d['recent'] == $recent")" = True ] ||
  fail "the recent stocks after the restart are $(probe_value "d['recent']"), before $recent"
shoot restarted

# The market goes on after the saved quotes: the home page's index charts reach past them,
# and their pixels move with the next rounds.
home="d['home_page']"
[ "$(probe_value "d['view']")" = 3 ] || click "[b['rect'] for b in d['toolbar'] if b['id'] == 1243][0]"
wait_probe "d['view'] == 3 and len($home['charts']) == 3 and all(c.get('last_time', 0) > $saved for c in $home['charts'])" \
  60 "the index charts past the saved quotes"
wait_all_painted "[c['screen'] for c in $home['charts']]" "the index charts" 30 0.01 3
wait_plotted "$home['charts']" "the index charts' lines and volume bars"
wait_screen_moves "$home['charts'][0]['screen']" "the Shanghai index chart" 60
shoot restarted_home
choose_stock "$second" "$second_id"
# Its quote moves on from the saved one, and the figures of its order book belong to it.
quote="d['stock'].get('quote', {})"
wait_probe "$quote.get('time', 0) > $saved" 60 "a quote of $second after the saved ones"
query
moved=$(probe_value "$quote['time']")
wait_probe "$quote['time'] > $moved and $quote.get('outer', 0) > 0 and $quote.get('inner', 0) > 0 \
  and $quote['outer'] + $quote['inner'] <= $quote['volume']" 60 "the quote of $second moving, 外盘 + 内盘 within 总手"
xdotool key F5
wait_probe "d['page']['id'] == $page and $indicators == $shown and $column == $layout" 60 \
  "the K-line page with the indicator windows $shown as laid out before"
wait_all_painted "$charts" "the charts of $second after the restart" 30 0.02 5
shoot restarted_kline
stop_program
echo "screenshots: $renders/e2e_quit_restart_*.png"
