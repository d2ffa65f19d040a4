#!/usr/bin/env bash
# End to end: the small pop-up windows of the frame, opened with keys and clicks. F1 shows
# the chosen stock's tick list titled with its name and code, F2 its volume-by-price list in
# place of it; F9 shows the nine top-six rankings, each with stocks; "人气排名" on the toolbar
# shows the account server's four popularity lists with ranks from 1. Escape closes each of
# them and gives the keys back to the page behind, which stays where it was. "智能选股" shows
# the empty stock-picking results with the line that says where results come from, and
# "明细" over the Shanghai list shows the tick list of the row highlighted there.
# The screen shows each of these windows drawn.
# Usage: small_windows.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" small_windows
. "$(dirname "$0")/session.sh" small_windows
code=600000
id=$(stock_id_of ${code}SH)

ticks="d['tick_detail']"
prices="d['price_detail']"
zhpm="d['zhpm']"
popularity="d['popularity']"

start_display
start_program
choose_stock "$code" "$id"

# 1. F1: the tick list of the chosen stock, titled "name(code)  分时成交明细".
xdotool key F1
wait_probe "$ticks['visible'] and $ticks['list_visible'] and $ticks['title'].endswith('(${code}SH)  分时成交明细') \
  and len($ticks['title']) > len('(${code}SH)  分时成交明细')" 30 "the tick list"
wait_painted "$ticks['list_screen']" "the tick list" 30 0.02 5
shoot ticks

# 2. F2, pressed over the tick list: the volume-by-price list in its place; the tick list
# is only hidden.
xdotool key F2
wait_probe "$prices['visible'] and $prices['list_visible'] and $prices['title'].endswith('(${code}SH)  分价成交明细') \
  and $ticks['open'] and not $ticks['visible']" 30 "the volume-by-price list"
wait_painted "$prices['list_screen']" "the volume-by-price list" 30 0.02 5
shoot prices

# Escape hides it and gives the keyboard back to the page, which stays where it was (the
# Escape is the list's, not the page's going back).
page="[d['view'], d['page']['id']]"
query
before=$(probe_value "$page")
xdotool key Escape
wait_closed "not $prices['visible'] and $prices['open'] and $page == $before" \
  "the volume-by-price list to close on Escape"

# 3. F9: the nine rankings, six rows each, all with stocks once the quotes are in.
xdotool key F9
wait_probe "$zhpm['visible'] and len($zhpm['lists']) == 9 \
  and all(len(l['rows']) == 6 and l['rows'][0]['id'] > 0 for l in $zhpm['lists']) \
  and not $prices['visible']" 60 "the nine rankings"
wait_painted "$zhpm['screen']" "the nine rankings" 30 0.03 8
shoot rankings

# Escape closes them too and leaves the page as it was; the keys are the page's again: F12
# opens the quote list. F9 over that list shows the rankings again.
xdotool key Escape
wait_closed "not $zhpm['visible'] and $page == $before" "the rankings to close on Escape"
xdotool key F12
wait_probe "d['view'] == 1 and d['active'] == 'frame'" 30 "the quote list on F12 after the rankings closed"
xdotool key F9
wait_probe "$zhpm['visible'] and all(l['rows'][0]['id'] > 0 for l in $zhpm['lists'])" 60 "the rankings again"

# 4. "人气排名" on the toolbar: four lists from the account server, ranked from 1.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 374 and b['caption'] == '人气排名']")" = "[True]" ] ||
  fail "no toolbar button 人气排名"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 374][0]"
wait_probe "$popularity['visible'] and len($popularity['lists']) == 4 \
  and all(l['count'] > 0 and l['rows'][0]['rank'] >= 1 for l in $popularity['lists']) \
  and not $zhpm['visible']" 60 "the popularity lists"
wait_painted "$popularity['screen']" "the popularity lists" 30 0.03 8
shoot popularity
xdotool key Escape
wait_closed "not $popularity['visible']" "the popularity ranking to close on Escape"

# 5. "智能选股" on the toolbar: the stock-picking results, empty in a fresh folder, say in their
# rows where results come from.
results="d['quote_list']"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 402][0]"
wait_probe "d['view'] == 1 and $results['current'] == 7 and $results['rows'] == 0 \
  and $results['no_items'].startswith('还没有选股结果')" 30 "the empty stock-picking results with their line"
wait_painted "$results['no_items_screen']" "the line of the empty results" 30 0.01 2
shoot empty_results

# 6. "明细" over a quote list: the tick list of the row the user highlighted, which becomes the
# chosen stock; the list page stays.
click "[t['rect'] for t in $results['tabs'] if t['caption'] == '上证A股'][0]"
wait_probe "$results['current'] == 0 and len($results['first_rows']) > 2" 30 "the Shanghai A-share list"
click "$results['first_rows'][2]['rect']"
wait_probe "any(r['selected'] for r in $results['first_rows'])" 30 "a highlighted row"
row=$(probe_value "[r['stock'] for r in $results['first_rows'] if r['selected']][0]")
click "[b['rect'] for b in d['toolbar'] if b['id'] == 440][0]"
wait_probe "$ticks['visible'] and d['stock']['id'] == $row and d['view'] == 1" 30 "the highlighted row's tick list"
wait_painted "$ticks['list_screen']" "the highlighted row's tick list" 30 0.02 5
shoot list_ticks
xdotool key Escape
wait_probe "not $ticks['visible'] and d['view'] == 1" 30 "the tick list to close on Escape"
stop_program
echo "screenshots: $renders/e2e_small_windows_*.png"
