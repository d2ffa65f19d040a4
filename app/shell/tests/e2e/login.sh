#!/usr/bin/env bash
# End to end: a fresh program folder starts with the account server's login dialog, and the
# user logs in to the simulated server the program starts: a wrong password first brings the
# three-line failure box and leaves the dialog open; the demo account's password then opens
# the main frame, where the server's marquee text comes up in the message bar and its pop-up
# message in the message window. The screen shows the dialog, the failure box and the home
# page's panes drawn, the panes' pixels changing with the market.
# Usage: login.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" login
. "$(dirname "$0")/session.sh" login

start_display
rm -f "$probe_file"
"$program" >>"$home/program.log" 2>&1 &
pid=$!
# The state query answers once the program has set it up; its first window is the splash.
for _ in $(seq 1 600); do
  [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ] && break
  alive
  sleep 0.1
done
wait_probe 'd["active_window"].get("caption") == "登录服务器" and d["active_window"].get("focus_id") == 1054' 90 \
  "the login dialog with the focus in the account box"
wait_painted "[p['screen'] for p in d['popups'] if p['title'] == '登录服务器'][0]" "the login dialog"
shoot dialog

# A wrong password: the failure's three lines, and the dialog stays.
"$VANTORA_E2E_LOGIN" "$pid" 800001 wrong expect-fail || fail "no failure message"
wait_probe '"message_box" in d["active_window"]' 30 "the failure message"
text=$(probe_value 'd["active_window"]["message_box"]["text"]')
[ "$text" = "$(printf '登录失败：\r\n错误代码 3 \r\n错误原因:密码错误')" ] || fail "the failure reads: $text"
wait_painted "[p['screen'] for p in d['popups'] if p['kind'] == 'QMessageBox'][0]" "the failure message"
shoot wrong_password
xdotool key Return
wait_probe '"message_box" not in d["active_window"] and d["active_window"].get("caption") == "登录服务器" and not d["frame"]' 30 \
  "the login dialog again"

# The right password, typed over the wrong one.
for _ in 1 2 3 4 5 6; do
  [ "$(probe_value 'd["active_window"].get("focus_id")')" = 1055 ] && break
  xdotool key Tab
  query
done
[ "$(probe_value 'd["active_window"].get("focus_id")')" = 1055 ] || fail "no way to the password box"
xdotool key ctrl+a
xdotool type --delay 40 vantora
xdotool key Return
wait_probe 'd["frame"] and d["view"] != 0 and d["account"]["connected"]' 90 "the main frame, logged in"
wait_probe '"系统消息" in d["account"]["popups"]' 30 "the server's pop-up message"
[ "$(probe_value 'len(d["account"]["popup_windows"])')" -le 1 ] || fail "the pop-up message rose in more than one window"
shoot popup
wait_probe 'any("万拓模拟行情" in m for m in d["account"]["marquee"])' 30 "the server's marquee text kept"
wait_probe '"万拓模拟行情" in d["account"]["marquee_shown"]' 60 "the marquee text in the message bar"
shoot marquee

# The home page the login opened: the three index charts, the eight ranking boards, the
# industry tab of the sector monitor, the first sector's stocks and the news titles all
# hold data; a few rounds of the simulated market later every one of them but the news has
# moved (the speed boards follow the quote server's ranking, asked for every few seconds).
close_account_popups
page="d['home_page']"
filled="d['view'] == 3 and len($page['charts']) == 3 \
  and all(c.get('stock') == c['index'] and c.get('filled', 0) > 0 for c in $page['charts']) \
  and len($page['rankings']) == 8 and all(b['count'] == 10 and len(b['rows']) > 0 and b['rows'][0]['id'] > 0 for b in $page['rankings']) \
  and len($page['sector_monitor'][0]['rows']) > 5 and len($page['sector_stocks']['rows']) > 0 \
  and len($page['news']) > 0 and len($page['news'][0]['rows']) > 0 and all(r['title'] for r in $page['news'][0]['rows'])"
wait_probe "$filled" 60 "the home page's panes filled"
panes="[c['screen'] for c in $page['charts']] + [b['screen'] for b in $page['rankings']] \
  + [$page['sector_monitor'][0]['screen'], $page['sector_stocks']['screen'], $page['news'][0]['screen']]"
wait_all_painted "$panes" "the home page's panes" 30 0.01 3
shoot home_page
query
drawn=$(probe_value "[s['hash'] for s in $panes[:-1]]")
figures="[[[c['filled'], c['last_close']] for c in $page['charts']], \
  [[[r['id'], r['price'], r['value']] for r in b['rows']] for b in $page['rankings']], \
  [[r['name'], r['change'], r['volume']] for r in $page['sector_monitor'][0]['rows']], \
  [[r['id'], r['price'], r['volume']] for r in $page['sector_stocks']['rows']]]"
before=$(probe_value "$figures")
wait_probe "$filled and all(all(a != b for a, b in zip(now, then)) for now, then in zip($figures[:2], $before[:2])) \
  and all(now != then for now, then in zip($figures[2:], $before[2:]))" 30 "every pane of the home page to move"
# Their pixels too, the news aside.
wait_probe "all(s['hash'] != h for s, h in zip($panes[:-1], $drawn))" 30 "the pixels of every pane but the news to change"
shoot home_page_moved

# Clicks on the sector monitor's 概念板块 tab and the news pane's second tab show their lists
# filled too.
tab_of() { echo "[t for t in $page['$1'] if t['caption'] == '$2' and 'tab' in t]"; }
click "$(tab_of sector_tabs 概念板块)[0]['tab']"
click "$(tab_of news_tabs 公司公告)[0]['tab']"
wait_probe "$(tab_of sector_tabs 概念板块)[0]['selected'] and len($page['sector_monitor']) == 2 \
  and len($page['sector_monitor'][1]['rows']) > 0 and $(tab_of news_tabs 公司公告)[0]['selected'] \
  and len($page['news']) == 2 and len($page['news'][1]['rows']) > 0 and all(r['title'] for r in $page['news'][1]['rows'])" \
  30 "the concept boards and the second news tab filled"
shoot home_page_tabs

[ -s "$home/SimAccounts.txt" ] || fail "the simulated server keeps no accounts file"
grep -q vantora "$home/SimAccounts.txt" && fail "the accounts file holds a password in the clear"
close_and_confirm
python3 - "$home/Data/SystemSetting.Dat" <<'PY' || fail "the setting holds the password in the clear"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(1 if "vantora".encode("utf-16-le") in data or b"vantora" in data else 0)
PY
echo "screenshots: $renders/e2e_login_*.png"
