#!/usr/bin/env bash
# End to end: under Xvfb the program comes up on the simulated market; a stock code typed
# with real key presses opens the keyboard wizard, which the screen shows painted with the
# code and its candidates; Enter chooses the stock, the wizard goes, and the screen shows
# that stock's chart page with its main chart drawn. The stores the program saves as it ends
# say that the stock was chosen in the wizard (recent stocks) and that its chart page was
# opened (the stock shown by default).
# Usage: wizard.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" wizard_stock_chart
. "$(dirname "$0")/session.sh" wizard_stock_chart

code=600001
market=SH
id=$(stock_id_of $code$market)
wizard="windows('CStock_KeyInput_Wnd')"
main="[c for p in d['panes'] for c in p.get('charts', []) if c['main'] and c.get('visible') and c.get('stock') == $id]"

start_display
start_program
activate_frame
# The first digit reaches the main window and opens the wizard; the rest go into its text box.
xdotool type --delay 100 "${code:0:1}"
wait_probe "d['wizard'] and len($wizard) == 1" 30 "the keyboard wizard"
xdotool type --delay 100 "${code:1}"
wizard_lists "$code"
wait_painted "$wizard[0]['screen']" "the keyboard wizard"
shoot wizard
xdotool key Return
wait_probe "not d['wizard'] and not $wizard and d['stock']['id'] == $id and d['view'] == 2 and len($main) == 1" 30 \
  "the chart page of $code"
wait_painted "$main[0]['screen']" "the main chart of $code" 60 0.02 8
wait_plotted "$main" "the main chart of $code"
shoot chart
stop_program

# The stock id of the code as the little-endian bytes the stores keep it in.
python3 - "$id" "$home/Data/RecallStock.Dat" "$home/Data/SystemSetting.Dat" <<'EOF' || fail "the stores lack the stock"
import sys
needle = int(sys.argv[1]).to_bytes(4, "little")
failed = False
for path, what in ((sys.argv[2], "the recent stocks"), (sys.argv[3], "the stock shown by default")):
    with open(path, "rb") as f:
        if needle not in f.read():
            print(f"the stock is not among {what} ({path})")
            failed = True
sys.exit(1 if failed else 0)
EOF
echo "screenshots: $renders/e2e_wizard_stock_chart_*.png"
