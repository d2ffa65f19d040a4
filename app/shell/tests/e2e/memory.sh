#!/usr/bin/env bash
# End to end: memory stays level over a session of windows opened and closed. Ten rounds,
# each opening and closing every kind of floating window of the frame (DDX排名, 博士排名, 机构关注,
# 业绩排名, 综合排名 with F9, 板块解读, 权息查询, 明细 with F1, 分价 with F2, 人气排名 and a web page,
# 大盘资金) and showing every page in turn (the home page, the quote list, each page of the
# stock pages' template with F10 for the basic-data page, the same in the other template and
# back, and the shortcut panel opened and closed) on the next stock of the list each round
# (memory_rounds.py). The first round shows each window and page painted on the screen.
# The program's own resident memory (the browser engine's renderer processes are apart and
# not counted) after the tenth round may exceed that after the first by at most one bound, and
# what the first round adds to the program as it started may not exceed another (below).
#
# Figures: <renders>/e2e_memory_figures.txt, "round <n> rss <kB> anon <kB> file <kB>" a round
# (resident set, its anonymous and file-backed parts; round 0 before the first), then the
# bounds, the first round's addition and the growth after it.
# Usage: memory.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" memory
. "$(dirname "$0")/session.sh" memory
figures="$renders/e2e_memory_figures.txt"
rounds=10
# The growth allowed from the first round's end to the tenth's. The first round makes what a
# session keeps whatever it opens (each window kind, each page's windows, the browser engine
# and the fonts and glyphs drawn); the rounds after it only show them again. What a round may
# still add: the market's quotes, ticks and bars as it moves on (the rounds take minutes of it),
# the few kept caches filling up to their limits and the allocator's own slack; together they
# came to 6-14 MB over the nine rounds after the first, about 1 MB a round. One window's pixels
# at the screen's size are 6.4 MB (1600 x 1000 x 4 bytes): a window or page whose backing image
# is kept after it closes, or a cache that keeps a copy a round, adds that nine times over and
# more, far above the bound.
bound_kb=$((32 * 1024))
# What the first round may add to the program as it started (the home page shown, one stock
# chosen). With every window closed again and one page shown, the program keeps what it made
# to show them: the browser engine's part that runs in this process, the fonts and glyphs,
# the windows' objects and the data they asked for, and the pixels of the windows on the
# screen. That came to 180 MB. The pixels of the windows closed and of the pages not shown,
# which nothing shows, came to another 190 MB while hidden windows kept their images.
first_bound_kb=$((280 * 1024))

start_display
start_program
code=600000
choose_stock "$code" "$(stock_id_of ${code}SH)"
python3 "$(dirname "$0")/memory_rounds.py" "$pid" "$probe_file" "$shot" "$renders" "$scenario" "$rounds" "$figures" ||
  fail "the rounds of windows and pages"
started=$(awk '$2 == 0 { print $4 }' "$figures")
first=$(awk '$2 == 1 { print $4 }' "$figures")
last=$(awk -v n="$rounds" '$2 == n { print $4 }' "$figures")
added=$((first - started))
growth=$((last - first))
cat >>"$figures" <<EOF
first_bound_kb $first_bound_kb
first_round_added_kb $added
bound_kb $bound_kb
growth_kb $growth
EOF
echo "resident at the start: $((started / 1024)) MB, after round 1: $((first / 1024)) MB (added $((added / 1024)) MB," \
  "bound $((first_bound_kb / 1024)) MB), after round $rounds: $((last / 1024)) MB (growth $((growth / 1024)) MB," \
  "bound $((bound_kb / 1024)) MB); figures in $figures"
shoot end
stop_program
[ "$added" -le "$first_bound_kb" ] ||
  fail "the first round added $((added / 1024)) MB, though its windows are closed (bound $((first_bound_kb / 1024)) MB)"
[ "$growth" -le "$bound_kb" ] || fail "memory grew by $((growth / 1024)) MB over $((rounds - 1)) rounds (bound $((bound_kb / 1024)) MB)"
echo "screenshot: $renders/e2e_memory_end.png"
