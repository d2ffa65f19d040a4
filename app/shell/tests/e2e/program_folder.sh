# Sourced by the end-to-end scripts: a temporary program folder with the default driver and
# the settings texts, the renders folder, and the environment that runs the program there
# under Xvfb with the simulated market. Expects $program and $renders; sets $home and $shot
# (the screenshot <renders>/e2e_<name>.png for the name given as the first argument).
bin=$(dirname "$program")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/driver" "$renders"
cp "$bin/driver/Twinfeed.drv" "$bin/driver/LyPowerStock.dll" "$home/driver/"
cp "$bin/NewsSettings.txt" "$bin/SettingsServer.txt" "$home/"
shot="$renders/e2e_$1.png"
rm -f "$shot"

# The copied driver finds the program's libraries where the build put them.
export VANTORA_HOME="$home" LD_LIBRARY_PATH="$bin" VANTORA_SIM_STOCKS=50 VANTORA_SCREENSHOT="$shot"
export QT_QPA_PLATFORM=xcb TZ=Asia/Shanghai
