#!/usr/bin/env bash
# End to end: after the day bars are downloaded, 公式 → 横向统计管理 opens the statistics
# manager; 新建 opens the definition editor, where MA's first line averaged over the
# A-share classes is named and stored with 确定; 计算单项 computes it over the market and
# stamps its row, which stays selected; 修改 shows the stored definition again; 数据浏览
# lists one value per day, and the period list switches the browser to the week values,
# each at its Sunday. After quitting, Hxtj.dat holds the statistic. The screen shows the
# manager, the editor and the browser drawn.
# Usage: statistics.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" statistics
. "$(dirname "$0")/session.sh" statistics
# The market stands still: a day that passed between the download and the calculation
# would end the statistic at the downloaded days, with a notice saying so.
export VANTORA_SIM_STOCKS=10 VANTORA_SIM_RATE=0
statistic=E2EAVG

start_display
start_program
activate_frame
download_day_bars

# 1. The manager from the 公式 menu.
choose_from_menu '公式(&G)' 横向统计管理
manager=横向统计管理
wait_probe "len($(popup $manager)) == 1" 30 "the statistics manager"
wait_painted "$(popup $manager)[0]['screen']" "the statistics manager"
shoot manager

# 2. 新建: the definition editor.
click "$(control $manager 328)['rect']"
editor=横向统计定义
wait_probe "len($(popup $editor)) == 1" 30 "the definition editor"
wait_painted "$(popup $editor)[0]['screen']" "the definition editor"
shoot editor
type_into $editor 298 "$statistic"
type_into $editor 346 "MA1 average"
# The library unfolds from the keyboard down to the trend indicators, where MA is; its
# first line fills the line list.
click "$(item_rect $editor 329 股票公式库)"
xdotool key Right Down Right Down Right
click "$(item_rect $editor 329 'MA<')"
wait_probe "$(control $editor 332)['text'] == 'MA1'" 30 "MA's first line"
# 算数平均 is the method list's second entry.
pick_in_list $editor 333 Home Down Return
wait_probe "$(control $editor 333)['text'] == '算数平均'" 30 "the method 算数平均"
# The stock range unfolds below: the A-share classes are ticked.
click "$(control $editor 343)['rect']"
wait_probe "$(control $editor 343)['text'] == '横向统计范围<<'" 30 "the stock range"
shoot editor
click "$(control $editor 1)['rect']"
list="$(control $manager 316)"
wait_closed "len($(popup $editor)) == 0 and [r['texts'] for r in $list['rows']] == [['$statistic', 'MA1 average', '']]" \
  "the new statistic in the manager" 30 $manager

# 3. 计算单项 on its row: the buttons rest while it runs, then the row shows when it ran.
click "$list['rows'][0]['rect']"
wait_probe "$list['selection_mark'] == 0" 30 "the row selected"
click "$(control $manager 331)['rect']"
wait_probe "$list['rows'][0]['texts'][2] != '' and all(c['enabled'] for c in $(popup $manager)[0]['controls'])" 120 \
  "the statistic computed"
shoot computed

# 4. 修改 opens the stored definition: its name, formula, line and method; 取消 keeps it.
click "$(control $manager 280)['rect']"
wait_probe "len($(popup $editor)) == 1 and $(control $editor 298)['text'] == '$statistic' \
            and $(control $editor 332)['text'] == 'MA1' and $(control $editor 333)['text'] == '算数平均' \
            and any(i['selected'] and i['text'].startswith('MA<') for i in $(items $editor 329))" 30 \
  "the editor on the stored definition"
shoot edit
click "$(control $editor 2)['rect']"
wait_closed "len($(popup $editor)) == 0 and $list['selection_mark'] == 0" "the editor closed" 30 $manager

# 5. 数据浏览: one row per day with its time and value.
click "$(control $manager 337)['rect']"
browser=横向统计结果一览
wait_probe "len($(popup $browser)) == 1 and $(control $browser 318)['count'] > 0" 30 "the result browser"
wait_painted "$(popup $browser)[0]['screen']" "the result browser"
query
days=$(probe_value "$(control $browser 318)['count']")
echo "day values: $days"
# The list ends scrolled to the latest day; the rows in view count on to it, a day each.
python3 - "$(probe_value "[r['texts'] for r in $(control $browser 318)['rows']]")" "$days" <<'PY' || fail "the day rows"
import ast, datetime, sys
rows = ast.literal_eval(sys.argv[1])
days = [datetime.datetime.strptime(row[1], '%Y-%m-%d %H:%M:%S') for row in rows]
ok = len(rows) > 5 and rows[-1][0] == str(int(sys.argv[2]) - 1)
ok = ok and all(int(b[0]) == int(a[0]) + 1 for a, b in zip(rows, rows[1:])) and days == sorted(set(days))
ok = ok and all(float(row[2]) > 0 for row in rows)
sys.exit(0 if ok else 1)
PY
shoot browser_days

# 6. The period list switched to 周线: fewer rows, each week at its Sunday.
pick_in_list $browser 349 Down Return
wait_probe "$(control $browser 349)['text'] == '周线' and 0 < $(control $browser 318)['count'] < $days" 30 "the week values"
query
python3 - "$(probe_value "[r['texts'][1] for r in $(control $browser 318)['rows']]")" <<'PY' || fail "the week rows"
import ast, datetime, sys
days = [datetime.datetime.strptime(t, '%Y-%m-%d %H:%M:%S') for t in ast.literal_eval(sys.argv[1])]
sys.exit(0 if len(days) > 5 and all(day.weekday() == 6 for day in days) else 1)
PY
shoot browser_weeks

# 7. 确定 and 关闭 close the browser and the manager; the statistic is in its table.
click "$(control $browser 1)['rect']"
wait_closed "len($(popup $browser)) == 0" "the browser closed" 30 $manager
click "$(control $manager 2)['rect']"
wait_probe "len($(popup $manager)) == 0 and not d['modal']" 30 "the manager closed"
stop_program
python3 - "$home/Data/Hxtj.dat" "$statistic" <<'PY' || fail "Hxtj.dat lacks the statistic"
import sys
data = open(sys.argv[1], 'rb').read()
name = sys.argv[2]
sys.exit(0 if name.encode('utf-16-le') in data or name.encode('gbk') in data else 1)
PY
echo "screenshots: $renders/e2e_statistics_*.png"
