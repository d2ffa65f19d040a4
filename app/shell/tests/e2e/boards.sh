#!/usr/bin/env bash
# End to end: the boards page of a fresh start and the comprehensive ranking. The pages'
# " 板块监测 " tab shows the sector monitor over the hot-board stock list, both filled from
# the simulated market. A double-click on an industry of the monitor switches the list to
# that board ("<name>板块明细列表", its members). The menu bar's 板块分类报价, chosen with
# clicks down to 行业 and 银行, shows that board's stocks in the quote list; a click on the
# 代码 header sorts them, a double click on a row opens its chart and Page Down steps to the
# next rows' stocks there. The toolbar's "综合排名" opens the nine rankings, filled, and
# their figures move with the market. The session's close command with a menu open ends
# the program cleanly. The screen shows the monitor, the board list, the quote list and the
# rankings drawn, and the rankings' pixels change with the market.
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
wait_painted "$industries['screen']" "the sector monitor's industries" 30 0.03 5
wait_painted "$hot[0]['screen']" "the hot-board stock list" 30 0.03 5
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
wait_painted "$hot[0]['screen']" "the members of the double-clicked board" 30 0.03 5
shoot board_switched

# 3. The menu bar's 板块分类报价, 行业, 银行, with clicks: the quote list shows that board's
# stocks on its board tab, named for it.
ql="d['quote_list']"
rows="$ql['first_rows']"
menu_entry() { echo "[e['rect'] for p in d['popups'] for e in p.get('menu', []) if e['text'] == '$1']"; }
click "[m['rect'] for m in d['menu'] if m['caption'].startswith('板块分类报价')][0]"
wait_probe "len($(menu_entry 行业)) == 1" 30 "the 板块分类报价 menu"
click "$(menu_entry 行业)[0]"
wait_probe "len($(menu_entry 银行)) == 1" 30 "the boards of 行业"
shoot board_menu
click "$(menu_entry 银行)[0]"
wait_probe "d['view'] == 1 and not d['popup'] and $ql['tabs'][$ql['current']]['caption'] == '银行' \
  and len($ql['board_members']) >= 3 and sorted(r['stock'] for r in $rows) == sorted($ql['board_members'])" 30 \
  "the quote list of the board 银行"
wait_painted "$ql['rows_screen']" "the rows of the board 银行" 30 0.01 5
shoot board_list

# 4. A click on the 代码 header sorts the board's stocks by code.
click "$ql['headers']['1']['rect']"
codes="[r['code'] for r in $rows]"
wait_probe "$ql['sort_column'] == 1 and $codes in (sorted($codes), sorted($codes, reverse=True)) \
  and [r['no'] for r in $rows] == [str(i + 1) for i in range(len($rows))]" 30 "the board's stocks sorted by code"
shoot board_sorted

# 5. A double click on the second row opens that stock's chart; Page Down steps to the
# stocks of the next rows, in the list's order.
order=$(probe_value "[r['stock'] for r in $rows]")
double_click "$rows[1]['rect']"
wait_probe "d['view'] == 2 and d['stock']['id'] == $order[1]" 60 "the chart of the double-clicked stock"
shoot board_chart
xdotool key Next
wait_probe "d['stock']['id'] == $order[2]" 30 "Page Down to the third stock of the board"
xdotool key Next
wait_probe "d['stock']['id'] == $order[3 % len($order)]" 30 "Page Down to the stock after it"
shoot board_stepped

# 6. "综合排名" on the toolbar: nine rankings, each with stocks, and the figures move.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 442 and b['caption'] == '综合排名']")" = "[True]" ] ||
  fail "no toolbar button 综合排名"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 442][0]"
figures="[[r['id'], r['value'], r['price']] for l in $zhpm['lists'] for r in l['rows']]"
wait_probe "$zhpm['visible'] and len($zhpm['lists']) == 9 \
  and all(len(l['rows']) == 6 and l['rows'][0]['id'] > 0 for l in $zhpm['lists'])" 60 "the nine rankings"
wait_painted "$zhpm['screen']" "the nine rankings" 30 0.03 8
shoot rankings
before=$(probe_value "$figures")
wait_screen_moves "$zhpm['screen']" "the nine rankings" 60
wait_probe "$figures != $before" 60 "the rankings to move with the market"
shoot rankings_moved

# 7. The close command of a session while a menu is open: the program saves and ends cleanly.
click "[m['rect'] for m in d['menu'] if m['caption'].startswith('板块分类报价')][0]"
wait_probe "len($(menu_entry 行业)) == 1" 30 "the 板块分类报价 menu again"
stop_program
echo "screenshots: $renders/e2e_boards_*.png"
