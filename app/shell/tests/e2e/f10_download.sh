#!/usr/bin/env bash
# End to end: 600000 chosen in the keyboard wizard and F10 pressed show the basic-data page
# with the company information the start-up installed, "最新提示" first; a click on
# "公司概况" shows that section. The tab of the web version shows the stock's F10 page from
# the terminal's simulated page server. "历史数据下载" in the 系统 menu opens the download
# centre; with the class chooser folded out and every A-share class checked, "补充全部" and
# "下载" fetch the day bars of the market's ten stocks, the run ends "下载完毕", and each stock's
# day file is on disk, whole (its CRC-32 matches) and holding bars; "退出" closes the dialog.
# The screen shows the company information, the web page and the download centre drawn.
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
wait_painted "$f10['screen']" "the company information"
shoot latest

# 2. "公司概况" clicked: its section.
click_rect "$(probe_value "[b['rect'] for b in $f10['buttons'] if b['caption'] == '公司概况'][0]")"
wait_probe "$f10['section'] == 1 and $f10['text'].startswith('【公司概况】') \
            and [b['checked'] for b in $f10['buttons'] if b['id'] == 10001] == [True]" 30 "the 公司概况 section"
wait_painted "$f10['screen']" "the 公司概况 section"
shoot profile

# 3. The web version's tab: the stock's page from the simulated page server. Not over the
# sanitized program ($VANTORA_E2E_SKIP_WEB): the page is the browser engine's work, which
# the instrumented allocator slows past any wait on a crowded machine; the default build's
# run checks it.
if [ "${VANTORA_E2E_SKIP_WEB:-0}" != 1 ]; then
  click_rect "$(probe_value "$web['tab']")"
  wait_probe "'web' in $web and $web['web']['visible'] and $web['web']['title'].endswith('($code) 个股资料') \
              and $web['web']['location'].startswith('http://127.0.0.1:') and $web['web']['refused'] == []" "$web_wait" \
    "the web version of $code"
  # The engine paints the page after its title is known.
  wait_painted "$web['web']['screen']" "the web version of $code"
  shoot web
fi

# 4. 系统 → 历史数据下载: the download centre, folded in, the day bars from a chosen date.
click_rect "$(probe_value "[m['rect'] for m in d['menu'] if m['caption'] == '系统(&X)'][0]")"
wait_probe "any(i['text'] == '历史数据下载' for i in $menu_items)" 30 "the 系统 menu"
click_rect "$(probe_value "[i['rect'] for i in $menu_items if i['text'] == '历史数据下载'][0]")"
wait_probe "$download['open'] and $download['start_choice'] == 3 and not $download['classes_visible'] \
            and [c['text'] for c in $download['cells']] == ['等待指令'] * 5" 30 "the download centre"
wait_painted "$download['screen']" "the download centre"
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

# The day files are on disk, one per stock, each whole and holding bars: the CRC-32 of the
# rest, then the bars of 48 bytes each and their count after them, in ascending time.
stocks=$(probe_value "' '.join(str(s) for s in $download['stocks'])")
python3 - "$home/Data/Day" $stocks <<'EOF' || fail "the day files"
import os, struct, sys, zlib
folder, stocks = sys.argv[1], sys.argv[2:]
for stock in stocks:
    path = os.path.join(folder, stock + '.day')
    if not os.path.exists(path):
        sys.exit(f'no day file for stock {stock}')
    data = open(path, 'rb').read()
    if len(data) < 8 or struct.unpack('<I', data[:4])[0] != zlib.crc32(data[4:]):
        sys.exit(f'the day file of stock {stock} is damaged')
    count = struct.unpack('<I', data[-4:])[0]
    if count == 0 or len(data) != 8 + 48 * count:
        sys.exit(f'the day file of stock {stock} holds {count} bars in {len(data)} bytes')
    times = [struct.unpack_from('<q', data, 4 + 48 * i)[0] for i in range(count)]
    if times != sorted(set(times)):
        sys.exit(f'the bars of stock {stock} are out of order')
print(f'{len(stocks)} day files, whole, with bars')
EOF

# 6. "退出" closes the dialog.
click_rect "$(probe_value "$download['buttons']['359']['rect']")"
wait_probe "not $download['open']" 30 "the dialog closed"
stop_program
echo "screenshots: $renders/e2e_f10_download_*.png"
