# Sourced by the end-to-end scenarios after program_folder.sh: a display of their own, the
# program started and stopped on it, the test-only state query, screenshots per step and
# waits that poll for a condition with a generous bound (a loaded two-core machine starts
# the program slowly). Expects $program, $renders and $home; the scenario's name is $1 of
# program_folder.sh ($scenario).
scenario=$1
probe_file="$home/probe.json"
probe_py="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/probe.py"
# The scenario's start, for the progress lines (probe.py's too).
E2E_START=$(date +%s)
export E2E_START
export VANTORA_PROBE="$probe_file"
# The start-up's own screenshot would come long after the scenario; each step asks for its own.
export VANTORA_SCREENSHOT_DELAY=60000
pid=""
# The sanitized program's scenarios scale every wait (probe.py's too); here in whole numbers.
wait_scale=${VANTORA_E2E_WAIT_SCALE:-1}
wait_scale=${wait_scale%%.*}
# The seconds a page of the browser engine may take (menu_walk.py's too): its first page starts
# the engine's own processes, which beside three crowded test runs took just over a minute.
export E2E_WEB_WAIT=180
web_wait=$E2E_WEB_WAIT
# Looks of a tenth of a second each for a wait of $1 tenths, scaled.
looks() { seq 1 $(($1 * ${wait_scale:-1})); }

# Runs on every exit, a failed one too: a program that already ended must not stop the
# clean-up before the display goes.
finish() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap finish EXIT

# The message goes to standard error, so that a failure inside $(...) is seen too; without
# one (probe.py has said what failed), only the state is kept and the scenario ends.
fail() {
  [ $# -gt 0 ] && echo "FAILED: $*" >&2
  [ -s "$probe_file" ] && cp "$probe_file" "$renders/e2e_${scenario}_last_probe.json"
  # What the program said last (a sanitizer's report of why it ended, say).
  if [ -s "$home/program.log" ]; then
    echo "--- the program's output, last lines ---" >&2
    tail -n 60 "$home/program.log" >&2
  fi
  exit 1
}

alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended early"; }

# The program's visible windows with a title of their own: the main window (the splash, the
# wizard and other pop-ups show the program's file name or nothing).
main_windows() {
  local window name
  for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    name=$(xdotool getwindowname "$window" 2>/dev/null || true)
    [ -n "$name" ] && [ "$name" != "$(basename "$program")" ] && echo "$window"
  done
}

start_program() {
  rm -f "$probe_file"
  "$program" >>"$home/program.log" 2>&1 &
  pid=$!
  "$VANTORA_E2E_LOGIN" "$pid" || fail "no login"
  step "logged in"
  # The first page is up once the probe can see it.
  wait_probe 'd["frame"] and d["view"] != 0' 120 "the first page"
  close_account_popups
}

# The account server's pop-up message rises at the bottom right after each login, over what
# lies there: a user closes it before working there. Waits for the message, then clicks the
# window's close button until it no longer stands above the screen's bottom (one that sank by
# itself meanwhile needs nothing).
close_account_popups() {
  local x y _ risen windows='d["account"]["popup_windows"]'
  wait_probe 'd["account"]["popups"]' 30 "the account server's pop-up message"
  for _ in 1 2 3 4 5 6; do
    # It rises a few pixels a timer tick, each tick a move of an X window: with the machine
    # crowded eight times over, the rise took longer than half a minute.
    wait_probe "not $windows or any('close' in w for w in $windows)" 90 "the pop-up message risen whole or gone"
    [ "$(probe_value "len($windows)")" = 0 ] && return 0
    # One look gives both: one that sinks by itself meanwhile leaves nothing to click.
    read -r risen x y <<<"$(probe_value "' '.join(str(v) for v in ([len([w for w in $windows if 'close' in w])] + \
      [(r[0] + r[2]) // 2 for w in $windows if 'close' in w for r in [w['close']]][:1] + \
      [(r[1] + r[3]) // 2 for w in $windows if 'close' in w for r in [w['close']]][:1]))")"
    [ -n "$y" ] || continue
    xdotool mousemove "$x" "$y" click 1
    wait_probe "len([w for w in $windows if 'close' in w]) < $risen" 30 "the pop-up message closed"
  done
  fail "the account server's pop-up message stays"
}

# Quits with the close command of a session (SIGTERM), which saves the stores.
stop_program() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# Asks the running program for its state; the JSON lands in $probe_file.
query() { python3 "$probe_py" query "$pid" "$probe_file" || fail; }

# The value of a Python expression over the last answer `d` (probe.py value, which names
# the helpers an expression may use: painted(), windows(), described()); lists and objects
# as Python text, so that a later condition can compare with them.
probe_value() { python3 "$probe_py" value "$probe_file" "$1"; }

# A line of progress on standard error: the seconds since the scenario began, and what is now
# there (ctest shows them for a scenario that fails or runs out of time).
step() { echo "[$(($(date +%s) - E2E_START))s] $*" >&2; }

# A window kind a check of the screenshot found painted, and one a failing check looked at,
# for paint_off.py (as probe.py's checks note theirs; probe.py's checked_unit() names it).
note_checked() {
  if [ -n "${VANTORA_E2E_CHECKED:-}" ] && [ -n "$1" ]; then echo "$1" >>"$VANTORA_E2E_CHECKED"; fi
}
note_failed() {
  if [ -n "${VANTORA_E2E_FAILED:-}" ] && [ -n "$1" ]; then echo "$1" >>"$VANTORA_E2E_FAILED"; fi
}

# Asks until the Python condition over `d` holds, for at most the seconds given.
wait_probe() { python3 "$probe_py" wait "$pid" "$probe_file" "${2:-60}" "$1" "${3:-$1}" || fail; }

# After a dialog, a message box or the wizard has gone: waits until the condition $1 holds and
# the window under it is active again, the main window or the dialog titled $4; $2 names what
# closed. The keyboard and the mouse come back to that window only once it is active, a moment
# after the dialog went (long on a crowded machine), and a click or key sent before is lost.
wait_closed() {
  local active="d['active'] == 'frame'"
  [ -n "${4:-}" ] && active="d['active_window'].get('caption') == '$4' and not d['active_window'].get('message_box')"
  wait_probe "($1) and $active" "${3:-30}" "$2, ${4:-the main window} active again"
}

# Waits until the screen digest $1 (a Python expression over the answer, a window's
# "screen") shows the window painted: at least the share given after the seconds off its
# background colour, in at least the colours given (a window that paints nothing shows one);
# fails naming $2 and what the screen shows there.
wait_painted() { python3 "$probe_py" painted "$pid" "$probe_file" "${3:-30}" "[$1]" "$2" "${4:-0.01}" "${5:-3}" || fail; }

# Each of the screen digests the Python list $1 gives, waited for as wait_painted does; $2
# names them. An empty list fails.
wait_all_painted() { python3 "$probe_py" painted "$pid" "$probe_file" "${3:-30}" "$1" "$2" "${4:-0.01}" "${5:-3}" || fail; }

# Waits until every chart of the Python list $1 (charts of the answer, each with its "plot")
# shows its bars and lines in its plot, as probe.py's plotted() judges; $2 names them.
wait_plotted() { python3 "$probe_py" plotted "$pid" "$probe_file" "${3:-60}" "$1" "$2" || fail; }

# Waits until the pixels of the screen digest $1 change from what the next answer shows
# (the market moved what the window draws); fails naming $2.
wait_screen_moves() { python3 "$probe_py" moves "$pid" "$probe_file" "${3:-60}" "$1" "$2" || fail; }

# The screen as the program sees it, saved as <renders>/e2e_<scenario>_<step>.png.
shoot() {
  rm -f "$shot"
  kill -USR1 "$pid" 2>/dev/null || fail "the program ended early"
  local _
  for _ in $(looks 300); do
    [ -s "$shot" ] && break
    alive
    sleep 0.1
  done
  [ -s "$shot" ] || fail "no screenshot for $1"
  mv "$shot" "$renders/e2e_${scenario}_$1.png"
}

# The centre of a rectangle [left, top, right, bottom] of the last answer, as "x y".
centre() { probe_value "(lambda r: f'{(r[0] + r[2]) // 2} {(r[1] + r[3]) // 2}')($1)"; }
# A click there; the pointer rests a moment first, so that a window just shown has seen it
# come in before the button goes down.
click() {
  local x y
  read -r x y <<<"$(centre "$1")"
  [ -n "$y" ] || fail "nowhere to click: $1"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
}

# A double click at the centre of a rectangle of the last answer, after the pointer rested.
double_click() {
  local x y
  read -r x y <<<"$(centre "$1")"
  [ -n "$y" ] || fail "nowhere to double-click: $1"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click --repeat 2 --delay 80 1
}

# The visible windows of the program.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }

# Quits as a user does: the close button at the frame's top right corner, then Yes on the
# question, whose default button is No (Shift+Tab moves to Yes, Enter presses it). Takes the
# screenshot <name> of the question when a name is given; fails unless the program ends
# cleanly.
close_and_confirm() {
  answer_close_with_yes "${1:-}"
  local _ status=0
  for _ in $(looks 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program is still running after the close"
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The close button and Yes on the question, as above, without waiting for the end.
answer_close_with_yes() {
  local frame x y windows _
  frame=$(probe_value "d['frame_rect']")
  x=$(python3 -c "r = $frame; print(r[2] - 8)")
  y=$(python3 -c "r = $frame; print(r[1] + 8)")
  windows=$(visible_windows)
  xdotool mousemove "$x" "$y" click 1
  for _ in $(looks 300); do
    [ "$(visible_windows)" -gt "$windows" ] && break
    alive
    sleep 0.1
  done
  [ "$(visible_windows)" -gt "$windows" ] || fail "no question on closing"
  sleep 0.5
  xdotool key shift+Tab
  sleep 0.5
  [ -n "${1:-}" ] && shoot "$1"
  xdotool key Return
}

# Types $1 into the running terminal: the first key opens the keyboard wizard, the rest go
# into its text box once it shows (typed at once, they reached a crowded machine before the
# wizard did), until it lists an entry of $1 first.
type_into_wizard() {
  xdotool type --delay 100 "${1:0:1}"
  wait_probe 'd["wizard"]' 30 "the keyboard wizard"
  xdotool type --delay 100 "${1:1}"
  wizard_lists "$1"
}

# Types a stock code into the running terminal; Enter chooses the first row once the wizard
# lists the stock there. Waits until the wizard has gone, the stock is selected and the main
# window has the keys again.
choose_stock() {
  local code=$1 id=$2
  type_into_wizard "$code"
  xdotool key Return
  wait_closed "not d['wizard'] and d['stock']['id'] == $id" "stock $code chosen"
}

# Waits until the open wizard holds the text $1 and lists an entry of that code first.
wizard_lists() {
  wait_probe "d['wizard'] and d.get('wizard_text') == '$1' and d.get('wizard_items', [''])[0].upper().startswith('$1'.upper())" \
    30 "the wizard to list $1 first"
}

# The stock id of a code with its market ("600001SH"): each character times ten to the
# power of its place.
stock_id_of() {
  python3 -c '
import sys
stock_id = 0
for place, ch in enumerate(sys.argv[1]):
    stock_id = (stock_id + ord(ch) * 10 ** place) & 0xFFFFFFFF
print(stock_id)' "$1"
}

# The entries of the open pop-up menus.
menu_items="[e for p in d['popups'] if 'menu' in p for e in p['menu']]"

# Chooses the entry $2 of the menu bar's menu $1 with two clicks.
choose_from_menu() {
  click "[m['rect'] for m in d['menu'] if m['caption'] == '$1'][0]"
  wait_probe "any(i['text'] == '$2' for i in $menu_items)" 30 "the menu $1"
  click "[i['rect'] for i in $menu_items if i['text'] == '$2'][0]"
}

# 系统 → 历史数据下载 as a user chooses it: the download centre, its class chooser folded out,
# every A-share class checked, "补充全部" and "下载": the day bars of every stock are on their way.
start_day_bar_download() {
  local download="d['download']"
  choose_from_menu '系统(&X)' 历史数据下载
  wait_probe "$download['open']" 30 "the download centre"
  click "$download['buttons']['249']['rect']"
  wait_probe "$download['classes_visible']" 30 "the class chooser"
  tick_a_share_classes
  click "$download['buttons']['351']['rect']"
  click "$download['buttons']['357']['rect']"
}

# The day bars of the A-share classes, as a user fetches them before a search or a
# statistic: the download started, and the centre closed once done.
download_day_bars() {
  local download="d['download']"
  start_day_bar_download
  wait_probe "len($download['stocks']) > 0 and not $download['running'] and $download['cells'][0]['text'] == '下载完毕'" \
    120 "the day bars downloaded"
  click "$download['buttons']['359']['rect']"
  wait_closed "not $download['open']" "the download centre closed"
}

# The program's own pop-up window titled $1, one of its controls by id, and a tree
# control's shown items.
popup() { echo "[p for p in d['popups'] if p['title'] == '$1']"; }
control() { echo "[c for c in $(popup "$1")[0]['controls'] if c['id'] == $2][0]"; }
items() { echo "$(control "$1" "$2")['items']"; }
# The item of the tree $2 of the window $1 whose text starts with $3, once it shows.
item_rect() {
  wait_probe "len($(popup "$1")) == 1 and any(i['text'].startswith('$3') for i in $(items "$1" "$2"))" 30 "the item $3"
  echo "[i['rect'] for i in $(items "$1" "$2") if i['text'].startswith('$3')][0]"
}
# Clicks into the field $2 of the window $1, selects what it holds and types $3.
type_into() {
  click "$(control "$1" "$2")['rect']"
  xdotool key ctrl+a
  xdotool type --delay 60 "$3"
}

# Opens the drop-down list of the field $2 of the window $1 with a click on its arrow and,
# once the list shows, sends it the keys $3...: keys sent before it opened went to the field
# (on a crowded machine the list took longer than a fixed pause).
pick_in_list() {
  local window=$1 field=$2
  shift 2
  # The arrow: the field's last sixteen pixels.
  click "(lambda r: [r[2] - 16, r[1], r[2], r[3]])($(control "$window" "$field")['rect'])"
  wait_probe "d['popup']" 30 "the list of field $field open"
  xdotool key "$@"
}

# Waits until the window titled $1 is active with a control of it holding the keyboard: keys
# typed before that went elsewhere.
wait_keys_in() {
  wait_probe "d['active_window'].get('caption') == '$1' and d['active_window'].get('focus_id', 0) != 0" 30 \
    "the keys in $1"
}

# A click on the frame's title bar, so that keys go to the main window.
activate_frame() {
  local x y
  read -r x y <<<"$(python3 -c "r = $(probe_value "d['frame_rect']"); print((r[0] + r[2]) // 2, r[1] + 8)")"
  xdotool mousemove "$x" "$y" click 1
  wait_probe "d['active'] == 'frame'" 30 "the main window to be active"
}

# Ticks every A-share class in the download centre's folded-out class chooser; the check
# box sits at the row's left end.
tick_a_share_classes() {
  local download="d['download']" type checked x y
  for type in 2 14 15; do
    checked=$(probe_value "[c['checked'] for c in $download['classes'] if c['type'] == $type]")
    [ "$checked" = "[False]" ] || continue
    read -r x y <<<"$(python3 -c "r = $(probe_value "[c['rect'] for c in $download['classes'] if c['type'] == $type][0]"); \
      print(r[0] + 10, (r[1] + r[3]) // 2)")"
    xdotool mousemove "$x" "$y" click 1
    wait_probe "[c['checked'] for c in $download['classes'] if c['type'] == $type] == [True]" 30 "class $type checked"
  done
}

# Right-clicks the item and picks the menu entry $4.
menu_on_item() {
  local rect x y
  rect=$(item_rect "$1" "$2" "$3")
  read -r x y <<<"$(centre "$rect")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 3
  wait_probe "any('menu' in p and any(e['text'] == '$4' for e in p['menu']) for p in d['popups'])" 30 "the menu on $3"
  click "[e['rect'] for p in d['popups'] if 'menu' in p for e in p['menu'] if e['text'] == '$4'][0]"
}
