#!/usr/bin/env bash
# Logs in to the running program as a user does: waits for its login dialog ("登录服务器"),
# types the account into the account box (where the focus starts), Tab, the password, and
# Enter; then waits until the dialog has gone (the server said yes) or, with "expect-fail",
# until the failure's message box is up over it.
# Usage: log_in.sh <pid> [account] [password] [expect-fail]
pid=$1
account=${2:-800001}
password=${3:-vantora}
expect=${4:-}

visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
# The program's visible window whose title is exactly the text given (xdotool's own name
# search also finds the splash).
titled() {
  local window
  for window in $(visible); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ] && { echo "$window"; return 0; }
  done
  return 1
}
# The sanitized program's scenarios scale every wait ($VANTORA_E2E_WAIT_SCALE, whole).
scale=${VANTORA_E2E_WAIT_SCALE:-1}
scale=${scale%%.*}
alive() { kill -0 "$pid" 2>/dev/null || { echo "the program ended during its login"; exit 3; }; }

dialog=""
for _ in $(seq 1 $((900 * ${scale:-1}))); do
  dialog=$(titled 登录服务器)
  [ -n "$dialog" ] && break
  alive
  sleep 0.1
done
[ -n "$dialog" ] || { echo "no login dialog"; exit 4; }
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 40 "$account"
xdotool key Tab
xdotool type --delay 40 "$password"
before=$(visible | wc -l)
xdotool key Return

for _ in $(seq 1 $((300 * ${scale:-1}))); do
  if [ "$expect" = "expect-fail" ]; then
    [ "$(visible | wc -l)" -gt "$before" ] && exit 0
  else
    titled 登录服务器 >/dev/null || titled "登录服务器 —— 成功" >/dev/null || exit 0
  fi
  alive
  sleep 0.1
done
[ "$expect" = "expect-fail" ] && { echo "no failure message"; exit 5; }
echo "the login dialog stayed"; exit 5
