#!/usr/bin/env bash
# End to end: the docking a user does in this program, pinning the shortcut panel into the
# main frame's docking pane beside the pages and unpinning it. On a stock's K-line page a
# click on the toolbar button "主力监控" pins the panel at the left with its main-force page
# under the toolbar, which stays still, and the page's charts get narrower and still draw;
# a click on the panel's dock button unpins it and the charts take the width back. The
# maximised frame opens the flying panel when the mouse touches the screen's left edge and
# closes it when the mouse goes. Pinned again, the close button quits; started again, the
# program knows the same recent stocks and shows the stock's K-line page laid out as before.
# Usage: dock_panel.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" dock_panel
. "$(dirname "$0")/session.sh" dock_panel
code=600001
id=$(stock_id_of ${code}SH)

# The visible charts of the stock on the page, as [pane id, main, left, right], and whether
# each has bars to draw.
charts="sorted([c.get('pane', p['id']), c['main'], c['rect'][0], c['rect'][2]] \
  for p in d['panes'] for c in p.get('charts', []) if c.get('visible') and c.get('stock') == $id)"
bars="all(c.get('bars', 0) > 0 for p in d['panes'] for c in p.get('charts', []) \
  if c.get('visible') and c.get('stock') == $id)"
panel="d['panel']"
column="[p.get('column_layout') for p in d['panes'] if 'column_layout' in p]"

# The centre of a rectangle [left, top, right, bottom] of the last answer, as "x y".
centre() { python3 -c "r = $(probe_value "$1"); print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)"; }

# Every chart of the page, and the panel when it is pinned or open, is drawn on the screen:
# its rectangle there shows bars, lines and a scale, where an empty window shows one colour.
drawn() {
  wait_all_painted "[c.get('screen') for p in d['panes'] for c in p.get('charts', []) \
                     if c.get('visible') and c.get('stock') == $id] + \
                    ([d['panel'].get('screen')] if d['panel']['state'] in ('pinned', 'open') else [])" \
    "the charts and the panel ($1)" 30 0.02 5
}

start_display
start_program
# 1. The stock's K-line page, its main chart and indicator windows drawing its bars.
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['page']['kind'] == 2 and len($charts) >= 2 and $bars and $panel['state'] == 'closed'" 60 "the K-line page of $code"
drawn kline
query
wide=$(probe_value "$charts")
page_rect=$(probe_value "d['page']['rect']")
layout=$(probe_value "$column")
shoot kline

# 2. "主力监控" on the toolbar pins the panel at the left edge beside the page, showing its
# main-force page; the page and its charts start right of it, narrower, and still draw.
[ "$(probe_value "[b['visible'] for b in d['toolbar'] if b['id'] == 370 and b['caption'] == '主力监控']")" = "[True]" ] ||
  fail "no toolbar button 主力监控"
read -r x y <<<"$(centre "[b['rect'] for b in d['toolbar'] if b['id'] == 370][0]")"
toolbar=$(probe_value "[[b['id'], b['rect']] for b in d['toolbar']]")
xdotool mousemove "$x" "$y" click 1
# The toolbar stays where it was, over the panel and the pages: the next click hits the
# button under the pointer, not its neighbour.
pinned="$panel['state'] == 'pinned' and $panel['visible'] and $panel['main_force_page'] \
  and $panel['dock_button_pinned'] and not $panel['frame_pane']['closed'] \
  and $panel['rect'][0] == d['frame_rect'][0] and $panel['rect'][2] - $panel['rect'][0] == 300 \
  and d['page']['rect'][0] >= $panel['rect'][2] and d['page']['rect'][2] == $page_rect[2] \
  and [[b['id'], b['rect']] for b in d['toolbar']] == $toolbar"
narrower="len($charts) == len($wide) and $bars and all(n[0] == w[0] and n[2] > w[2] and n[3] == w[3] \
  for n, w in zip($charts, $wide))"
wait_probe "$pinned and $narrower" 30 "the panel pinned beside narrower charts"
shoot pinned
drawn pinned

# 3. The dock button on the panel's title bar unpins it: the pinned place goes, and the
# page and its charts take the width back. The panel stands open over the pages while the
# cursor rests on it, and slides shut once the cursor leaves it.
read -r x y <<<"$(centre "$panel['dock_button']")"
xdotool mousemove "$x" "$y" click 1
wait_probe "'frame_pane' not in $panel" 30 "the panel unpinned"
xdotool mousemove 800 500
wait_probe "$panel['state'] == 'closed' and 'frame_pane' not in $panel and d['page']['rect'] == $page_rect \
  and $charts == $wide" 30 "the panel unpinned and the charts as wide as before"
drawn unpinned
shoot unpinned

# 4. The frame fills the screen (no window manager here: the program maximises it itself),
# so the mouse at the screen's left edge slides the flying panel open over the page, which
# keeps its width; the mouse going away slides it shut.
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
[ "$(probe_value "d['frame_zoomed'] and d['frame_rect'] == [0, 0, $screen_w, $screen_h]")" = True ] ||
  fail "the frame is not maximised: $(probe_value "d['frame_rect']")"
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))
sleep 0.3
xdotool mousemove 0 $((screen_h / 2))
wait_probe "$panel['state'] == 'open' and $panel['rect'][0] == 0 and $panel['rect'][2] == 300 \
  and $panel['rect'][1] > d['pages_rect'][1] and d['page']['rect'] == $page_rect and $charts == $wide" 30 \
  "the flying panel open over the page"
shoot flying
drawn flying
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))
wait_probe "$panel['state'] == 'closed' and not $panel['visible']" 30 "the flying panel shut"

# 5. Pinned again with the toolbar button, then the frame's close button and Yes on the
# question (No is the default: Shift+Tab moves to Yes) quit; the stores are saved.
read -r x y <<<"$(centre "[b['rect'] for b in d['toolbar'] if b['id'] == 370][0]")"
xdotool mousemove "$x" "$y" click 1
wait_probe "$pinned and $narrower" 30 "the panel pinned again"
recent=$(probe_value "d['recent']")
[ "$(probe_value "d['recent'][:1] == [$id]")" = True ] || fail "the recent stocks are $recent"
shoot pinned_again
close_and_confirm

# 6. Started again: the same recent stocks, and the stock's K-line page with the layout and
# chart widths it had with the panel unpinned. Whether the panel was pinned is not stored
# (the frame's docking layout is not saved), so the panel starts closed and the page takes
# the whole width.
start_program
query
[ "$(probe_value "d['recent'] == $recent")" = True ] ||
  fail "the recent stocks after the restart are $(probe_value "d['recent']"), before $recent"
[ "$(probe_value "$panel['state'] == 'closed' and 'frame_pane' not in $panel")" = True ] ||
  fail "the panel after the restart: $(probe_value "$panel")"
shoot restarted
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['page']['kind'] == 2 and d['page']['rect'] == $page_rect and $column == $layout \
  and $charts == $wide" 60 "the K-line page of $code laid out as before"
drawn restarted
shoot restarted_kline
stop_program
echo "screenshots: $renders/e2e_dock_panel_*.png"
