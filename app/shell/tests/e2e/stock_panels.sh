#!/usr/bin/env bash
# End to end, on a 1024x768 screen, where the texts have the least room: the home page's
# sector list shows a board with an ST stock, the widest of its names fitted to its column.
# 600000 chosen in the keyboard wizard shows its intraday page with the stock's column at
# the right: the quote panel titled with the stock, and under it the tick list, whose ticks
# grow with the simulated market from one state query to a later one. The quote panel shows
# 外盘 and 内盘 at every look, together within 总手. Clicks on the column's tabs show the
# volume by price, the finance figures, the boards and the ex-rights events of the stock; F5
# shows the K-line page with the same column. With the toolbar's 主力监控 pinned beside the
# page, the main chart's command bar keeps its buttons apart with 切换周期 shown, its title
# row every average and its information row every price of the bar. The screen shows each
# panel drawn below its title (the quote panel's book and figures, the lists' rows under
# their headers), the tick list's rows changing as it grows.
# Usage: stock_panels.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
export VANTORA_E2E_SCREEN=${VANTORA_E2E_SCREEN:-1024x768}
. "$(dirname "$0")/program_folder.sh" stock_panels
. "$(dirname "$0")/session.sh" stock_panels
code=600000
id=$(stock_id_of ${code}SH)

# The side panel of a kind on the current page (an empty object when there is none).
panel() { echo "([p.get('stock_panel', {}) for p in d['panes'] if p['kind'] == '$1'] + [{}])[0]"; }
pane() { echo "[p for p in d['panes'] if p['kind'] == '$1'][0]"; }
quote=$(panel 实时动态行情)
ticks=$(panel 盘口成交列表窗)

# Clicks the tab of a pane of the column and waits until its panel shows rows.
show_tab() {
  local kind=$1 step=$2
  click "$(pane "$kind")['tab']"
  wait_probe "$(panel "$kind").get('visible') and $(panel "$kind").get('rows', 0) > 0" 30 "the rows of $kind"
  wait_painted "$(panel "$kind").get('rows_screen')" "the rows of $kind" 30 0.02 3
  shoot "$step"
}

start_display
start_program

# The home page's sector list shows the industry with an ST stock ("ST" and four characters:
# the widest name of the market), double-clicked in the sector monitor.
industries="d['home_page']['sector_monitor'][0]"
sector="d['home_page']['sector_stocks']"
wait_probe "len($industries['rows']) >= 2 and $sector['count'] > 0" 60 "the home page's sectors"
found=""
has_st="any(r.get('name', '').startswith('ST') for r in $sector['rows'])"
st_row="[r for r in $industries['rows'] if any(m.startswith('ST') for m in r['members'])]"
for _ in $(seq 1 20); do
  query
  [ "$(probe_value "$has_st")" = True ] && { found=1; break; }
  if [ "$(probe_value "len($st_row)")" = 0 ]; then
    # Not among the rows in view: the wheel brings the next ones.
    read -r x y <<<"$(centre "$industries['rows'][0]['rect']")"
    xdotool mousemove "$x" "$y" click 5
    sleep 0.5
    continue
  fi
  # The industries re-rank with each round of the market: the double click follows the look
  # at once, and one that hit another board is made again.
  read -r x y <<<"$(centre "$st_row[0]['rect']")"
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
  sleep 0.5
done
[ -n "$found" ] || fail "no board with an ST stock among the home page's industries"
wait_painted "$sector['screen']" "the sector list with an ST stock" 30 0.01 3
shoot home_sector

choose_stock "$code" "$id"
wait_probe "d['view'] == 2 and d['page']['kind'] == 1 and $quote.get('stock') == $id \
            and $quote['title'].startswith('$code') and $ticks.get('visible') and $ticks.get('rows', 0) > 0" 60 \
  "the intraday page with the column of $code"
wait_painted "$quote.get('figures_screen')" "the quote panel's book and figures" 30 0.03 5
wait_painted "$ticks.get('rows_screen')" "the tick list's rows" 30 0.02 3
shoot intraday

# 外盘 and 内盘 come with the order book the panel asks for on each round, and the quotes
# between two books keep them: every look finds both. Together they count the day's trades
# up to the book's minute, so they do not exceed the day's volume the panel shows beside
# them (a book of another day would; one a round ahead of the quotes may for a moment).
figures="d['stock'].get('quote', {})"
wait_probe "$figures.get('outer', 0) > 0 and $figures.get('inner', 0) > 0 \
  and $figures['outer'] + $figures['inner'] <= $figures['volume']" 60 "外盘 and 内盘 of $code within 总手"
for look in 1 2 3 4 5 6 7 8; do
  query
  [ "$(probe_value "$figures['outer'] > 0 and $figures['inner'] > 0")" = True ] ||
    fail "外盘 and 内盘 at look $look: $(probe_value "$figures")"
  sleep 0.5
done
shoot outer_inner

# The tick list grows with the market: two queries some rounds apart.
query
before=$(probe_value "$ticks['rows']")
wait_screen_moves "$ticks['rows_screen']" "the tick list's rows" 60
wait_probe "$ticks['rows'] > $before" 60 "more ticks than $before"
shoot more_ticks

show_tab 分价列表窗 prices
show_tab 财务数据窗 finance
show_tab 归属板块 boards
show_tab 权息数据窗 ex_rights

xdotool key F5
wait_probe "d['page']['kind'] == 2 and $quote.get('stock') == $id and $quote.get('visible')" 60 \
  "the K-line page with the column of $code"
wait_painted "$quote.get('figures_screen')" "the quote panel's book and figures on the K-line page" 30 0.03 5
shoot kline

# 主力监控 pinned beside the page leaves the main chart 437 pixels here: the command bar's
# buttons lie apart inside it with 切换周期 among them, the title row shows the four
# averages and the information row the date and the six prices, each whole.
main="[c for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible')][0]"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 370][0]"
wait_probe "d['panel']['state'] == 'pinned' and d['page']['kind'] == 2 and $main['rect'][2] - $main['rect'][0] < 500 \
  and len($main.get('title_texts', [])) == 5 and len($main.get('info_texts', [])) == 7" 30 \
  "the K-line page beside the pinned panel with its rows whole"
bar="[b for b in $main['command_bar'] if b['visible']]"
[ "$(probe_value "[b['caption'].strip() for b in $bar if b['id'] == 1067] == ['切换周期'] and all( \
  a['rect'][2] <= b['rect'][0] or b['rect'][2] <= a['rect'][0] for a in $bar for b in $bar if a is not b) \
  and all($main['rect'][0] <= b['rect'][0] and b['rect'][2] <= $main['rect'][2] for b in $bar)")" = True ] ||
  fail "the command bar beside the pinned panel: $(probe_value "[[b['caption'], b['rect']] for b in $bar]")"
[ "$(probe_value "[t.split(':')[0] for t in $main['title_texts'][1:]] == ['MA1', 'MA2', 'MA3', 'MA4']")" = True ] ||
  fail "the title row beside the pinned panel: $(probe_value "$main['title_texts']")"
wait_plotted "[$main]" "the main chart beside the pinned panel"
shoot kline_pinned
stop_program
echo "screenshots: $renders/e2e_stock_panels_*.png"
