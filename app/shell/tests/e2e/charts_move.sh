#!/usr/bin/env bash
# End to end: a stock chosen with the keyboard wizard shows its intraday page, the main
# chart with the minute line and an indicator window under it; F5 shows its K-line page
# with the main chart's overlay and the indicator. The screen shows every one of these
# charts drawn. On both pages the charts move with the simulated market: the last bar's
# price, volume or time changes while the test watches, and so do the main chart's pixels.
# The recent stocks saved at the end hold the stock.
# Usage: charts_move.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" charts_move
. "$(dirname "$0")/session.sh" charts_move
code=600001
id=$(stock_id_of ${code}SH)

# The charts of the current page that show the stock, the main chart first.
charts="[c for p in d['panes'] for c in p.get('charts', []) if c.get('stock') == $id and c.get('visible')]"
main="[c for c in $charts if c['main']]"
indicators="[c for c in $charts if not c['main'] and c.get('formula_lines', 0) > 0]"
# What moves with the market: the main chart's last bar.
moving="[[c['filled'], c.get('last_time'), c.get('last_close'), c.get('last_total_volume'), c.get('last_volume')] for c in $main]"

# The screen digests of the charts, the main chart first.
screens="[c.get('screen') for c in $main + $indicators]"

# Waits until the main chart's last bar differs from what it was, and the pixels of its plot
# too (not only its title row of figures).
watch_it_move() {
  query
  local before
  before=$(probe_value "$moving")
  wait_screen_moves "$main[0]['plot']" "the $1 main chart's plot" 60
  wait_probe "$moving != $before" 60 "the $1 chart to move with the market (it stayed at $before)"
}

start_display
start_program
shoot start
choose_stock "$code" "$id"

# The intraday page of the stock: the minute line and an indicator computed over it.
wait_probe "d['view'] == 2 and d['page']['kind'] == 1 and len($main) == 1 and $main[0]['mode'] == 2 \
            and $main[0]['filled'] > 0 and len($indicators) >= 1" 60 "the intraday charts of $code"
wait_all_painted "$screens" "the intraday charts of $code" 30 0.02 8
wait_plotted "$main + $indicators" "the intraday charts of $code"
shoot intraday
watch_it_move intraday
shoot intraday_moved

# F5: the K-line page of the same stock, with the main chart's overlay and the indicator.
xdotool key F5
wait_probe "d['page']['kind'] == 2 and len($main) == 1 and $main[0]['mode'] == 1 and $main[0]['bars'] > 100 \
            and $main[0]['formula_lines'] > 0 and len($indicators) >= 1" 60 "the K-line charts of $code"
wait_all_painted "$screens" "the K-line charts of $code" 30 0.02 8
wait_plotted "$main + $indicators" "the K-line charts of $code"
shoot kline
watch_it_move K-line
shoot kline_moved

stop_program
python3 - "$id" "$home/Data/RecallStock.Dat" <<'EOF' || fail "the stock is not among the recent stocks"
import sys
with open(sys.argv[2], "rb") as f:
    sys.exit(0 if int(sys.argv[1]).to_bytes(4, "little") in f.read() else 1)
EOF
echo "screenshots: $renders/e2e_charts_move_*.png"
