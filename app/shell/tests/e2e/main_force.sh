#!/usr/bin/env bash
# End to end: the main-force and research-report pages of a fresh start, opened for a stock
# with real input. The toolbar's "主力控盘" shows the main-force page, which asks the
# simulated account server for the stock's record: the gauge's needle settles inside the
# band of its control level and both charts are drawn on the screen. A click on the "个股研报"
# tab shows the research page, which asks for the stock's reports: four rating verdicts, the
# rating table and the forecast tables, the forecast chart drawn. With an index chosen, neither page asks the server anything: the
# server's list of requests shows none for it.
# Usage: main_force.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" main_force
. "$(dirname "$0")/session.sh" main_force
code=600000
id=$(stock_id_of ${code}SH)
index=1A0001

main_force="[p['main_force'] for p in d['panes'] if 'main_force' in p]"
research="[p['research'] for p in d['panes'] if 'research' in p]"
asked() { echo "[r for r in d['account_requests'] if r[0] == $1]"; }

# Clicks the centre of the tab of the page with the name given.
click_tab() { click "[p['tab'] for p in d['pages'] if p['name'].strip() == '$1'][0]"; }

start_display
start_program
choose_stock "$code" "$id"

# 1. "主力控盘" on the toolbar: the main-force page, one request for the stock, and the needle
# settled in a band once the record is in.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 1260 and b['caption'] == '主力控盘']")" = "[True]" ] ||
  fail "no toolbar button 主力控盘"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 1260][0]"
wait_probe "d['page']['name'].strip() == '主力控盘' and d['page'].get('visible') and len($main_force) == 1" 60 \
  "the main-force page"
wait_probe "$(asked 38) == [[38, '$code']]" 30 "the request for the main-force record"
meter="$main_force[0]['meter']"
wait_probe "$meter['visible'] and not $meter['animating'] and $meter['value'] == $meter['target'] \
  and $meter['value'] > 0 and $meter['band'].strip() != '' and $main_force[0]['cost_chart'] \
  and $main_force[0]['participation_chart']" 60 "the needle settled in a band"
wait_painted "$main_force[0]['cost_screen']" "the main-force page's cost chart" 30 0.02 5
wait_painted "$main_force[0]['participation_screen']" "the main-force page's participation chart" 30 0.02 5
title=$(probe_value "$meter['title']")
[ "${title%主力控盘度}" != "$title" ] || fail "the gauge's title reads $title"
shoot main_force

# 2. The "个股研报" tab: the research page, one request, the verdicts and the tables.
click_tab 个股研报
wait_probe "d['page']['name'].strip() == '个股研报' and d['page'].get('visible') and len($research) == 1" 60 \
  "the research page"
wait_probe "$(asked 39) == [[39, '$code']]" 30 "the request for the research record"
wait_probe "len($research[0]['rating_rows']) == 4 and all(v != 5 for v in $research[0]['verdicts']) \
  and $research[0]['forecast_chart'] and $research[0].get('detail_rows', 0) > 0" 60 \
  "four verdicts, the rating table and the forecasts"
wait_painted "$research[0]['forecast_screen']" "the research page's forecast chart" 30 0.02 5
shoot research

# 3. An index: choosing it and showing both pages asks the server nothing more.
choose_stock "$index" "$(stock_id_of ${index}SH)"
query
click_tab 主力控盘
wait_probe "d['page']['name'].strip() == '主力控盘' and len($main_force) == 1 \
  and not $main_force[0]['meter']['animating'] and $main_force[0]['meter']['value'] == 0" 60 \
  "the main-force page of the index, the needle at 0"
click_tab 个股研报
wait_probe "d['page']['name'].strip() == '个股研报' and len($research) == 1 \
  and $research[0]['rating_rows'] == []" 60 "the research page of the index, empty"
shoot index
[ "$(probe_value "[r for r in d['account_requests'] if r[0] in (38, 39)]")" = "[[38, '$code'], [39, '$code']]" ] ||
  fail "the server was asked for the index: $(probe_value "d['account_requests']")"

stop_program
echo "screenshots: $renders/e2e_main_force_*.png"
