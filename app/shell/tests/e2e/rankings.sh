#!/usr/bin/env bash
# End to end: the DDX ranking from the toolbar, sorted and paged by the terminal's simulated
# extended-data server. The toolbar's "DDX排名" opens the dialog with the first page of the
# default order; three clicks on "当日" under "DDX" ask the server for that column
# descending, ascending and then the default order again, and the rows follow each answer;
# "下一页" and "末页" turn the pages; Escape closes the dialog. The screen shows the dialog
# drawn, and its pixels change with each new order and page.
# Usage: rankings.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" rankings
. "$(dirname "$0")/session.sh" rankings
# More stocks than fit three pages, so that paging moves without reaching the end.
export VANTORA_SIM_STOCKS=100

ddx="d['ddx_ranking']"
# The last DDX page request the server read, as [sort code, first row, row count, ascending].
asked="[r[1:] for r in d['extended_requests'] if r[0] == 10130][-1:]"

start_display
start_program
wait_probe 'd["counters"].get("plusfeed_logged_in") == 1' 60 "the extended-data login"

# 1. "DDX排名" on the toolbar: the dialog shows a whole page of the default order (code 0,
# descending) from the first row, ranked 1, 2, 3 ...
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 1267 and b['caption'] == 'DDX排名']")" = "[True]" ] ||
  fail "no toolbar button DDX排名"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 1267][0]"
page="$ddx['page_size']"
wait_probe "$ddx['open'] and $ddx['visible'] and len($ddx['rows']) == $page and $ddx['rows'][0][0] == '1' \
  and $asked == [[0, 0, $page, False]]" 60 "the DDX ranking's first page"
wait_painted "$ddx['screen']" "the DDX ranking" 30 0.05 8
default_rows=$(probe_value "$ddx['rows']")
size=$(probe_value "$page")
shoot opened

# 2. Three clicks on "当日" under "DDX" (column 9): the server is asked for its code 8
# descending, then ascending, then the default order; the rows are each answer's.
[ "$(probe_value "$ddx['headers']['9']['title']")" = "当日" ] || fail "column 9 is not 当日"
before=$default_rows
shown=$(probe_value "$ddx['screen']['hash']")
for step in "8 False 9 1 desc" "8 True 9 2 asc" "0 False -1 0 default"; do
  read -r code ascending column state name <<<"$step"
  click "$ddx['headers']['9']['rect']"
  rows_changed="$ddx['rows'] != $before"
  [ "$name" = default ] && rows_changed="$ddx['rows'] == $default_rows"
  wait_probe "$asked == [[$code, 0, $size, $ascending]] and $ddx['sort_column'] == $column \
    and $ddx['sort_state'] == $state and len($ddx['rows']) == $size and $ddx['rows'][0][0] == '1' \
    and $rows_changed" 30 "the $name order"
  before=$(probe_value "$ddx['rows']")
  # The rows on the screen follow: the dialog's pixels are not those of the order before.
  wait_probe "$ddx['screen']['hash'] != '$shown'" 30 "the $name order drawn"
  shown=$(probe_value "$ddx['screen']['hash']")
  shoot "sorted_$name"
done

# 3. "下一页" asks for the rows after the page; "末页" moves on by the count the server sent,
# onto the last rows.
click "$ddx['buttons']['902']"
wait_probe "$asked == [[0, $size, $size, False]] and $ddx['spos'] == $size \
  and $ddx['rows'][0][0] == str($size + 1)" 30 "the next page"
wait_probe "$ddx['screen']['hash'] != '$shown'" 30 "the next page drawn"
wait_painted "$ddx['screen']" "the DDX ranking's next page" 30 0.05 8
following=$(probe_value "$ddx['count']")
[ "$following" -gt 0 ] || fail "nothing follows the second page"
shoot next_page
click "$ddx['buttons']['903']"
last=$((size + following))
wait_probe "$asked == [[0, $last, $size, False]] and $ddx['spos'] == $last and $ddx['count'] == 0 \
  and $ddx['rows'][0][0] == str($last + 1)" 30 "the last page"
shoot last_page

# 4. Escape closes the dialog (a click on a row first gives it the keyboard).
read -r x y <<<"$(centre "$ddx['rect']")"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
xdotool key Escape
wait_probe "not $ddx['open']" 30 "the dialog closed"
shoot closed
stop_program
echo "screenshots: $renders/e2e_rankings_*.png"
