#!/usr/bin/env bash
# End to end: the boards page of a fresh start and the comprehensive ranking. The pages'
# " 板块监测 " tab shows the sector monitor over the hot-board stock list, both filled from
# the simulated market. A double-click on an industry of the monitor switches the list to
# that board ("<name>板块明细列表", its members). The toolbar's "综合排名" opens the nine
# rankings, filled, and their figures move with the market.
# Usage: boards.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" boards
. "$(dirname "$0")/session.sh" boards

monitor="[p['boards'] for p in d['panes'] if 'boards' in p]"
industries="$monitor[0]['tabs'][0]"
hot="[p['hot_board'] for p in d['panes'] if 'hot_board' in p]"
zhpm="d['zhpm']"

click_tab() { click "[p['tab'] for p in d['pages'] if p['name'].strip() == '$1'][0]"; }

start_display
start_program
# A stock's pages, whose tabs hold the boards page.
choose_stock 600001 "$(stock_id_of 600001SH)"

# 1. The boards page: the industries ranked, and the list of the first board's members.
click_tab 板块监测
wait_probe "d['page']['name'].strip() == '板块监测' and d['page'].get('visible') and len($monitor) == 1 \
  and len($industries['rows']) >= 2 and len($hot) == 1 and $hot[0]['count'] > 0" 60 "the boards page"
shoot page

# 2. A double-click on the second industry: the list switches to the board double-clicked,
# its members under its own name. The industries re-rank with each round of the market, and
# on a loaded machine a round can come between the look and the click, so the board shown
# is checked against its own name, not against the one looked at; a click that hit the board
# already shown is made again.
switched=""
for _ in 1 2 3; do
  query
  before=$(probe_value "$hot[0]['board']")
  read -r x y <<<"$(centre "$industries['rows'][1]['rect']")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
  shown="$hot[0]['board'] != $before and $hot[0]['count'] > 0 and $hot[0]['selected'] == -1 \
    and $hot[0]['title'] == '<%s>板块明细列表' % [r['name'] for r in $industries['rows'] \
                                                   if r['id'] == $hot[0]['board']][0]"
  deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    query
    [ "$(probe_value "bool($shown)" 2>/dev/null)" = "True" ] && { switched=1; break 2; }
    sleep 0.3
  done
done
[ -n "$switched" ] || fail "the list did not follow the double-clicked industry"
shoot board_switched

# 3. "综合排名" on the toolbar: nine rankings, each with stocks, and the figures move.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 442 and b['caption'] == '综合排名']")" = "[True]" ] ||
  fail "no toolbar button 综合排名"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 442][0]"
figures="[[r['id'], r['value'], r['price']] for l in $zhpm['lists'] for r in l['rows']]"
wait_probe "$zhpm['visible'] and len($zhpm['lists']) == 9 \
  and all(len(l['rows']) == 6 and l['rows'][0]['id'] > 0 for l in $zhpm['lists'])" 60 "the nine rankings"
shoot rankings
before=$(probe_value "$figures")
wait_probe "$figures != $before" 60 "the rankings to move with the market"
shoot rankings_moved
stop_program
echo "screenshots: $renders/e2e_boards_*.png"
