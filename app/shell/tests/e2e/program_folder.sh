# Sourced by the end-to-end scripts: a temporary program folder with the default driver and
# the settings texts, the renders folder, and the environment that runs the program there
# under Xvfb with the simulated market. Expects $program and $renders; sets $home and $shot
# (the screenshot <renders>/e2e_<name>.png for the name given as the first argument), and
# exports $VANTORA_E2E_LOGIN, the script that logs in to the started program as a user does
# (the account server is the simulated one the program starts; log_in.sh).
bin=$(dirname "$program")
home=$(mktemp -d)
trap 'if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; rm -rf "$home"' EXIT
mkdir -p "$home/driver" "$renders"
cp "$bin/driver/Twinfeed.drv" "$bin/driver/LyPowerStock.dll" "$home/driver/"
cp "$bin/NewsSettings.txt" "$bin/SettingsServer.txt" "$home/"
shot="$renders/e2e_$1.png"
rm -f "$shot"

# The Python interpreter itself, looked up once: a version manager's shim ahead of it in PATH
# costs seconds a call on a loaded machine, and the scenarios ask Python often. Scripts that
# source this file and their subshells call python3 through it.
E2E_PYTHON=$(command python3 -c 'import sys; print(sys.executable)')
export E2E_PYTHON
python3() { "$E2E_PYTHON" "$@"; }

# The copied driver finds the program's libraries where the build put them.
export VANTORA_HOME="$home" LD_LIBRARY_PATH="$bin" VANTORA_SIM_STOCKS=50 VANTORA_SCREENSHOT="$shot"
VANTORA_E2E_LOGIN="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/log_in.sh"
export VANTORA_E2E_LOGIN
export QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai

# A display of its own: Xvfb picks a free number itself and writes it once it takes
# connections (`xvfb-run -a` can choose a number another test's display is taking at the
# same moment). It does not reset when the program goes, so a restart never meets a display
# mid-reset. Two servers started at the same moment may still pick the same number, and the
# loser ends at once: its end closes the pipe, so the read sees it without waiting, and a
# fresh server is started on a fresh pipe. The screen is 1600x1000 unless VANTORA_E2E_SCREEN
# names another size (1024x768: what a small monitor leaves the windows). Sets $xvfb_pid and
# exports DISPLAY.
xvfb_pid=""
start_display() {
  local fifo number attempt
  for attempt in 1 2 3 4 5; do
    fifo="$home/display$attempt"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${VANTORA_E2E_SCREEN:-1600x1000}x24" -nolisten tcp -noreset 3>"$fifo" >>"$home/xvfb.log" 2>&1 &
    xvfb_pid=$!
    number=""
    read -r -t 60 number <"$fifo" || true
    rm -f "$fifo"
    if [ -n "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$number"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    echo "display attempt $attempt failed: $(tail -n 2 "$home/xvfb.log" | tr '\n' ' ')" >&2
    sleep "$attempt"
  done
  echo "no display"
  return 1
}

# Runs a command on a display of its own and takes the display away after it.
on_display() {
  local status=0
  start_display || return 1
  "$@" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return "$status"
}
