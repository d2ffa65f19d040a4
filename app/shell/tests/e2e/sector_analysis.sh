#!/usr/bin/env bash
# End to end: the sector analysis and ex-rights search windows from the toolbar. "板块解读"
# opens the sectors of the industry tab with their shares and the members of the first
# board below; a double click on another industry fills the member list with its stocks,
# whose figures follow the next round of the simulated market; Escape closes the window.
# "权息查询" opens the events of the coming days; "一年来权息变动" lists the year up to the
# reference day, and unticking "包含流通盘变动" leaves only ex-rights events. The screen shows
# both windows drawn, the member list's pixels changing with the round.
# Usage: sector_analysis.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" sector_analysis
. "$(dirname "$0")/session.sh" sector_analysis

bk="d['sector_analysis']"
industries="$bk['groups'][0]"
members="$bk['members']"
qx="d['qx_search']"

start_display
start_program

# 1. "板块解读" on the toolbar: the industry tab lists its sectors numbered from 1, the
# lower pane the members of the first board.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 347 and b['caption'] == '板块解读']")" = "[True]" ] ||
  fail "no toolbar button 板块解读"
click "[b['rect'] for b in d['toolbar'] if b['id'] == 347][0]"
wait_probe "$bk['open'] and $bk['visible'] and $industries['count'] > 2 and $industries['rows'][0]['cells'][0] != '' \
  and $members['open'] and $members['count'] > 0" 60 "the sector analysis window"
wait_painted "$bk['screen']" "the sector analysis window" 30 0.03 8
shoot opened

# 2. A double click on the third industry: the member list shows that sector, named in its title.
sector=$(probe_value "$industries['rows'][2]['id']")
name=$(probe_value "$industries['rows'][2]['cells'][0]")
read -r x y <<<"$(centre "$industries['rows'][2]['rect']")"
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool click --repeat 2 --delay 80 1
wait_probe "$bk['sector'] == $sector and $bk['title'] == '<$name>板块明细列表' and $members['count'] > 0" 30 \
  "the members of $name"
shoot members
# The next round moves their figures in place: the same stocks, other volumes.
first=$(probe_value "[r['cells'] for r in $members['rows']]")
wait_screen_moves "$members['screen']" "the member list" 60
wait_probe "[r['cells'] for r in $members['rows']] != $first \
  and [r['cells'][0] for r in $members['rows']] == [c[0] for c in $first]" 60 "the members' next round"
shoot next_round

# 3. Escape closes the window (a click on a member first gives it the keyboard).
read -r x y <<<"$(centre "$members['rows'][0]['rect']")"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
xdotool key Escape
wait_closed "not $bk['open'] or not $bk['visible']" "the sector analysis window closed"

# 4. "权息查询": the coming days' events, every kind, after the reference day.
click "[b['rect'] for b in d['toolbar'] if b['id'] == 372][0]"
wait_probe "$qx['open'] and $qx['visible'] and $qx['period'] == 99 and $qx['all_kinds'] \
  and $qx['list']['count'] > 0" 60 "the ex-rights search"
wait_painted "$qx['screen']" "the ex-rights search" 30 0.03 8
day=$(probe_value "$qx['reference_day']")
[ "$(probe_value "all(r['cells'][1] > '$day' for r in $qx['list']['rows'])")" = True ] || fail "an event not after $day"
shoot future

# 5. "一年来权息变动": the year up to the reference day, ex-rights events and capital changes.
# The reference day is read again: the simulated market may have begun a new day meanwhile.
click "$qx['buttons']['97']"
wait_probe "$qx['period'] == 97 and $qx['list']['count'] > 0 \
  and all(r['cells'][1] <= $qx['reference_day'] for r in $qx['list']['rows']) \
  and any(r['cells'][2] != '除权除息' for r in $qx['list']['rows'])" 30 "the year's events"
year=$(probe_value "$qx['list']['count']")
shoot year

# 6. Unticking "包含流通盘变动" runs the year's query again with ex-rights events only.
click "$qx['all_kinds_rect']"
wait_probe "not $qx['all_kinds'] and $qx['period'] == 97 and 0 < $qx['list']['count'] < $year \
  and all(r['cells'][2] == '除权除息' for r in $qx['list']['rows'])" 30 "the ex-rights events alone"
wait_painted "$qx['list']['screen']" "the ex-rights events" 30 0.03 5
shoot ex_rights_only
stop_program
echo "screenshots: $renders/e2e_sector_analysis_*.png"
