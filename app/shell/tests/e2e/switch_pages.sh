#!/usr/bin/env bash
# End to end: the pages of the current template switch with real input: a click on a page's
# tab along the left edge shows that page, F5 goes from the intraday page to the K-line page
# and from the K-line page to the intraday page (on the basic-data page the company
# information keeps the keyboard hooks quiet, so a tab leads back from there). After each
# step the page shown, its tab and the charts in it are those of the page asked for, and the
# screen shows the page's main chart (or the company information) drawn. On the watch-list
# page a code typed before any click opens the wizard, and the stock chosen there opens its
# intraday page.
# Usage: switch_pages.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" switch_pages
. "$(dirname "$0")/session.sh" switch_pages
code=600001
id=$(stock_id_of ${code}SH)

# The page of a kind (1 intraday, 2 K-line, 3 basic data) is shown, its tab selected and
# visible, and, for the chart pages, its main chart draws the stock in the page's mode.
shown() {
  local kind=$1 mode=$((3 - $1))
  local condition="d['view'] == 2 and d['page']['kind'] == $kind and d['page'].get('visible') \
    and [p['selected'] for p in d['pages'] if p['id'] == d['page']['id']] == [True]"
  if [ "$kind" -ne 3 ]; then
    condition="$condition and [c['mode'] for p in d['panes'] for c in p.get('charts', []) \
      if c['main'] and c.get('visible') and c.get('stock') == $id] == [$mode]"
  fi
  echo "$condition"
}

# The screen digest of what the page of a kind shows first: its main chart, or on the
# basic-data page the company information.
page_screen() {
  if [ "$1" -eq 3 ]; then
    echo "[p['f10']['screen'] for p in d['panes'] if 'f10' in p][0]"
  else
    echo "[c['screen'] for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') \
      and c.get('stock') == $id][0]"
  fi
}

# A chart page's main chart shows its bars in its plot (the basic-data page has none).
page_plotted() {
  [ "$1" -eq 3 ] && return 0
  wait_plotted "[c for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') \
    and c.get('stock') == $id]" "$2" 30
}

# Clicks the centre of the tab of the page of a kind, as the last answer places it (the
# template's pages come intraday, K-line, basic data).
click_tab() {
  local kind=$1 tab
  tab=$(probe_value "d['pages'][$kind - 1]['tab']")
  local x y
  x=$(python3 -c "r = $tab; print((r[0] + r[2]) // 2)")
  y=$(python3 -c "r = $tab; print((r[1] + r[3]) // 2)")
  xdotool mousemove "$x" "$y" click 1
}

start_display
start_program
choose_stock "$code" "$id"
wait_probe "$(shown 1)" 60 "the intraday page"
wait_painted "$(page_screen 1)" "the intraday chart" 30 0.02 8
page_plotted 1 "the intraday chart"
[ "$(probe_value "len(d['pages'])")" -ge 3 ] || fail "the template has fewer than three pages"
shoot intraday

step=0
for move in tab:2 tab:3 tab:1 F5:2 F5:1 tab:3 tab:2; do
  step=$((step + 1))
  kind=${move#*:}
  case $move in
    tab:*) query; click_tab "$kind" ;;
    F5:*) xdotool key F5 ;;
  esac
  wait_probe "$(shown "$kind")" 30 "page kind $kind after $move"
  wait_painted "$(page_screen "$kind")" "page kind $kind after $move" 30 0.02 8
  page_plotted "$kind" "page kind $kind after $move"
  shoot "${step}_${move/:/_}"
done

# The watch-list page shows no chart of the stock. A code typed there at once, before any
# click into the page, opens the keyboard wizard; the stock chosen in it opens its intraday
# page, where its chart draws.
other=600000
other_id=$(stock_id_of ${other}SH)
query
click "[p['tab'] for p in d['pages'] if p['name'] == ' 自选列表 '][0]"
wait_probe "d['page']['name'] == ' 自选列表 ' and d['page'].get('visible') and d['page']['kind'] == 0" 30 "the watch-list page"
shoot watch_list
type_into_wizard "$other"
xdotool key Return
id=$other_id
wait_probe "not d['wizard'] and d['stock']['id'] == $other_id and $(shown 1)" 30 "the intraday page of $other"
wait_painted "$(page_screen 1)" "the intraday chart of $other" 30 0.02 8
shoot watch_list_chosen

stop_program
echo "screenshots: $renders/e2e_switch_pages_*.png"
