#!/usr/bin/env bash
# End to end: 600000 chosen in the keyboard wizard and F10 pressed show the basic-data page
# with the company information the start-up installed, "最新提示" first; a click on
# "公司概况" shows that section. The tab of the web version shows the stock's F10 page from
# the terminal's simulated page server. "历史数据下载" in the 系统 menu opens the download
# centre; with the class chooser folded out and every A-share class checked, "补充全部" and
# "下载" fetch the day bars of the market's ten stocks, the run ends "下载完毕", and each stock's
# day file is on disk; "退出" closes the dialog.
# Usage: f10_download.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" f10_download
. "$(dirname "$0")/session.sh" f10_download
export VANTORA_SIM_STOCKS=10
code=600000
id=$(stock_id_of ${code}SH)

f10="[p['f10'] for p in d['panes'] if 'f10' in p][0]"
web="[p for p in d['panes'] if p['kind'] == '个股基本信息(网页版)'][0]"
download="d['download']"

# Clicks the middle of a screen rectangle [left, top, right, bottom] given as Python text.
click_rect() {
  local x y
  read -r x y <<<"$(python3 -c "r = $1; print((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)")"
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
}

start_display
start_program

# 1. F10 on 600000: the basic-data page, its text window active on the stock's record.
choose_stock "$code" "$id"
xdotool key F10
wait_probe "d['page']['kind'] == 3 and any('f10' in p for p in d['panes']) and $f10['active'] \
            and $f10['stock'] == $id and $f10['text'].startswith('【最新提示】')" 60 "the F10 text of $code"
shoot latest

# 2. "公司概况" clicked: its section.
click_rect "$(probe_value "[b['rect'] for b in $f10['buttons'] if b['caption'] == '公司概况'][0]")"
wait_probe "$f10['section'] == 1 and $f10['text'].startswith('【公司概况】') \
            and [b['checked'] for b in $f10['buttons'] if b['id'] == 10001] == [True]" 30 "the 公司概况 section"
shoot profile

# 3. The web version's tab: the stock's page from the simulated page server.
click_rect "$(probe_value "$web['tab']")"
wait_probe "'web' in $web and $web['web']['visible'] and $web['web']['title'].endswith('($code) 个股资料') \
            and $web['web']['location'].startswith('http://127.0.0.1:') and $web['web']['refused'] == []" 60 \
  "the web version of $code"
sleep 1  # the engine paints the page after its title is known
shoot web

# 4. 系统 → 历史数据下载: the download centre, folded in, the day bars from a chosen date.
click_rect "$(probe_value "[m['rect'] for m in d['menu'] if m['caption'] == '系统(&X)'][0]")"
wait_probe "any(i['text'] == '历史数据下载' for i in $menu_items)" 30 "the 系统 menu"
click_rect "$(probe_value "[i['rect'] for i in $menu_items if i['text'] == '历史数据下载'][0]")"
wait_probe "$download['open'] and $download['start_choice'] == 3 and not $download['classes_visible'] \
            and [c['text'] for c in $download['cells']] == ['等待指令'] * 5" 30 "the download centre"
shoot dialog

# 5. The class chooser folded out, every A-share class checked, all day bars downloaded.
click_rect "$(probe_value "$download['buttons']['249']['rect']")"
wait_probe "$download['classes_visible'] and $download['buttons']['249']['caption'] == '股票范围设定<<'" 30 \
  "the class chooser"
tick_a_share_classes
click_rect "$(probe_value "$download['buttons']['351']['rect']")"
click_rect "$(probe_value "$download['buttons']['357']['rect']")"
wait_probe "len($download['stocks']) == 10 and not $download['running'] and $download['cells'][0]['text'] == '下载完毕' \
            and $download['cells'][1]['text'] == '下载完毕' and $download['cells'][0]['upper'] == 10 \
            and $download['buttons']['357']['caption'] == '下载'" 120 "the download of ten stocks"
shoot downloaded

# The day files are on disk, one per stock, each holding bars.
for stock in $(probe_value "' '.join(str(s) for s in $download['stocks'])"); do
  file="$home/Data/Day/$stock.day"
  [ -s "$file" ] || fail "no day file for stock $stock"
done

# 6. "退出" closes the dialog.
click_rect "$(probe_value "$download['buttons']['359']['rect']")"
wait_probe "not $download['open']" 30 "the dialog closed"
stop_program
echo "screenshots: $renders/e2e_f10_download_*.png"
