#!/usr/bin/env bash
# End to end: what a new user does first, with real clicks and keys. F5 works right after
# the keyboard wizard chose a stock; the parameter dialog opened by a chart's "改参数"
# takes a mouse click on 取消 and closes on Escape and on Enter; the formula picker of
# "加指标" on the low indicator pane opens on the screen; typing while the about box is up
# opens no wizard behind it, and once it is closed typing does; after Escape leaves a page
# typing opens the wizard; a web page opens (as root too) and the program goes on; a web
# window, the toolbar's and a menu's (opened twice), closes on the first Escape after a
# click inside its page. The screen shows each of these drawn: the K-line charts, each dialog, the wizard,
# the page.
# Usage: new_user.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" new_user
. "$(dirname "$0")/session.sh" new_user
code=600001
id=$(stock_id_of ${code}SH)

# The centre of a rectangle [left, top, right, bottom] given as Python text.
centre() { python3 -c "r = $1; print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)"; }
# A user's click: the mouse comes onto the place (a button lights up and takes the mouse
# on its way), then the click.
click_at() {
  xdotool mousemove "$(($1 - 3))" "$2"
  sleep 0.3
  xdotool mousemove "$1" "$2" click 1
}
# A title-row button of the indicator window under the main chart.
indicator_button="[b['rect'] for p in d['panes'] for c in p.get('charts', []) if not c['main'] \
                   for b in c.get('buttons', []) if b['caption'] == '{}'][0]"
titled() { echo "[p for p in d['popups'] if p['title'].startswith('$1')]"; }
no_dialog="not d['modal'] and not [p for p in d['popups'] if p['title']]"
# The screen digest of the one pop-up window whose title starts so.
popup_screen() { echo "$(titled "$1")[0]['screen']"; }
on_screen="all(0 <= p['rect'][0] and 0 <= p['rect'][1] and p['rect'][2] <= 1600 and p['rect'][3] <= 1000 \
               for p in d['popups'] if p['title'])"

start_display
start_program

# The wizard hands the keyboard back to the page: F5 at once shows the K-line page.
choose_stock "$code" "$id"
xdotool key F5
wait_probe "d['view'] == 2 and d['page']['kind'] == 2 and len([p for p in $(titled '') if not p['pop_message']]) == 0" \
  30 "the K-line page after F5"
wait_probe "len([c for p in d['panes'] for c in p.get('charts', []) if not c['main'] and c.get('buttons')]) > 0" 30 \
           "the indicator window's buttons"
wait_all_painted "[c.get('screen') for p in d['panes'] for c in p.get('charts', []) if c.get('visible')]" \
  "the K-line charts" 30 0.02 5
shoot kline

# The parameter dialog takes the mouse: its 取消 closes it.
params=$(centre "$(probe_value "${indicator_button/\{\}/改参数}")")
click_at $params
wait_probe "d['modal'] and len($(titled 修改公式参数)) == 1" 30 "the parameter dialog"
wait_painted "$(popup_screen 修改公式参数)" "the parameter dialog"
shoot parameters
click_at $(centre "$(probe_value "[c for c in $(titled 修改公式参数)[0]['controls'] if c['text'] == '取消'][0]['rect']")")
wait_closed "$no_dialog" "the parameter dialog to close on a click on 取消"
# ... and the keys of every dialog.
for key in Escape Return; do
  click_at $params
  wait_probe "d['modal'] and len($(titled 修改公式参数)) == 1" 30 "the parameter dialog again"
  sleep 0.5
  xdotool key "$key"
  wait_closed "$no_dialog" "the parameter dialog to close on $key"
done

# The formula picker of the low pane's "加指标" opens wholly on the screen.
click_at $(centre "$(probe_value "${indicator_button/\{\}/加指标}")")
wait_probe "d['modal'] and len($(titled 公式管理器)) == 1" 30 "the formula picker"
wait_painted "$(popup_screen 公式管理器)" "the formula picker"
shoot picker
query
[ "$(probe_value "$on_screen")" = True ] || fail "the picker is not on the screen: $(probe_value "$(titled 公式管理器)")"
# It opens on the indicators in common use; Escape closes it and picks nothing.
[ "$(probe_value "d['formula_manager']['page']")" = 1 ] || fail "the picker opened on another page"
xdotool key Escape
wait_closed "$no_dialog" "the formula picker to close on Escape"

# Escape leaves the page; typing then opens the wizard without a click.
xdotool key Escape
wait_probe "d['view'] != 2" 30 "Escape to leave the K-line page"
xdotool type --delay 100 6
wait_probe "d['wizard']" 30 "the wizard after Escape left the page"
wait_painted "windows('CStock_KeyInput_Wnd')[0]['screen']" "the wizard"
xdotool key Escape
wait_closed "not d['wizard']" "the wizard to close"

# The about box from the help menu: typing meanwhile opens no wizard behind it.
click_at $(centre "$(probe_value "[m['rect'] for m in d['menu'] if m['caption'].startswith('帮助')][0]")")
wait_probe "len([p for p in d['popups'] if not p['title'] and not p['pop_message']]) >= 1" 30 "the help menu"
menu=$(probe_value "[p['rect'] for p in d['popups'] if not p['title'] and not p['pop_message']][0]")
read -r x y < <(python3 -c "r = $menu; print(r[0] + 40, r[1] + 12)")
xdotool mousemove "$x" "$y" click 1
wait_probe "d['modal'] and len($(titled 关于)) == 1" 30 "the about box"
wait_painted "$(popup_screen 关于)" "the about box"
shoot about
# The keys arrive in order: once Return has closed the box, the 6 before it was handled.
xdotool type --delay 100 6
xdotool key Return
wait_closed "$no_dialog" "the about box to close"
[ "$(probe_value "d['wizard']")" = False ] || fail "typing opened the wizard behind the about box"
xdotool type --delay 100 6
wait_probe "d['wizard']" 30 "the wizard after the about box"
xdotool key Escape
wait_closed "not d['wizard']" "the wizard to close"

# A web page opens, also when the program runs as root, and the program goes on.
click_at $(centre "$(probe_value "[t['rect'] for t in d['toolbar'] if t['caption'] == '大盘资金'][0]")")
web="[p for p in d['popups'] if p['title'] and not p['title'].startswith('关于')]"
wait_probe "len($web) >= 1" 60 "the web page"
wait_probe "$web[0].get('web') and not $web[0]['web']['loading']" "$web_wait" "the web page loaded"
wait_painted "$web[0]['screen']" "the web page"
alive
shoot web
# A click inside the page gives the browser the keyboard; the first Escape still closes the
# window.
click_at $(centre "$(probe_value "$web[0]['rect']")")
sleep 0.5
xdotool key Escape
wait_probe "len($web) == 0" 30 "the web page to close on the first Escape after a click in it"
shoot web_closed

# The same for a web page of the menus, 万拓资讯 → 停牌复牌, opened twice: the window is
# kept between uses, and the page's first Escape of the second opening closes it too.
menus="[p for p in d['popups'] if 'menu' in p]"
web="$(titled 停牌复牌)"
for opening in 1 2; do
  click_at $(centre "$(probe_value "[m['rect'] for m in d['menu'] if m['caption'].startswith('万拓资讯')][0]")")
  wait_probe "len($menus) >= 1" 30 "the 万拓资讯 menu"
  click_at $(centre "$(probe_value "[e['rect'] for p in $menus for e in p['menu'] if e['text'].startswith('停牌复牌')][0]")")
  wait_probe "len($web) == 1 and $web[0].get('web') and not $web[0]['web']['loading']" "$web_wait" "the 停牌复牌 page loaded"
  wait_painted "$web[0]['screen']" "the 停牌复牌 page"
  click_at $(centre "$(probe_value "$web[0]['rect']")")
  sleep 0.5
  xdotool key Escape
  wait_probe "len($web) == 0" 30 "the 停牌复牌 page to close on the first Escape after a click in it ($opening)"
done
shoot suspensions_closed
stop_program
echo "screenshots: $renders/e2e_new_user_*.png"
