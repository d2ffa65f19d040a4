#!/usr/bin/env bash
# End to end: the terminal killed in the middle of a session, inside a save at the exit and
# during a download, loses nothing it had saved before, and of a session no more than its
# last seconds.
# 0. The first start is killed while it installs the built-in indicators into the formula
#    table: the next start installs them all, as many as the first start was writing.
# 1. A directory is made in the strategy centre, a stock is added to the watch list from the
#    home page, two stocks are chosen in the keyboard wizard (the recent stocks) and the
#    second one's K-line page is laid out anew with Alt+4; the close button and Yes save it
#    all (the saved state).
# 2. Another stock is chosen, another added to the watch list and the second stock's K-line
#    page opened again; once the state query says the watch list and the recent stocks are
#    saved (no save of them is due, the watch list's file holds the stock), the program is
#    killed (SIGKILL) while the market moves.
# 3. Started again: no store refuses to load, the log tells of no failure, no temporary
#    file is left, the watch list and the recent stocks are those of the killed session,
#    the K-line layout and the formula and strategy libraries those saved, and the market
#    goes on at or after the time it had reached at the kill, never before. 系统 →
#    历史数据下载 then downloads the day bars of every stock, and the program is killed
#    inside the save of one stock's day file, the run between its start and its end.
# 4. Started again: every store loads, every day file is whole, a downloaded stock's K-line
#    chart shows bars, and the saved state is still all there. The close button and Yes
#    start the exit saves, and the program is killed inside the watch list's save, its new
#    bytes written under the temporary name, the rename not yet done: the file is as it was.
# The kills in a save are placed by the test-only stop inside a save (VANTORA_SAVE_PAUSE),
# which answers the state query and takes the screenshot before it stops. The screen shows
# the windows of each step drawn: the strategy centre, the home page's list, the charts.
# Usage: kill_restart.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" kill_restart
. "$(dirname "$0")/session.sh" kill_restart
export VANTORA_SIM_STOCKS=10
watched=600001
watched_id=$(stock_id_of ${watched}SH)
first=600003
first_id=$(stock_id_of ${first}SH)
second=600002
second_id=$(stock_id_of ${second}SH)
later=600004
later_id=$(stock_id_of ${later}SH)
later_watched=000002
later_watched_id=$(stock_id_of ${later_watched}SZ)
# The download is stopped in the save of this stock's day file; it is charted nowhere before.
paused_stock_id=$(stock_id_of 000003SZ)

watch="d['home_watch_list']"
dialog="d['add_stock']"
message="d['active_window'].get('message_box', {}).get('text', '')"
download="d['download']"
indicators="sorted([c['pane'], c['formula_name']] for p in d['panes'] for c in p.get('charts', []) \
             if not c['main'] and c.get('visible') and c.get('stock') == $second_id and c.get('formula_lines', 0) > 0)"
column="[p.get('column_layout') for p in d['panes'] if 'column_layout' in p]"
libraries="[d['counters']['formula_library_records'], d['counters']['strategy_library_records']]"
paused="$probe_file.paused"

# The home page with its watch list.
home_page() {
  [ "$(probe_value "d['view']")" = 3 ] || click "[b['rect'] for b in d['toolbar'] if b['id'] == 1243][0]"
  wait_probe "d['view'] == 3 and 'manager_button' in $watch" 60 "the home page's watch list"
  wait_painted "$watch['screen']" "the home page's watch list" 30 0.01 3
}

# The home page's "添加自选" dialog, the code typed, Enter and the question's default answer
# (Yes), Escape: the stock is in the watch list.
add_to_watch_list() {
  local code=$1 id=$2 entry
  home_page
  click "$watch['manager_button']"
  entry="[e['rect'] for p in d['popups'] for e in p.get('menu', []) if e['text'] == '添加自选']"
  wait_probe "len($entry) == 1" 30 "the manager's menu"
  click "$entry[0]"
  wait_probe "$dialog['open'] and len($dialog['groups']) > 0 and $dialog['groups'][0]['expanded']" 30 \
    "the add-stock dialog"
  xdotool type --delay 120 "$code"
  wait_probe "$dialog['text'] == '$code' and $dialog['list']['count'] >= 1 \
    and $dialog['list']['rows'][0]['id'] == $id and $dialog['list']['selected'] == 0" 30 "the candidates of $code"
  xdotool key Return
  wait_probe "$message.startswith('将股票<')" 30 "the question"
  xdotool key Return
  wait_closed "$message == '' and $id in $dialog['groups'][0]['items']" "$code in the folder" 30 添加自选股
  xdotool key Escape
  wait_closed "not $dialog['open'] and $id in [r['id'] for r in $watch['rows']]" "$code in the home page's list"
}

# The K-line page of the second stock, as the restart shows it.
second_kline() {
  choose_stock "$second" "$second_id"
  xdotool key F5
  wait_probe "d['page']['kind'] == 2 and len($indicators) >= 1" 60 "the K-line page of $second"
  wait_all_painted "[c.get('screen') for p in d['panes'] for c in p.get('charts', []) \
                     if c.get('visible') and c.get('stock') == $second_id]" "the K-line charts of $second" 30 0.02 5
}

# Waits until the stop inside a save is reached, then kills the program there; $killed_at
# is touched once it is gone.
killed_at="$home/.killed_at"
kill_in_save() {
  local _
  for _ in $(seq 1 600); do
    [ -s "$paused" ] && break
    alive
    sleep 0.1
  done
  [ -s "$paused" ] || fail "the program did not reach the stop in the save of $VANTORA_SAVE_PAUSE"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  touch "$killed_at"
  [ -s "$shot" ] && mv "$shot" "$renders/e2e_${scenario}_$1.png"
  rm -f "$paused"
}

# After a kill: each flat store file of the exit saves is whole (its CRC-32 matches), the
# start-up removed the killed saves' temporary files (the new copy's own saves under way
# are newer than the kill), and the log tells of no store that failed to open or save.
stores_loaded() {
  local left
  python3 - "$home/Data" <<'EOF' || fail "a store file is not whole"
import os, struct, sys, zlib
for name in ['Today.Dat', 'SystemSetting.Dat', 'TemplateManager.Dat', 'CustomChoiceLib.Dat',
             'SearchResultLib.Dat', 'RecallStock.Dat']:
    path = os.path.join(sys.argv[1], name)
    if not os.path.exists(path):
        continue
    data = open(path, 'rb').read()
    if len(data) <= 4 or struct.unpack('<I', data[:4])[0] != zlib.crc32(data[4:]):
        print(name, 'is damaged')
        sys.exit(1)
EOF
  left=$(find "$home/Data" -name '.*.tmp-*' ! -newer "$killed_at" | head -3)
  [ -z "$left" ] || fail "temporary files left after the restart: $left"
  python3 - "$home/AppLog.txt" <<'EOF' || fail "the log tells of a store that failed"
import sys
log = open(sys.argv[1], 'rb').read().decode('utf-16')
bad = [line for line in log.splitlines() if '失败' in line and ('数据库' in line or '保存' in line or '载入' in line)]
print('\n'.join(bad))
sys.exit(1 if bad else 0)
EOF
}

# The watch list and the recent stocks of session 2, the K-line layout and the libraries
# saved in session 1.
saved_state_there() {
  local what=$1
  query
  [ "$(probe_value "d['recent'][:len($recent)] == $recent and $libraries == $saved_libraries")" = True ] ||
    fail "$what: the recent stocks $(probe_value "d['recent']") and libraries $(probe_value "$libraries"), saved $recent and $saved_libraries"
  home_page
  # (In the order of the list as loaded: a stock added in the session shows first until then.)
  [ "$(probe_value "sorted(r['id'] for r in $watch['rows']) == $watch_list")" = True ] ||
    fail "$what: the watch list $(probe_value "[r['id'] for r in $watch['rows']]"), saved $watch_list"
  shoot "${what}_home"
  second_kline
  wait_probe "$indicators == $shown and $column == $layout" 60 "$what: the K-line page laid out as saved"
  shoot "${what}_kline"
}

start_display

# 0. The first start killed while it installs the built-in indicators into the formula table.
export VANTORA_SAVE_PAUSE=/FormulaLib.dat
rm -f "$probe_file"
"$program" >>"$home/program.log" 2>&1 &
pid=$!
"$VANTORA_E2E_LOGIN" "$pid" || fail "no login"
kill_in_save killed_in_library_install
unset VANTORA_SAVE_PAUSE
# The state query answered at the stop: the built-in indicators being written.
installed=$(probe_value "d['counters']['formula_library_records']")
[ "$installed" -gt 0 ] || fail "the first start was writing $installed formulas"

# 1. The saved state, the indicators installed whole by the next start. A directory made in
#    the strategy centre (Ctrl+P) is written to the strategy table at once.
start_program
read -r x y <<<"$(python3 -c "r = $(probe_value "d['frame_rect']"); print((r[0] + r[2]) // 2, r[1] + 8)")"
xdotool mousemove "$x" "$y" click 1
wait_probe "d['active'] == 'frame'" 30 "the main window to be active"
xdotool key ctrl+p
manager=策略管理器
wait_probe "len($(popup $manager)) == 1" 30 "the strategy centre"
wait_painted "$(popup $manager)[0]['screen']" "the strategy centre"
menu_on_item $manager 275 搜股策略库 创建目录
wait_probe "len($(popup 请输入新的目录名称)) == 1" 30 "the directory name box"
wait_keys_in 请输入新的目录名称
xdotool type --delay 60 E2EKEEP
xdotool key Return
wait_closed "len($(popup 请输入新的目录名称)) == 0" "the directory name box closed" 30 $manager
item_rect $manager 275 E2EKEEP >/dev/null
xdotool key Escape
wait_closed "len($(popup $manager)) == 0 and not d['modal'] and d['counters']['strategy_library_records'] > 0" \
  "the strategy centre closed"
add_to_watch_list "$watched" "$watched_id"
watch_list=$(probe_value "sorted(r['id'] for r in $watch['rows'])")
choose_stock "$first" "$first_id"
second_kline
xdotool key alt+4
wait_probe "len($indicators) == 3" 30 "four charts in the column"
query
recent=$(probe_value "d['recent'][:2]")
layout=$(probe_value "$column")
shown=$(probe_value "$indicators")
saved_libraries=$(probe_value "$libraries")
[ "$recent" = "[$second_id, $first_id]" ] || fail "the recent stocks are $recent"
[ "$(probe_value "d['counters']['formula_library_records']")" = "$installed" ] ||
  fail "the next start installed $(probe_value "d['counters']['formula_library_records']") formulas of $installed"
stores_loaded
shoot saved
close_and_confirm

# 2. A kill in the middle of a session, once its changes to the lists are saved.
start_program
choose_stock "$later" "$later_id"
add_to_watch_list "$later_watched" "$later_watched_id"
watch_list=$(probe_value "sorted(r['id'] for r in $watch['rows'])")
second_kline
recent="[$second_id, $later_id, $first_id]"
wait_probe "not d['lists_unsaved'] and d['recent'][:3] == $recent" 30 "the recent stocks $recent saved"
python3 - "$home/Data/CustomChoiceLib.Dat" "$later_watched_id" <<'EOF' || fail "the watch list file does not hold $later_watched"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
whole = len(data) > 4 and struct.unpack('<I', data[:4])[0] == zlib.crc32(data[4:])
sys.exit(0 if whole and int(sys.argv[2]).to_bytes(4, 'little') in data[4:] else 1)
EOF
query
killed_time=$(probe_value "d['market_time']")
[ "$killed_time" -gt 0 ] || fail "no market time before the kill"
shoot before_kill
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
touch "$killed_at"
# The newest quote of Today.Dat, which only the close of session 1 wrote (a CRC, then
# records of 280 bytes, the time at 8, and their count at the end).
today_saved=$(python3 - "$home/Data/Today.Dat" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()[4:]
count = struct.unpack_from("<i", data, len(data) - 4)[0]
print(max(struct.unpack_from("<q", data, 280 * n + 8)[0] for n in range(count)))
EOF
) || fail "no quotes saved in session 1"

# 3. The session's lists are there and the market goes on from the kill; then a kill inside
#    the download.
export VANTORA_SAVE_PAUSE="/$paused_stock_id.day"
start_program
stores_loaded
wait_probe "d['market_time'] > $today_saved" 60 "a round of the market after the restart"
query
[ "$(probe_value "d['market_time'] >= $killed_time")" = True ] ||
  fail "the market went back: $(probe_value "d['market_time']") after the restart, $killed_time at the kill"
saved_state_there after_kill
start_day_bar_download
kill_in_save killed_in_download
# The state query answered at the stop: the run between its start and its end.
[ "$(probe_value "$download['running'] and 0 < $download['cells'][0]['pos'] < $download['cells'][0]['upper']")" = True ] ||
  fail "the download was not running at the kill: $(probe_value "$download['cells'][0]")"
downloaded=$(probe_value "' '.join(str(s) for s in $download['stocks'][:$download['stocks'].index($paused_stock_id)])")
[ -n "$downloaded" ] || fail "no stock downloaded before the kill"

# 4. Every store loads, the day files are whole, the saved state is there; then a kill
#    inside the exit save of the watch list.
export VANTORA_SAVE_PAUSE=/CustomChoiceLib.Dat
saved_watch_file=$(sha1sum <"$home/Data/CustomChoiceLib.Dat")
start_program
stores_loaded
python3 - "$home/Data/Day" $downloaded <<'EOF' || fail "a day file is not whole"
import os, struct, sys, zlib
folder = sys.argv[1]
for name in os.listdir(folder):
    data = open(os.path.join(folder, name), 'rb').read()
    if len(data) <= 4 or struct.unpack('<I', data[:4])[0] != zlib.crc32(data[4:]):
        print(name, 'is damaged')
        sys.exit(1)
missing = [s for s in sys.argv[2:] if not os.path.exists(os.path.join(folder, s + '.day'))]
if missing:
    print('no day file for', missing)
sys.exit(1 if missing else 0)
EOF
saved_state_there after_download_kill
# A stock downloaded before the kill: its K-line page charts the bars of its day file.
for market_code in 600000SH 600001SH 600002SH 600003SH 600004SH 000001SZ 000002SZ 000004SZ 000005SZ; do
  stock=$(stock_id_of "$market_code")
  [[ " $downloaded " == *" $stock "* ]] && break
done
[[ " $downloaded " == *" $stock "* ]] || fail "none of the downloaded stocks $downloaded is known here"
choose_stock "${market_code:0:6}" "$stock"
wait_probe "d['page']['kind'] == 2 and any(c['main'] and c.get('stock') == $stock and c.get('bars', 0) > 0 \
            for p in d['panes'] for c in p.get('charts', []))" 60 "the K-line chart of ${market_code:0:6} with bars"
wait_painted "[c['screen'] for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('stock') == $stock][0]" \
  "the K-line chart of ${market_code:0:6}" 30 0.02 8
wait_plotted "[c for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('stock') == $stock]" \
  "the K-line chart of ${market_code:0:6}"
shoot downloaded_kline
answer_close_with_yes
kill_in_save killed_in_exit_save
[ "$(sha1sum <"$home/Data/CustomChoiceLib.Dat")" = "$saved_watch_file" ] || fail "the watch list file changed"
[ -n "$(find "$home/Data" -maxdepth 1 -name '.CustomChoiceLib.Dat.tmp-*')" ] || fail "the kill was not inside the save"
echo "screenshots: $renders/e2e_kill_restart_*.png"
