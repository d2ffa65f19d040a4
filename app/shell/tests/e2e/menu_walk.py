#!/usr/bin/env python3
"""Chooses every item of the main menu's pop-ups and clicks every toolbar button of the running
terminal with real clicks (xdotool), and checks each one shows what it names: a window or
dialog, a message box, a page or list change, a chart's period or formula, the shortcut panel,
a pop-up menu of its own. What showed is described in a few words ("dlg <title> <kind>",
"page <view>/<page>", "list <tab>" ...), and the description must hold the words that
menu_expected.tsv gives for the item. The walk fails on an item that is shown disabled, that
shows nothing, that shows something other than the table says (or that the table lacks), and
on a window that opens empty: its lists without rows, or the screen showing it unpainted (the
X server's pixels there all its background, or of one or two colours). What opened is closed
again (Escape, or the window's close) before the next item; a screenshot is taken of each
window once it shows its content.

Prints one line per menu and one for the toolbar (the table) and writes them to <table>.

Usage: menu_walk.py <pid> <probe file> <screenshot file> <renders> <scenario> <table> <job>...
A job is "menu:<caption start>" (one top-level menu) or "toolbar[:<first>-<last>]" (the toolbar's
buttons in the probe's order, all or the range given)."""
import json
import os
import signal
import subprocess
import sys
import time

from probe import LINE_SHARES, checked_unit, note_checked, note_failed
from probe import close_window as probe_close_window

WEB_WAIT = int(os.environ["E2E_WEB_WAIT"])

pid = int(sys.argv[1])
probe_file, shot_file, renders, scenario, table_file = sys.argv[2:7]
jobs = sys.argv[7:]

# Items that end the program are left to the quitting scenario.
ENDS_PROGRAM = ("退出",)
# The toolbar's first button is the application's name, a label without a command.
LABEL_IDS = (99,)
# How long a chosen item may take to show its effect on a loaded two-core machine.
EFFECT_SECONDS = 25
# Most effects show within a second on a quiet machine; an item with none after ten times that and
# more (a crowded machine is that much slower) is tried once more from another page, where every
# page item and index has something to change.
RETRY_SECONDS = 15
VIEW_NAMES = {1: "报价", 2: "个股", 3: "首页"}


def load_expected():
    """item label -> the words its description must hold, from menu_expected.tsv beside this file
    (a tab between the two; '#' starts a comment line)."""
    table = {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu_expected.tsv")
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            label, words = line.split("\t", 1)
            table[label] = words
    return table


EXPECTED = load_expected()


class Failed(Exception):
    pass


class Shown(Exception):
    """The effect came late, after the first wait for it; carries the answer that shows it."""

    def __init__(self, d):
        super().__init__()
        self.d = d


def alive():
    try:
        os.kill(pid, 0)
    except OSError:
        raise Failed("the program ended early")


def query():
    try:
        os.remove(probe_file)
    except FileNotFoundError:
        pass
    alive()
    os.kill(pid, signal.SIGUSR2)
    for _ in range(300):
        if os.path.exists(probe_file) and os.path.getsize(probe_file) > 0:
            with open(probe_file, encoding="utf-8") as f:
                return json.load(f)
        alive()
        time.sleep(0.05)
    raise Failed("no answer from the state query")


def wait(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        d = query()
        if condition(d):
            return d
        if time.monotonic() > deadline:
            raise Failed(f"waited {seconds}s for {what}")
        time.sleep(0.2)


shots = set()


def shoot(name):
    try:
        os.remove(shot_file)
    except FileNotFoundError:
        pass
    os.kill(pid, signal.SIGUSR1)
    for _ in range(300):
        if os.path.exists(shot_file) and os.path.getsize(shot_file) > 0:
            break
        alive()
        time.sleep(0.1)
    else:
        raise Failed(f"no screenshot for {name}")
    safe = "".join(c if c.isalnum() else "_" for c in name)
    os.replace(shot_file, os.path.join(renders, f"e2e_{scenario}_{safe}.png"))
    shots.add(safe)


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def click(rect):
    """A user's click: the pointer comes onto the place, rests a moment so that the control sees
    it come in, and the button goes down and up."""
    x, y = centre(rect)
    subprocess.run(["xdotool", "mousemove", str(x - 2), str(y)], check=True)
    time.sleep(0.15)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def close_window(title):
    return probe_close_window(pid, title)


def menus(d):
    return [p for p in d["popups"] if "menu" in p]


def shown_windows(d):
    """The program's shown windows other than the main window, its menus and the account server's
    rising message."""
    return [p for p in d["popups"] if "menu" not in p and not p["pop_message"] and p["title"]]


def windows(d):
    """The titles of those windows."""
    return sorted(p["title"].strip() for p in shown_windows(d))


def main_chart(d):
    for pane in d["panes"]:
        for chart in pane.get("charts", []):
            if chart.get("main") and chart.get("visible"):
                return (chart.get("mode"), chart.get("period"), chart.get("formula_name"))
    return None


def state(d):
    """What a chosen item may change, as a comparable dict."""
    ql = d["quote_list"]
    tab = None
    if ql.get("visible") and 0 <= ql.get("current", -1) < len(ql.get("tabs", [])):
        tab = (ql["tabs"][ql["current"]]["caption"], ql.get("rows"))
    box = d["active_window"].get("message_box")
    return {
        "windows": windows(d),
        "message": (box["title"], box["text"]) if box else None,
        "file": d["active_window"].get("file_dialog", False),
        "modal": d.get("modal"),
        "view": d.get("view"),
        "page": (d["page"].get("id"), d["page"].get("kind")),
        "stock": d["stock"]["id"],
        "list": tab,
        "zoomed": d.get("frame_zoomed"),
        "panel": (d["panel"]["state"], d["panel"].get("page"), d["panel"].get("main_force_page")),
        "chart": main_chart(d),
        "wizard": d.get("wizard"),
        "menus": len(menus(d)),
        "template": d.get("template"),
    }


def describe(before, after, d):
    """The change from one state to the other in a few words."""
    words = []
    for title in after["windows"]:
        if title not in before["windows"]:
            kinds = sorted({p["kind"] for p in shown_windows(d) if p["title"].strip() == title})
            words.append(f"dlg {title} {'/'.join(kinds)}")
    if after["message"] and after["message"] != before["message"]:
        words.append(f"msg {after['message'][1][:18]}")
    if after["file"] and not before["file"]:
        words.append("file dlg")
    if after["view"] != before["view"] or after["page"] != before["page"]:
        # The stock pages are named by their page; the quote list and the home page by their view.
        page = f"/{d['page'].get('name', '').strip()}" if after["view"] == 2 else ""
        words.append(f"page {VIEW_NAMES.get(after['view'], after['view'])}{page}")
    if after["template"] != before["template"]:
        words.append(f"tpl {d['template_name']}")
    if after["list"] != before["list"] and after["list"]:
        words.append(f"list {after['list'][0]}")
    if after["stock"] != before["stock"]:
        words.append(d["stock"].get("code", str(after["stock"])))
    if after["chart"] != before["chart"] and after["chart"] and before["chart"] and \
            after["view"] == before["view"]:
        mode, period, formula = after["chart"]
        words.append(f"chart {formula} p{period}")
    if after["zoomed"] != before["zoomed"]:
        words.append("zoomed" if after["zoomed"] else "restored")
    if after["panel"] != before["panel"]:
        words.append(f"panel {after['panel'][0]}")
    if after["menus"] > before["menus"]:
        words.append("menu")
    if after["wizard"] != before["wizard"]:
        words.append("wizard")
    return " ".join(words) if words else "?"


def settled(before, allow_menu):
    """The state changed and the change holds still (a page switch passes through states); the
    menu the item was chosen from has closed, unless the change looked for is a menu."""
    last = [None]

    def check(d):
        now = state(d)
        if now == before or (not allow_menu and (d.get("popup") or menus(d))):
            last[0] = None
            return False
        ok = now == last[0]
        last[0] = now
        return ok
    return check


faults = []


def back(before, after_modal=False):
    """Whether the windows, message boxes and modal state are as before the item; after a modal
    dialog, a message box, a file box or the wizard, also whether the main window is active
    again: it takes the next item's click and keys only then, a moment after the dialog went."""
    def check(d):
        now = state(d)
        return now["windows"] == before["windows"] and now["message"] == before["message"] \
            and now["modal"] == before["modal"] and now["file"] == before["file"] and not now["wizard"] \
            and (not after_modal or before["modal"] or d.get("active") == "frame")
    return check


def close_what_opened(before, label):
    """Closes the window, dialog or message box the item opened; pages stay. A modal dialog or a
    message box closes on Escape; a dialog that asks before it goes (the login dialog asks whether
    to leave) gets its question answered with a click on the question's first button (确定). A
    modeless window gets the window's close, as from its caption's close button."""
    modal = False
    for _ in range(3):
        d = query()
        now = state(d)
        modal = modal or bool(now["modal"] or now["message"] or now["file"] or now["wizard"])
        if back(before, modal)(d):
            return d
        if not now["modal"] and not now["message"] and not now["file"] and not now["wizard"]:
            for title in now["windows"]:
                if title not in before["windows"]:
                    close_window(next(p["title"] for p in d["popups"] if p["title"].strip() == title))
            try:
                return wait(back(before, modal), 15, f"what {label} opened to close")
            except Failed:
                continue
        asked = now["message"]
        key("Escape")
        d = wait(lambda d: back(before, modal)(d) or (state(d)["message"] and state(d)["message"] != asked),
                 15, f"what {label} opened to close on Escape")
        if back(before, modal)(d):
            return d
        buttons = sorted(d["active_window"]["message_box"]["buttons"], key=lambda b: b["rect"][0])
        click(buttons[0]["rect"])
        try:
            return wait(back(before, modal), 15, f"what {label} opened to close after its question")
        except Failed:
            pass
    raise Failed(f"what {label} opened does not close")


def painted(screen):
    """Whether a window's screen digest shows it painted: more than its background colour, in
    more than two colours (a window that paints nothing shows one). A web page of text on white
    may leave less than 1% off its background, yet shows its many colours."""
    ok = bool(screen) and screen["colours"] >= 3 and (screen["painted"] >= 0.01 or screen["colours"] >= 20)
    if ok:
        note_checked([checked_unit(screen)])
    return ok


def filled(before):
    """Whether the windows the item opened show their content: each list in them has rows, a
    web page has finished loading, and the screen shows the window painted."""
    def check(d):
        for p in shown_windows(d):
            if p["title"].strip() in before["windows"]:
                continue
            lists, rows = p.get("list_rows", [0, 0])
            if lists and not rows:
                return False
            web = p.get("web")
            if web and (web["loading"] or not web["url"]):
                return False
            if not painted(p.get("screen")):
                return False
        return True
    return check


def unfilled(before, d):
    """What of the windows the item opened shows empty, in words."""
    words = []
    for p in shown_windows(d):
        if p["title"].strip() in before["windows"]:
            continue
        lists, rows = p.get("list_rows", [0, 0])
        screen = p.get("screen")
        if lists and not rows:
            words.append(f"{p['title'].strip()}: {lists} lists without rows")
        web = p.get("web")
        if web and (web["loading"] or not web["url"]):
            words.append(f"{p['title'].strip()}: its web page not loaded")
        if not painted(screen):
            note_failed([checked_unit(screen)])
            shows = f"{screen['painted']:.1%} off its background, {screen['colours']} colours" if screen else "nothing"
            words.append(f"{p['title'].strip()}: the screen shows {shows}")
    return "; ".join(words)


def shown_charts(d):
    """The main charts the page shown holds: a stock page's, or the home page's index charts."""
    if d.get("view") == 3:
        return [c for c in d.get("home_page", {}).get("charts", []) if c.get("visible")]
    return [c for p in d["panes"] for c in p.get("charts", []) if c.get("main") and c.get("visible")]


def plot_drawn(chart):
    """Whether a chart's plot shows something drawn: bars and lines off its background; an
    intraday chart's price and average lines along its filled minutes (as probe.py's plotted()
    asks); a K-line chart's candles in both the rise and the fall colour once it has 20 bars (a
    period of fewer may rise or fall throughout; a tick chart draws crosses, not candles)."""
    plot = chart.get("plot")
    ok = bool(plot) and plot["painted"] >= 0.01 and plot["colours"] >= 3
    marks = plot.get("marks", {}) if plot else {}
    if ok and "price_line" in marks:
        ok = all(marks.get(name, 0) >= share for name, share in LINE_SHARES.items())
    elif ok and "rise" in marks and chart.get("bars", 0) >= 20 and chart.get("period") != 0:
        ok = marks["rise"] > 0 and marks.get("fall", 0) > 0
    if ok:
        note_checked([checked_unit(plot), "plot"])
    return ok


def charts_drawn(d):
    return all(plot_drawn(c) for c in shown_charts(d))


def undrawn(d):
    note_failed([u for c in shown_charts(d) if not plot_drawn(c) for u in (checked_unit(c.get("plot")), "plot")])
    return "; ".join(f"{c.get('formula_name')} p{c.get('period')}: {c.get('plot')}" for c in shown_charts(d)
                     if not plot_drawn(c))


def late_change(before, allow_menu):
    """Whether anything an item may change differs from before it, once its menu has closed."""
    d = query()
    if not allow_menu and (d.get("popup") or menus(d)):
        return False
    now = state(d)
    if not allow_menu:
        now["menus"] = 0
    return now != before


def choose(label, do_click, shot_name, allow_menu=False, list_item=None):
    """Runs the click that chooses an item and waits for its effect; returns its description."""
    started = time.monotonic()
    before_d = query()
    before = state(before_d)
    # An item chosen from an open menu is judged against the state without that menu.
    if not allow_menu:
        before["menus"] = 0
    do_click()
    retried = False
    try:
        try:
            d = wait(settled(before, allow_menu), RETRY_SECONDS, f"{label} to show something")
        except Failed:
            # Any change that came late on a loaded machine (a window, a panel pinned, a page, a
            # stock, a chart) is the item's effect: choosing the item again would undo it or find
            # it done already.
            if late_change(before, allow_menu):
                d = wait(settled(before, allow_menu), EFFECT_SECONDS, f"{label} to show something")
                raise Shown(d)
            # An item that shows what is already shown (深证综指 after 深证成份, both one index;
            # 首页 on the home page) is chosen again from another page.
            close_menus()
            go_elsewhere()
            before = state(query())
            if not allow_menu:
                before["menus"] = 0
            do_click()
            d = wait(settled(before, allow_menu), EFFECT_SECONDS, f"{label} to show something")
            retried = True
    except Shown as shown:
        d = shown.d
    except Failed:
        faults.append(label)
        print(f"  {label}: FAULT, nothing changed from {before}", flush=True)
        close_menus()
        return "FAULT: live, shows nothing"
    after = state(d)
    text = describe(before, after, d) + (" (from another page)" if retried else "")
    # A quote menu's item shows its own list: its name is the list tab's caption.
    if list_item and (not after["list"] or after["list"][0] != list_item):
        faults.append(label)
        text = f"FAULT: {text}, not the list {list_item}"
    elif not list_item:
        # Any other item shows what the table says it names.
        expected = EXPECTED.get(label)
        if expected is None:
            faults.append(label)
            text = f"FAULT: {text}, and menu_expected.tsv does not say what it names"
        elif expected not in text:
            faults.append(label)
            text = f"FAULT: {text}, not {expected}"
    if not text.startswith("FAULT") and ("page " in text or "chart " in text):
        # A page or period shown is shown drawn: each main chart of the page has its bars and
        # lines in its plot, not only its title row of figures. The bound is the scenarios'
        # wait for a plot (session.sh's wait_plotted): a period's first bars come from the
        # market's server, which three crowded test runs kept past half a minute.
        try:
            d = wait(charts_drawn, 60, f"the charts of {label} to draw their plots")
        except Failed:
            faults.append(label)
            text = f"FAULT: {text}, its charts' plots not drawn: {undrawn(query())}"
    print(f"  {label}: {text} ({time.monotonic() - started:.1f}s)", flush=True)
    if after["windows"] != before["windows"] or after["message"] or after["file"]:
        if not filled(before)(d):
            # A web page may wait for the browser engine to start: the scenarios' bound for a page.
            opened = [p for p in shown_windows(d) if p["title"].strip() not in before["windows"]]
            bound = WEB_WAIT if any(p.get("web") for p in opened) else 20
            try:
                d = wait(filled(before), bound, f"the window of {label} to fill")
            except Failed:
                d = query()
                empty = unfilled(before, d)
                text += f" FAULT: EMPTY ({empty})"
                faults.append(label)
                print(f"  {label}: opens empty: {empty}", flush=True)
        shoot(shot_name)
        close_what_opened(before, label)
    return text


def go_elsewhere():
    """Another page than the one shown: the home page with the toolbar's 首页 button, or from the
    home page the quote list with F12."""
    d = query()
    if d.get("view") == 3:
        key("F12")
        wait(lambda d: d.get("view") == 1, 30, "the quote list")
        return
    click([b for b in d["toolbar"] if b["id"] == 1243][0]["rect"])
    wait(lambda d: d.get("view") == 3, 30, "the home page")


def open_menus(d):
    return len(menus(d)) + (1 if d.get("popup") else 0)


def close_menus():
    """Escape, one at a time: each waits until a menu has closed. A second Escape sent while a
    crowded program had not yet taken the first would reach the page once the menus are gone,
    and on a stock page that goes back to the page before (the home page, with no stock)."""
    for _ in range(5):
        count = open_menus(query())
        if not count:
            return
        key("Escape")
        # Waited for, not pressed again: a late Escape is still on its way.
        wait(lambda d: open_menus(d) < count, 30, "a menu to close on Escape")


def open_top(caption):
    d = query()
    entry = [m for m in d["menu"] if m["caption"].startswith(caption)]
    if not entry:
        raise Failed(f"no top-level menu {caption}")
    click(entry[0]["rect"])
    d = wait(lambda d: any(not m.get("menu_title") or m["menu_title"] == entry[0]["caption"] for m in menus(d))
             and menus(d), 15, f"the {caption} menu")
    return menus(d)[0]["menu"]


def open_sub(caption, text):
    entries = open_top(caption)
    item = [e for e in entries if e["text"] == text][0]
    click(item["rect"])
    d = wait(lambda d: any(m.get("menu_title") == text for m in menus(d)), 15, f"the {text} sub-menu")
    return [m for m in menus(d) if m.get("menu_title") == text][0]["menu"]


def short(text):
    return text.split("\t")[0].replace("(&", "(").replace("&", "")


def walk_menu(caption):
    # The market and board menus: each item shows its own list in the quote list.
    lists = caption.startswith(("上证报价", "深证报价", "板块分类报价"))
    close_menus()
    entries = open_top(caption)
    close_menus()
    results = []
    for index, entry in enumerate(entries):
        name = short(entry["text"])
        if any(word in name for word in ENDS_PROGRAM):
            results.append(f"{name}(not chosen: ends the program)")
            continue
        if not entry["enabled"]:
            faults.append(f"{caption}/{name}")
            results.append(f"{name}(FAULT: disabled)")
            continue
        if entry["submenu"]:
            sub = open_sub(caption, entry["text"])
            close_menus()
            # A long generated list: its first entry stands for the others; a fixed sub-menu has
            # every entry chosen.
            generated = len(sub) > 15 or caption.startswith("板块")
            picks = [0] if generated else range(len(sub))
            choices = []
            for k in picks:
                sub_name = short(sub[k]["text"])
                if not sub[k]["enabled"]:
                    faults.append(f"{caption}/{name}/{sub_name}")
                    choices.append(f"{sub_name}(FAULT: disabled)")
                    continue

                def do_click(k=k):
                    items = open_sub(caption, entry["text"])
                    click(items[k]["rect"])
                choices.append(f"{sub_name}({choose(f'{caption}/{name}/{sub_name}', do_click, f'{caption}_{name}_{k}', list_item=sub_name if lists else None)})")
            head = f"{name}▸{len(sub)} entries, 1st " if generated else f"{name}▸"
            results.append(head + " · ".join(choices))
            continue

        def do_click(index=index):
            items = open_top(caption)
            click(items[index]["rect"])
        results.append(f"{name}({choose(f'{caption}/{name}', do_click, f'{caption}_{index}', list_item=name if lists else None)})")
    line = f"{short(caption)}: " + " · ".join(results)
    return line


def walk_toolbar(first, last):
    d = query()
    buttons = [b for b in d["toolbar"] if b["visible"]][first:last + 1]
    results = []
    for button in buttons:
        name = button["caption"].strip()
        if button["id"] in LABEL_IDS:
            # Clicked as well: a label changes nothing, and the next answers show it.
            before = state(query())
            click(button["rect"])
            changed = [describe(before, state(d), d) for d in (query(), query(), query()) if state(d) != before]
            results.append(f"{name}(label{', ' + changed[-1] if changed else ''})")
            continue
        if not button["enabled"]:
            faults.append(f"toolbar/{name}")
            results.append(f"{name}(FAULT: disabled)")
            continue

        def do_click(button=button):
            now = [b for b in query()["toolbar"] if b["id"] == button["id"] or b["caption"] == button["caption"]]
            click(now[0]["rect"])
        text = choose(f"toolbar/{name}", do_click, f"tb_{button['id']}", allow_menu=True)
        # A button whose whole face opens a menu: its first entry is chosen too.
        d = query()
        if menus(d):
            items = menus(d)[0]["menu"]
            count = len(items)
            first_item = items[0]
            text = f"menu {count}, 1st {short(first_item['text'])}: " + choose(
                f"toolbar/{name}/{short(first_item['text'])}", lambda: click(first_item["rect"]), f"tb_{button['id']}_1")
        results.append(f"{name}({text})")
    return "工具栏: " + " · ".join(results)


def main():
    lines = []
    try:
        for job in jobs:
            if job.startswith("menu:"):
                lines.append(walk_menu(job[5:]))
            elif job.startswith("toolbar"):
                first, last = 0, 10 ** 6
                if ":" in job:
                    first, last = (int(x) for x in job.split(":")[1].split("-"))
                lines.append(walk_toolbar(first, last))
            print(lines[-1], flush=True)
    except Failed as error:
        for line in lines:
            print(line)
        print(f"FAILED: {error}")
        return 1
    with open(table_file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    if faults:
        print("FAILED: items disabled, showing nothing, showing other than they name or opening empty: "
              + ", ".join(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
