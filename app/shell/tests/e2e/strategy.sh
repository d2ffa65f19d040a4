#!/usr/bin/env bash
# End to end: after the day bars are downloaded, Ctrl+P opens the strategy centre
# (策略管理器); 创建目录 on the root adds a directory, 新建策略 there opens the strategy
# editor, whose 新增条件 picks MA in the condition dialog with MA1 上穿 MA2 over the last 20
# periods; the editor's OK stores the strategy and 常用 marks it. The strategy's button on
# the strategy bar of 选股结果 opens the run dialog, 开始搜股 runs the search, and the set
# "<name> <time>" shows in the list. After quitting with the frame's close button and Yes,
# PolicyLib.dat holds the strategy and SearchResultLib.Dat the set; started again, the
# strategy centre lists the strategy, its button is on the strategy bar and 选股结果 shows
# the set with the same stocks. The screen shows each of these windows drawn, and the list
# with the set.
# Usage: strategy.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" strategy
. "$(dirname "$0")/session.sh" strategy
export VANTORA_SIM_STOCKS=10
directory=E2EDIR
strategy=E2EMA

start_display
start_program
activate_frame

# 0. The day bars the search reads.
download_day_bars

# 1. Ctrl+P: the strategy centre with its root.
xdotool key ctrl+p
manager=策略管理器
wait_probe "len($(popup $manager)) == 1" 30 "the strategy centre"
wait_painted "$(popup $manager)[0]['screen']" "the strategy centre"
item_rect $manager 275 搜股策略库 >/dev/null

# 2. A directory under the root.
menu_on_item $manager 275 搜股策略库 创建目录
wait_probe "len($(popup 请输入新的目录名称)) == 1" 30 "the directory name box"
sleep 0.5
xdotool type --delay 60 "$directory"
xdotool key Return
wait_closed "len($(popup 请输入新的目录名称)) == 0" "the directory name box closed" 30 $manager
item_rect $manager 275 "$directory" >/dev/null

# 3. 新建策略 in it: the editor; 新增条件 on its group opens the condition dialog.
menu_on_item $manager 275 "$directory" 新建策略
editor=策略编辑
wait_probe "len($(popup $editor)) == 1" 30 "the strategy editor"
wait_painted "$(popup $editor)[0]['screen']" "the strategy editor"
type_into $editor 276 "$strategy"
click "$(item_rect $editor 277 下列条件)"
click "$(control $editor 245)['rect']"
condition=选择指标
wait_probe "len($(popup $condition)) == 1" 30 "the condition dialog"
wait_painted "$(popup $condition)[0]['screen']" "the condition dialog"
# The library unfolds from the keyboard down to the trend indicators, where MA is.
click "$(item_rect $condition 281 股票公式库)"
xdotool key Right Down Right Down Right
click "$(item_rect $condition 281 'MA<')"
wait_probe "$(control $condition 289)['text'] == 'MA1'" 30 "MA's lines"
# 上穿 is the operator list's fourth entry; the second operand is typed.
pick_in_list $condition 290 Home Down Down Down Return
wait_probe "$(control $condition 290)['text'] == '上穿'" 30 "the operator 上穿"
type_into $condition 292 MA2
shoot condition
click "$(control $condition 1)['rect']"
wait_closed "len($(popup $condition)) == 0 and any('MA1 上穿 MA2' in i['text'] for i in $(items $editor 277))" \
  "the condition in the editor" 30 $editor
# The group looks back over the last 20 periods, so that crosses of recent days count.
click "$(control $editor 308)['rect']"
wait_probe "$(control $editor 308)['text'] == '高级<<'" 30 "the editor's lower part"
type_into $editor 310 20
click "$(item_rect $editor 277 下列条件)"
click "$(control $editor 251)['rect']"
wait_probe "any(i['text'].startswith('<向前0到20周期之间>') for i in $(items $editor 277))" 30 "the group's window"
shoot editor
click "$(control $editor 1)['rect']"
wait_closed "len($(popup $editor)) == 0" "the editor closed" 30 $manager
item_rect $manager 275 "$strategy" >/dev/null

# 4. 常用: the strategy goes to the strategy bar.
menu_on_item $manager 275 "$strategy" 常用
item_rect $manager 275 "$strategy    (常用)" >/dev/null
shoot manager
xdotool key Escape
wait_closed "len($(popup $manager)) == 0 and not d['modal']" "the strategy centre closed"

# 5. 选股结果: the strategy's button runs the search after the run dialog's 开始搜股.
xdotool key F12
ql="d['quote_list']"
wait_probe "$ql['open'] and $ql['visible']" 60 "the quote list"
click "$ql['tabs'][7]['rect']"
wait_probe "$ql['current'] == 7 and any(b['caption'].strip() == '$strategy' for b in d['policy_bar'])" 30 \
  "the strategy's button"
click "[b['rect'] for b in d['policy_bar'] if b['caption'].strip() == '$strategy'][0]"
run=运用策略进行搜股
wait_probe "len($(popup $run)) == 1" 30 "the run dialog"
wait_painted "$(popup $run)[0]['screen']" "the run dialog"
shoot run_dialog
click "$(control $run 1)['rect']"
wait_closed "len($(popup $run)) == 0 and any('$strategy <' in r.get('group', '') for r in $ql['first_rows'])" \
  "the result set in the list" 120
wait_painted "$ql['list_screen']" "the list with the result set" 30 0.01 3
shoot result
set_name=$(probe_value "[r['group'] for r in $ql['first_rows'] if '$strategy <' in r.get('group', '')][0]")
codes=$(probe_value "[r['code'] for r in $ql['first_rows'] if 'code' in r]")
echo "the result set: $set_name $codes"
[ "$codes" != "[]" ] || fail "the result set holds no stock"
close_and_confirm

# The strategy in its table and the set in the result file (names in UTF-16LE or GBK).
python3 - "$home/Data/PolicyLib.dat" "$home/Data/SearchResultLib.Dat" "$strategy" <<'PY' || fail "the files lack them"
import sys
policy = open(sys.argv[1], 'rb').read()
results = open(sys.argv[2], 'rb').read()
name = sys.argv[3]
def holds(data, text):
    return text.encode('utf-16-le') in data or text.encode('gbk') in data
sys.exit(0 if holds(policy, name) and holds(results, name + ' <') else 1)
PY

# 6. Started again: the strategy centre shows the strategy in its directory, still 常用, and
# 选股结果 the set with its stocks.
start_program
activate_frame
xdotool key ctrl+p
wait_probe "len($(popup $manager)) == 1" 30 "the strategy centre after the restart"
# The library opens folded: the root and the directory unfold from the keyboard.
click "$(item_rect $manager 275 搜股策略库)"
xdotool key Right
click "$(item_rect $manager 275 "$directory")"
xdotool key Right
item_rect $manager 275 "$strategy    (常用)" >/dev/null
shoot restarted_manager
xdotool key Escape
wait_closed "len($(popup $manager)) == 0 and not d['modal']" "the strategy centre closed"
xdotool key F12
wait_probe "$ql['open'] and $ql['visible']" 60 "the quote list"
click "$ql['tabs'][7]['rect']"
wait_probe "$ql['current'] == 7 and any(b['caption'].strip() == '$strategy' for b in d['policy_bar']) \
  and [r.get('group') for r in $ql['first_rows'] if 'group' in r] == ['$set_name'] \
  and [r['code'] for r in $ql['first_rows'] if 'code' in r] == $codes" 30 "the result set with its stocks"
wait_painted "$ql['list_screen']" "the list with the result set after the restart" 30 0.01 3
shoot restarted_result
stop_program
echo "screenshots: $renders/e2e_strategy_*.png"
