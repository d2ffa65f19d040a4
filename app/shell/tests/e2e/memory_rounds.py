#!/usr/bin/env python3
"""Rounds of opening and closing the terminal's windows, with the program's resident memory
after each round (memory.sh). A round opens and closes each kind of floating window of the
frame (from its toolbar button or key: the rankings, the trade details, the sector analysis,
the ex-rights search, a web page) and shows each page in turn: the home page, the quote list,
every page of the stock pages' template (the basic-data page with F10), the other template's
pages and back, and the shortcut panel opened and closed.

Usage: memory_rounds.py <pid> <probe file> <shot file> <renders> <scenario> <rounds> <figures>
Prints one line per round ("round <n> rss <kB> anon <kB> file <kB>", round 0 before the first) and
writes them to <figures> as well."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from probe import ask, painted, close_window as probe_close_window, screen_off  # noqa: E402

pid = int(sys.argv[1])
probe_file, shot_file, renders, scenario = sys.argv[2:6]
rounds = int(sys.argv[6])
figures_file = sys.argv[7]
scale = float(os.environ.get("VANTORA_E2E_WAIT_SCALE") or 1)
start = time.monotonic()


class Failed(Exception):
    pass


def log(text):
    print(f"[{time.monotonic() - start:.0f}s] {text}", file=sys.stderr, flush=True)


def query():
    try:
        return ask(pid, probe_file)
    except Exception:
        raise Failed("the program ended early")


def wait(condition, what, seconds=30):
    deadline = time.monotonic() + seconds * scale
    while True:
        d = query()
        try:
            if condition(d):
                return d
        except (KeyError, IndexError, TypeError):
            pass
        if time.monotonic() > deadline:
            raise Failed(f"waited {seconds}s for {what}")
        time.sleep(0.05)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def click(rect):
    x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
    subprocess.run(["xdotool", "mousemove", str(x - 2), str(y)], check=True)
    time.sleep(0.1)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def button(d, caption):
    found = [b for b in d["toolbar"] if b["caption"].strip() == caption and b["visible"]]
    if not found:
        raise Failed(f"no toolbar button {caption}")
    return found[0]["rect"]


def status(name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def rss_kb():
    return status("VmRSS")


def close_window(title):
    probe_close_window(pid, title)


def shown_of_kind(d, kind):
    return [p for p in d["popups"] if p["kind"] == kind and "menu" not in p]


def filled(window, rows_needed=True):
    lists, rows = window.get("list_rows", [0, 0])
    web = window.get("web")
    return (not lists or rows > 0 or not rows_needed) and (not web or (not web["loading"] and web["url"]))


# The frame's floating windows: the toolbar button (or key) that opens each, and its kind.
# 权息查询 lists the events after the market's current day, from the table loaded on connecting;
# the simulated market begins a new day every few minutes, so a later round may find none left.
# Its list is filled as the window opens: rows are asked of it in the first round only.
ROWS_FIRST_ROUND_ONLY = {"CStock_QXSearch_Dialog"}
FLOATING = [
    ("DDX排名", None, "CStock_DDXpm_Dialog"),
    ("博士排名", None, "CStock_THS_NXZG_PM_Dialog"),
    ("机构关注", None, "CStock_UPCHINA_SDFX_Dialog"),
    ("业绩排名", None, "CStock_YjdqReport_Dialog"),
    ("综合排名", "F9", "CStock_ZHPM_Dialog"),
    ("板块解读", None, "CStock_BKFX_Dialog"),
    ("权息查询", None, "CStock_QXSearch_Dialog"),
    ("明细", "F1", "CStock_Fscjmx_Dialog"),
    ("分价", "F2", "CStock_Fjcjmx_Dialog"),
    ("人气排名", None, "CStock_RQPM_Dialog"),
    ("大盘资金", None, "CStockHtmlDialog"),
]


def floating_window(caption, keyname, kind, first):
    d = query()
    if keyname:
        key(keyname)
    else:
        click(button(d, caption))
    what = f"the window of {caption} ({kind})"
    rows_needed = first or kind not in ROWS_FIRST_ROUND_ONLY
    d = wait(lambda d: any(filled(w, rows_needed) for w in shown_of_kind(d, kind)), what, 60)
    if first:
        # Once, shown on the screen: the window painted, not black nor empty.
        screen_off(probe_file, False)
        d = wait(lambda d: any(painted(w["screen"], 0.01, 3) for w in shown_of_kind(d, kind)), f"{what} painted")
        screen_off(probe_file, True)
    title = shown_of_kind(d, kind)[0]["title"]
    # The window's close, sent once and waited for: a close the program lets pass unseen is
    # a fault of the program, not a late effect to send again.
    close_window(title)
    wait(lambda d: not shown_of_kind(d, kind), f"{what} to close", 60)


def show(do, condition, what, first):
    do()
    wait(condition, what, 60)
    if first:
        screen_off(probe_file, False)
        wait(lambda d: painted(d["frame_screen"], 0.05, 8), f"{what} painted")
        screen_off(probe_file, True)


def pages_round(first):
    d = query()
    show(lambda: click(button(d, "首页")), lambda d: d["view"] == 3, "the home page", first)
    show(lambda: click(button(d, "深沪排名")), lambda d: d["view"] == 1 and d["quote_list"].get("visible"),
         "the quote list", first)
    show(lambda: click(button(d, "分时")), lambda d: d["view"] == 2 and d["page"]["kind"] == 1, "the intraday page",
         first)
    # The next stock: the pages show another stock each round, as a user goes through a list.
    stock = query()["stock"]["id"]
    key("Next")
    wait(lambda d: d["stock"]["id"] != stock, "the next stock")
    # The pages of the template shown, then those of the other one, whose page windows are made
    # afresh (those of the first go), and back.
    for _ in range(2):
        d = query()
        for index, page in enumerate(d["pages"]):
            if index == 0:
                continue
            if page["name"].strip() == "基本资料":
                do = lambda: key("F10")  # noqa: E731
            else:
                do = lambda page=page: click(page["tab"])  # noqa: E731
            show(do, lambda d, page=page: d["view"] == 2 and d["page"]["id"] == page["id"]
                 and d["page"].get("visible"), f"the page {page['name'].strip()}", first)
        template = d["template"]
        d = query()
        toggle = [b for b in d["toolbar"] if b["caption"].strip() in ("风控解盘", "技术经典") and b["visible"]]
        if not toggle:
            raise Failed("no toolbar button for the other template")
        click(toggle[0]["rect"])
        wait(lambda d: d["template"] != template and d["view"] == 2, "the other template", 60)
    # The shortcut panel, opened and closed.
    d = query()
    click(button(d, "主力监控"))
    wait(lambda d: d["panel"]["state"] in ("open", "pinned"), "the shortcut panel", 60)
    click(button(query(), "主力监控"))
    wait(lambda d: d["panel"]["state"] == "closed", "the shortcut panel to close", 60)


def main():
    screen_off(probe_file, True)
    # Before the first round: the program with its first page and the stock chosen.
    lines = [f"round 0 rss {rss_kb()} anon {status('RssAnon')} file {status('RssFile')}"]
    log(lines[-1])
    try:
        for n in range(1, rounds + 1):
            for caption, keyname, kind in FLOATING:
                floating_window(caption, keyname, kind, n == 1)
            pages_round(n == 1)
            time.sleep(1)
            rss = rss_kb()
            lines.append(f"round {n} rss {rss} anon {status('RssAnon')} file {status('RssFile')}")
            log(lines[-1])
    except Failed as error:
        print(f"FAILED: {error}", flush=True)
        return 1
    finally:
        screen_off(probe_file, False)
        with open(figures_file, "w") as f:
            f.write("".join(line + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
