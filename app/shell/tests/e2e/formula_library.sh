#!/usr/bin/env bash
# End to end: Ctrl+F opens the formula manager on the library page with its eight buttons;
# 新公式组 adds a directory under 技术指标 and 建新公式 a formula in it; 导出 writes the
# directory's formula to an export file, and 导入 into the same directory adds it back as
# "<name>(导入)". A session ended (SIGTERM) with the delete question open, and then with the
# import question open, deletes and imports nothing: after each restart the library is as
# before. After quitting, the export file and the formula table FormulaLib.dat hold the
# formulas. The screen shows the manager, the name box and the editor drawn, and the file
# dialog of 导入 with the export file's size and date whole in its columns.
# Usage: formula_library.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" formula_library
. "$(dirname "$0")/session.sh" formula_library
group=E2EGROUP
formula=E2EF
export_file="$home/e2e_export.exp"

manager="d['formula_manager']"
editor="[p for p in d['popups'] if p['title'] == '公式编辑器']"
input="[p for p in d['popups'] if p['title'] == '请输入新的目录名称']"
message="d['active_window'].get('message_box', {}).get('text', '')"

# The centre of a screen rectangle [left, top, right, bottom], as "x y".
centre() { python3 -c "r = $1; print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)"; }
# Clicks the library item whose text starts with $1 and waits until it is selected.
click_item() {
  local rect
  wait_probe "any(i['text'].startswith('$1') for i in $manager['items'])" 30 "the item $1"
  rect=$(probe_value "[i['rect'] for i in $manager['items'] if i['text'].startswith('$1')][0]")
  read -r x y <<<"$(centre "$rect")"
  xdotool mousemove "$x" "$y" click 1
  wait_probe "any(i['selected'] for i in $manager['items'] if i['text'].startswith('$1'))" 30 "$1 selected"
}
# Clicks the command bar's button of the id once it is enabled.
click_button() {
  wait_probe "any(b['enabled'] for b in $manager['buttons'] if b['id'] == $1)" 30 "button $1 enabled"
  read -r x y <<<"$(centre "$(probe_value "[b['rect'] for b in $manager['buttons'] if b['id'] == $1][0]")")"
  xdotool mousemove "$x" "$y" click 1
}
# Types the path into the open file dialog and accepts it; with a second argument, the
# dialog is shot under that name first (its file list with the files' sizes and dates).
choose_file() {
  wait_probe "d['active_window']['file_dialog']" 30 "the file dialog"
  sleep 0.5
  if [ $# -gt 1 ]; then shoot "$2"; fi
  xdotool type --delay 30 "$1"
  xdotool key Return
}
# Answers the message box with the text $1 with its default button (OK).
confirm() {
  wait_probe "$message == '$1'" 30 "the question $1"
  shoot "$2"
  xdotool key Return
  wait_closed "$message == ''" "the question answered" 30 公式管理器
}

start_display
start_program
# The keys go to the main window, as after a user's click on it.
xdotool windowfocus --sync "$(main_windows | head -1)" 2>/dev/null || true
sleep 0.5
xdotool key ctrl+f
wait_probe "$manager['open'] and $manager['page'] == 0 and len($manager['buttons']) == 8" 30 "the formula manager"
[ "$(probe_value "[b['text'] for b in $manager['buttons']]")" = \
  "['新公式组', '建新公式', '编辑公式', ' 删  除 ', '设为常用', ' 导  入 ', ' 导  出 ', ' 退  出 ']" ] ||
  fail "the command bar's captions"
wait_painted "$manager['screen']" "the formula manager"
shoot manager

# A new directory under 技术指标.
click_item 技术指标
click_button 588
wait_probe "len($input) == 1" 30 "the directory name box"
wait_painted "$input[0]['screen']" "the directory name box"
wait_keys_in 请输入新的目录名称
xdotool type --delay 60 "$group"
xdotool key Return
wait_closed "len($input) == 0 and any(i['text'] == '$group' and i['selected'] for i in $manager['items'])" \
  "the new directory" 30 公式管理器

# A new formula in it, written in the formula editor.
click_button 589
wait_probe "len($editor) == 1" 30 "the formula editor"
wait_painted "$editor[0]['screen']" "the formula editor"
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 259][0]")")"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
xdotool type --delay 60 "$formula"
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 99][0]")")"
xdotool mousemove "$x" "$y" click 1
sleep 0.3
xdotool type --delay 40 'X: MA(CLOSE(),5);'
read -r x y <<<"$(centre "$(probe_value "[c['rect'] for c in $editor[0]['controls'] if c['id'] == 240][0]")")"
xdotool mousemove "$x" "$y" click 1
# The editor runs without an owner, so no window is active once it has gone: the click that
# follows reaches the manager as the window under the pointer.
wait_probe "len($editor) == 0 and any(i['text'].startswith('$formula ') and i['selected'] for i in $manager['items'])" \
  30 "the new formula in the tree"
shoot new_formula

# The directory exported to a file, then imported back into it.
click_item "$group"
click_button 594
choose_file "$export_file"
confirm "即将导出 1 个公式，确定吗？" export_question
[ -s "$export_file" ] || fail "no export file $export_file"
click_item "$group"
click_button 593
choose_file "$export_file" import_dialog
confirm "将导入1个公式?" import_question
wait_probe "any(i['text'].startswith('$formula(导入)') for i in $manager['items'])" 30 "the imported formula"
wait_painted "$manager['screen']" "the formula manager with the imported formula"
shoot imported

# The session ends (SIGTERM: a logout, a shutdown) while a question is open: nobody said
# yes, so nothing it guards happens. After a restart the library holds what it held, with
# the delete question and then with the import question open.
size="$manager['library_size']"
formulas=$(probe_value "$size")
# Opens the formula manager after a start.
open_manager() {
  xdotool windowfocus --sync "$(main_windows | head -1)" 2>/dev/null || true
  sleep 0.5
  xdotool key ctrl+f
  wait_probe "$manager['open'] and $manager['page'] == 0" 30 "the formula manager"
  wait_painted "$manager['screen']" "the formula manager after a restart"
}
# Ends the session with the question starting with $1 open, starts again, and checks the library.
end_with_question_open() {
  wait_probe "$message.startswith('$1')" 30 "the question $1"
  shoot "$2"
  stop_program
  start_program
  wait_probe "$size == $formulas" 30 "the library as before the session ended ($formulas records)"
}
click_item "$formula "
click_button 591
end_with_question_open "此操作将删除当前公式,您确定吗?" delete_question_at_end
open_manager
# The directory opens on the right arrow, as it does for a user: the formula is there still.
click_item "$group"
xdotool key Right
click_item "$formula "
click_item "$group"
click_button 593
choose_file "$export_file"
end_with_question_open "将导入" import_question_at_end
open_manager
shoot after_ended_questions

click_button 595
wait_probe "not $manager['open'] and not d['modal']" 30 "the manager closed"
stop_program

# The export file and the formula table hold the formulas (records keep their names in
# UTF-16LE).
python3 - "$export_file" "$home/Data/FormulaLib.dat" "$formula" <<'PY' || fail "the files lack the formulas"
import sys
export = open(sys.argv[1], 'rb').read()
table = open(sys.argv[2], 'rb').read()
name = sys.argv[3]
ok = name.encode('utf-16-le') in export and (name + '(导入)').encode('utf-16-le') not in export
ok = ok and (name + '(导入)').encode('utf-16-le') in table and 'E2EGROUP'.encode('utf-16-le') in table
sys.exit(0 if ok else 1)
PY
echo "screenshots: $renders/e2e_formula_library_*.png"
