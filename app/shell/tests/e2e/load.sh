#!/usr/bin/env bash
# End to end, under load: the simulated market pushes 5,000 quotes a second (50 securities
# at 100 rounds a second) into the running terminal for a minute, with the main window
# maximised on a stock's K-line page holding the main chart and two indicator windows, the
# quote-list page (沪深A股) open behind it, and the keyboard wizard open. Through the
# test-only state query (SIGUSR2) and /proc it measures and prints
# - the UI thread's share of a core over the minute, and its wake-ups a second;
# - how soon a key is answered: Escape closes the wizard and a digit opens it again, timed
#   from the key's delivery to the X server until the query sees the wizard's new state
#   (median, 99th percentile, worst);
# - the UI thread's longest stall (a round of its event loop) between queries, the day
#   rolls of the simulated session (every 2.41 s) included, and the most CPU time it spent in
#   one round;
# and checks, on the program's own CPU time rather than the wall clock (other work on the
# machine holds the program back now and then, and that is not the program's doing), that
# - no quote is lost between the driver and the windows: the quotes the driver handed to the
#   dispatch centre are the quotes it told the windows of (but for the one delivery that may
#   be on its way), and every chart of the page took every real-time broadcast made while
#   it lived;
# - the feed kept at least half its rate: the quotes that arrived over the minute;
# - memory does not grow after warm-up (resident set, with a tolerance);
# - the UI thread takes at most 0.75 of a core, every key is answered, and no round of the UI
#   thread's loop takes more than 250 ms of its CPU time (a key waits for one round at most);
# - the screen shows the K-line page's charts drawn, and then, with the quote list shown
#   maximised in the K-line page's place, its prices and its pixels move and the UI thread
#   takes under half a core.
# While the minute is measured the state query leaves the screen out of its answers (they
# come often); the screen is read before and after.
#
# Figures: <renders>/e2e_load_figures.txt, one "<name> <value>" line each, for the record:
#   quotes_per_s            quotes that arrived a second over the minute
#   kline_ui_share          the UI thread's share of a core on the K-line page (bound 0.75)
#   kline_ui_wakeups_per_s  its voluntary context switches a second
#   longest_round_cpu_ms    the most CPU time of one round of its loop (bound 250)
#   longest_stall_ms        the longest round by the wall clock
#   key_median_ms key_p99_ms key_worst_ms   keys answered, by the wall clock
#   rss_start_mb rss_end_mb rss_peak_mb    resident set after warm-up, at the end, peak
#   list_ui_share           the UI thread's share of a core with the quote list (bound 0.5)
# Usage: load.sh <program> <renders folder>
set -euo pipefail
program=$1
renders=$2
. "$(dirname "$0")/program_folder.sh" load
# The start-up's screenshot comes at once (grabbing and encoding the screen holds the UI
# thread for a good part of a second, so it must not fall into the measured minute); the
# test takes its own at the end.
export VANTORA_SCREENSHOT_DELAY=1
# 24 stocks and the 26 indexes, at 100 rounds a second; a fixed first session day.
export VANTORA_SIM_STOCKS=20 VANTORA_SIM_RATE=100 VANTORA_SIM_DATE=20260302
export VANTORA_PROBE="$home/probe.json"

status=0
on_display python3 - "$program" "$shot" "$renders" "$(dirname "$0")" <<'EOF' || status=$?
import json, os, signal, statistics, subprocess, sys, time

program, shot, renders = sys.argv[1:4]
sys.path.insert(0, sys.argv[4])
from probe import painted, screen_off  # noqa: E402
probe_file = os.environ["VANTORA_PROBE"]
stocks = int(os.environ["VANTORA_SIM_STOCKS"])
# A round quotes every security: the indexes, the stocks and each exchange's B shares (one
# per 100 stocks, 2 to 40), as the simulated market lists them.
b_shares = 2 * min(max(stocks // 100, 2), 40) if stocks > 0 else 0
securities = stocks + 26 + b_shares
quotes_per_second = securities * 100
load_seconds = 60
warm_up_seconds = 15
key_every_seconds = 2.5  # an Escape and a digit each time
rss_tolerance_kb = 16 * 1024  # growth allowed after warm-up
code = "600001"
# The UI thread's share of a core on the K-line page, and the most CPU time one round of its
# loop may take. With cores to spare the thread paints every tick the charts allow (25 a
# second) and takes 0.43-0.50 of a core; on a busy machine it paints fewer, but each paint
# costs more with the caches shared (0.61 beside two other full test runs on 8 cores). The
# bound leaves room above both, so that neither fails on noise; a real regression (one more
# paint per quote) is far above.
ui_share_limit = 0.75
round_cpu_limit_ms = 250
figures_file = os.path.join(renders, "e2e_load_figures.txt")
figures = {}

proc = subprocess.Popen([program])
pid = proc.pid
failures = []


def fail(text):
    print(text)
    proc.kill()
    sys.exit(1)


def alive():
    if proc.poll() is not None:
        fail(f"the program ended early ({proc.returncode})")


def windows():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout
    return out.split()


def main_window_up():
    for window in windows():
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()
        if name and name != os.path.basename(program):
            return True
    return False


last_seq = 0
# The UI thread's longest stall and the most CPU time it spent in one round of its loop
# (microseconds), reported by each answer since `stalls` was last emptied.
stalls = []


def probe(timeout=20):
    """The program's state, asked for now; None when it did not answer in time."""
    global last_seq
    os.kill(pid, signal.SIGUSR2)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(probe_file) as f:
                state = json.load(f)
            if state["seq"] > last_seq:
                last_seq = state["seq"]
                counters = state["counters"]
                stalls.append((counters.get("ui_longest_stall_us", 0), counters.get("ui_longest_round_cpu_us", 0)))
                return state
        except (OSError, ValueError):
            pass
        alive()
        time.sleep(0.002)
    return None


def poll(condition, timeout):
    """The first state that meets the condition within the timeout, else None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        state = probe()
        if state is not None and condition(state):
            return state
        time.sleep(0.1)
    return None


def wait_for(condition, what, timeout=60):
    state = poll(condition, timeout)
    if state is not None:
        return state
    fail(f"timed out waiting for {what}")


def rss_kb():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def charts(state):
    found = {}
    for pane in state.get("panes", []):
        for index, chart in enumerate(pane.get("charts", [])):
            found[(pane["id"], chart.get("pane", index))] = chart
    return found


def ui_thread_seconds():
    """CPU seconds of the UI thread (the main thread, whose id is the process id)."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def ui_wakeups():
    """The UI thread's voluntary context switches: the times it slept and was woken."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def key(name):
    subprocess.run(["xdotool", "key", "--delay", "0", name], check=True)


def timed_key(name, wizard_after):
    """Milliseconds from the key's delivery until the query sees the wizard shown or gone."""
    key(name)
    start = time.monotonic()
    while time.monotonic() - start < 60:
        state = probe()
        if state is not None and state.get("wizard") == wizard_after:
            return (time.monotonic() - start) * 1000
    fail(f"the key {name} was not answered within 60 s")


if subprocess.run([os.environ["VANTORA_E2E_LOGIN"], str(pid)]).returncode != 0:
    fail("no login")
deadline = time.monotonic() + 60
while not main_window_up():
    alive()
    if time.monotonic() > deadline:
        fail("no main window")
    time.sleep(0.1)
wait_for(lambda s: s.get("frame"), "the main frame")
while not os.path.exists(shot):
    alive()
    if time.monotonic() > deadline:
        fail("no start-up screenshot")
    time.sleep(0.1)
os.remove(shot)
time.sleep(1)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def wizard_choose(text, what, chosen):
    """Types `text` into the keyboard wizard (its first key opens it) and takes the choice;
    the state once `chosen` holds. A loaded machine may still be filling the wizard's list
    when Enter comes: then the choice is made again."""
    for _ in range(3):
        key(text[0])
        wait_for(lambda s: s.get("wizard"), f"the wizard for {what}")
        if len(text) > 1:
            subprocess.run(["xdotool", "type", "--delay", "100", text[1:]], check=True)
        time.sleep(1)
        key("Return")
        state = poll(lambda s: not s.get("wizard") and chosen(s), 15)
        if state is not None:
            return state
        if poll(lambda s: s.get("wizard"), 1) is not None:
            key("Escape")
    fail(f"timed out waiting for {what}")


def indicators(state):
    """The visible indicator windows of the page that draw a formula."""
    return [c for c in charts(state).values() if not c.get("main") and c.get("visible")
            and c.get("formula_lines", 0) > 0]


def kline_page(state):
    return state.get("view") == 2 and state.get("page", {}).get("kind") == 2


def hu_shen_a_list(state):
    return state["quote_list"].get("visible") and state["quote_list"].get("current") == 2 \
        and state["quote_list"].get("rows", 0) >= stocks


# The quote-list page first (wizard code 60 shows 沪深A股); it stays open behind the chart.
wizard_choose("60", "the 沪深A股 quote list", hu_shen_a_list)

# The stock's K-line page, as a user opens it: the stock in the wizard, F5 for its K-line
# page (the main chart and one indicator window), Alt+3 for a second indicator window.
wizard_choose(code, f"stock {code} chosen", lambda s: s["stock"].get("code", "").startswith(code))
key("F5")
wait_for(lambda s: kline_page(s) and len(indicators(s)) >= 1, "the K-line page")
key("alt+3")
page = wait_for(lambda s: kline_page(s) and len(indicators(s)) >= 2
                and sum(1 for c in charts(s).values() if c.get("visible") and c.get("filled", 0) > 0) >= 3,
                "the K-line page with two indicator windows")
print(f"K-line page: {len(charts(page))} charts, indicators {sorted(c.get('formula_name') for c in indicators(page))}, "
      f"frame maximised: {page.get('frame_zoomed')}, quote list open: {page['quote_list'].get('open')}")
if not page.get("frame_zoomed"):
    failures.append("the main window is not maximised")
shown = [c.get("screen") for c in charts(page).values() if c.get("visible")]
if poll(lambda s: all(painted(c.get("screen"), 0.02, 5) for c in charts(s).values() if c.get("visible")), 30) is None:
    failures.append(f"the K-line page's charts are not all drawn on the screen: {shown}")
# The wizard stays open through the run.
key(code[0])
wait_for(lambda s: s.get("wizard"), "the wizard again")

# Warm-up: the caches, the stores and the charts reach their working size.
time.sleep(warm_up_seconds)
screen_off(probe_file, True)
first = probe()
stalls.clear()
rss_start = rss_kb()
charts_cpu_start = ui_thread_seconds()
wakeups_start = ui_wakeups()
start = time.monotonic()
latencies = []
samples = [rss_start]
next_key = start + 1
while time.monotonic() - start < load_seconds:
    alive()
    if time.monotonic() >= next_key:
        latencies.append(timed_key("Escape", False))
        time.sleep(0.3)
        latencies.append(timed_key(code[0], True))
        next_key += key_every_seconds
    samples.append(rss_kb())
    probe()
    time.sleep(0.5)
elapsed = time.monotonic() - start
charts_ui_share = (ui_thread_seconds() - charts_cpu_start) / elapsed
charts_wakeups = (ui_wakeups() - wakeups_start) / elapsed
last = probe()
charts_stalls = list(stalls)
rss_end = rss_kb()
subprocess.run(["xdotool", "type", "--delay", "100", code[1:]], check=True)
time.sleep(0.5)
os.kill(pid, signal.SIGUSR1)
for _ in range(150):
    if os.path.exists(shot) and os.path.getsize(shot) > 0:
        break
    time.sleep(0.1)

charts_shot = os.path.join(renders, "e2e_load_kline.png")
if os.path.exists(shot):
    os.replace(shot, charts_shot)

# The quote list maximised under the same load: wizard code 60 shows 沪深A股 again, every
# stock of the market ticking in view. The UI thread (the main thread, whose id is the
# process id) must stay under half a core.
key("Escape")
wait_for(lambda s: not s.get("wizard"), "the wizard to close")
listed = wizard_choose("60", "the 沪深A股 quote list", hu_shen_a_list)
print(f"quote list rows: {listed['quote_list']['rows']}, frame maximised: {listed.get('frame_zoomed')}")


time.sleep(3)
list_first = probe()
cpu_start, wall_start = ui_thread_seconds(), time.monotonic()
time.sleep(20)
ui_share = (ui_thread_seconds() - cpu_start) / (time.monotonic() - wall_start)
list_last = probe()
screen_off(probe_file, False)
listed = probe()
list_shown = listed["quote_list"].get("rows_screen")
if not painted(list_shown, 0.03, 5):
    failures.append(f"the quote list is not drawn on the screen: {list_shown}")
elif poll(lambda s: (s["quote_list"].get("rows_screen") or {}).get("hash") != list_shown["hash"], 30) is None:
    failures.append("the quote list's pixels did not move")
list_received = list_last["counters"]["realtime_quotes_received"] - list_first["counters"]["realtime_quotes_received"]
print(f"quote list: the UI thread took {ui_share:.2f} of a core while {list_received / 20:.0f} quotes "
      "a second arrived")
if ui_share >= 0.5:
    failures.append(f"with the quote list the UI thread took {ui_share:.2f} of a core (limit 0.5)")
if [r.get("price") for r in list_first["quote_list"]["first_rows"]] == \
        [r.get("price") for r in list_last["quote_list"]["first_rows"]]:
    failures.append("the quote list's prices did not move")
os.kill(pid, signal.SIGUSR1)
for _ in range(150):
    if os.path.exists(shot) and os.path.getsize(shot) > 0:
        break
    time.sleep(0.1)

# The figures.
counters_a, counters_b = first["counters"], last["counters"]
received = counters_b["realtime_quotes_received"] - counters_a["realtime_quotes_received"]
broadcasts = counters_b["realtime_broadcasts"] - counters_a["realtime_broadcasts"]
rate = received / elapsed
print(f"quotes over {elapsed:.1f} s: {received} ({rate:.0f} a second) in {broadcasts} broadcasts")
print(f"K-line page: the UI thread took {charts_ui_share:.2f} of a core (limit {ui_share_limit}), "
      f"woken {charts_wakeups:.0f} times a second")
if charts_ui_share > ui_share_limit:
    failures.append(f"on the K-line page the UI thread took {charts_ui_share:.2f} of a core (limit {ui_share_limit})")
# A stall counts the time other processes held the core too; the round's CPU time is the
# UI thread's own work. The simulated session rolls a day every 2.41 s, about 25 times.
for what, column in (("stall", 0), ("round of CPU work", 1)):
    spans = [pair[column] for pair in charts_stalls]
    print(f"K-line page: the UI thread's longest {what} {max(spans) / 1000:.1f} ms; of the {len(spans)} spans "
          f"between queries, {sum(1 for x in spans if x > 16000)} held one over 16 ms, the median span's longest "
          f"{statistics.median(spans) / 1000:.1f} ms")
longest_stall_ms = max(pair[0] for pair in charts_stalls) / 1000
longest_round_cpu_ms = max(pair[1] for pair in charts_stalls) / 1000
if longest_round_cpu_ms > round_cpu_limit_ms:
    failures.append(f"a round of the UI thread's loop took {longest_round_cpu_ms:.0f} ms of its CPU time "
                    f"(limit {round_cpu_limit_ms})")
in_flight = counters_b["realtime_quotes_received"] - counters_b["realtime_quotes_broadcast"]
print(f"quotes received by the centre {counters_b['realtime_quotes_received']}, "
      f"told to the windows {counters_b['realtime_quotes_broadcast']}")
if not 0 <= in_flight <= securities:
    failures.append(f"{in_flight} quotes received but not told to the windows")
# The feed's thread pushes its rounds by the wall clock and shares the machine: on a crowded one
# it falls behind without the program's doing (the figure keeps the rate; losses are checked
# above, quote by quote). Below half the rate the minute would not be the load it claims.
if rate < 0.5 * quotes_per_second:
    failures.append(f"the feed reached {rate:.0f} quotes a second, below half of {quotes_per_second}")
before, after = charts(first), charts(last)
for place, chart in after.items():
    if place not in before:
        continue
    took = chart["realtime_updates"] - before[place]["realtime_updates"]
    print(f"chart {place} ({chart.get('code')}): {took} updates, last price {chart.get('last_close')}")
    if took != broadcasts:
        failures.append(f"chart {place} took {took} of {broadcasts} real-time broadcasts")
if sum(1 for place in after if place in before) < 3:
    failures.append("fewer than three charts lived through the run")

print("key answers (ms), in order: " + " ".join(f"{x:.0f}" for x in latencies))
key_p99 = percentile(latencies, 0.99)
print(f"{len(latencies)} keys: median {statistics.median(latencies):.0f} ms, 99th percentile {key_p99:.0f} ms, "
      f"worst {max(latencies):.0f} ms (by the wall clock, for the record)")

growth = rss_end - rss_start
print(f"resident set after warm-up {rss_start // 1024} MB, at the end {rss_end // 1024} MB, "
      f"peak {max(samples) // 1024} MB")
if growth > rss_tolerance_kb:
    failures.append(f"memory grew by {growth // 1024} MB after warm-up (tolerance {rss_tolerance_kb // 1024} MB)")

figures.update({
    "quotes_per_s": f"{rate:.0f}",
    "kline_ui_share": f"{charts_ui_share:.3f}",
    "kline_ui_wakeups_per_s": f"{charts_wakeups:.0f}",
    "longest_round_cpu_ms": f"{longest_round_cpu_ms:.1f}",
    "longest_stall_ms": f"{longest_stall_ms:.1f}",
    "key_median_ms": f"{statistics.median(latencies):.0f}",
    "key_p99_ms": f"{key_p99:.0f}",
    "key_worst_ms": f"{max(latencies):.0f}",
    "rss_start_mb": rss_start // 1024,
    "rss_end_mb": rss_end // 1024,
    "rss_peak_mb": max(samples) // 1024,
    "list_ui_share": f"{ui_share:.3f}",
})
with open(figures_file, "w") as f:
    f.write("".join(f"{name} {value}\n" for name, value in figures.items()))
print(f"figures in {figures_file}")

proc.send_signal(signal.SIGTERM)
try:
    code_at_end = proc.wait(timeout=30)
except subprocess.TimeoutExpired:
    proc.kill()
    failures.append("the program did not end on the close command")
    code_at_end = 0
if code_at_end != 0:
    failures.append(f"the program ended with status {code_at_end}")
for text in failures:
    print(text)
sys.exit(1 if failures else 0)
EOF
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
