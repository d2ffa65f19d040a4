#!/usr/bin/env python3
"""The end-to-end scenarios' side of the test-only state query (session.sh): asks the running
program for its state (SIGUSR2; it writes one JSON object to the probe file) and judges it with
Python expressions over that answer, `d`, in one process per wait rather than one per look.

  probe.py query <pid> <probe file>
      Asks once; the answer is left in the probe file.
  probe.py value <probe file> <expression>
      Prints the expression's value over the last answer (lists and dicts as Python text).
  probe.py wait <pid> <probe file> <seconds> <condition> <what>
      Asks until the condition holds; prints "[<n>s] <what>" (the seconds since the scenario
      began, from $E2E_START) on standard error, or fails after the seconds given with
      "waited <s>s for <what>".
  probe.py painted <pid> <probe file> <seconds> <screens> <what> <share> <colours>
      Waits until every screen digest of the list <screens> shows its window painted.
  probe.py moves <pid> <probe file> <seconds> <screen> <what>
      Waits until the screen digest's pixels differ from those of the first answer.

  probe.py plotted <pid> <probe file> <seconds> <charts> <what>
      Waits until every chart of the list <charts> shows its plot drawn (plotted, below).

An expression may use plotted(chart[, share]): whether a chart's plot shows its bars and lines;
painted(screen[, share, colours]): whether a screen digest (a window's
"screen" in the answer, read from the X server's image) shows a painted window, at least `share`
of it off its background colour in at least `colours` colours (a window that paints nothing
shows one); windows(kind): the shown windows of a kind (a class name) with their titles,
rectangles and digests; and described(screen): a digest in words.
$VANTORA_E2E_WAIT_SCALE multiplies every wait's seconds (the sanitized scenarios set it).
Exit status: 0 done, 1 the condition never held, 3 the program ended, 4 it did not answer."""
import ctypes
import json
import os
import signal
import subprocess
import sys
import time

ANSWER_SECONDS = 120  # start-up on a loaded machine may hold the answer long, but not this long
LOOK_EVERY = 0.2


class Ended(Exception):
    pass


_noted = set()


def checked_unit(screen):
    """What paint_off.py blanks to see a check of a screen digest fail: the window's kind, with
    its place where it has one ("<kind>@<place>": its page pane or its dialog, since a page may
    hold several windows of one kind and each check of them must be seen failing)."""
    kind = screen.get("kind") if screen else None
    if not kind:
        return None
    return f"{kind}@{screen['place']}" if screen.get("place") else kind


def note_checked(kinds):
    """With $VANTORA_E2E_CHECKED set, appends to that file each window kind a check found
    painted ("plot" for a chart's plot): the kinds paint_off.py blanks one at a time."""
    path = os.environ.get("VANTORA_E2E_CHECKED")
    new = {k for k in kinds if k} - _noted
    if not path or not new:
        return
    _noted.update(new)
    with open(path, "a", encoding="utf-8") as f:
        f.writelines(f"{kind}\n" for kind in sorted(new))


def note_failed(kinds):
    """With $VANTORA_E2E_FAILED set, appends to that file the window kinds a failing check
    looked at: paint_off.py counts a run with a kind blanked as caught only when a check of
    that kind failed, not when the scenario failed elsewhere."""
    path = os.environ.get("VANTORA_E2E_FAILED")
    kinds = sorted({k for k in kinds if k})
    if path and kinds:
        with open(path, "a", encoding="utf-8") as f:
            f.writelines(f"{kind}\n" for kind in kinds)


def painted(screen, share=0.01, colours=3):
    ok = bool(screen) and screen["painted"] >= share and screen["colours"] >= colours
    if ok:
        note_checked([checked_unit(screen)])
    return ok


# The least share of the columns of an intraday chart's lines' span (from its first filled
# minute to its last) in which each line must show: the price line passes through every one
# of them; the average line runs beside it, hidden only where the price line covers it.
LINE_SHARES = {"price_line": 0.9, "average_line": 0.3}


def plotted(chart, share=None):
    """Whether a chart's plot (inside its axes, below its title rows: "plot" in the answer) shows
    bars and lines: a share of it off the background far above what grid lines give, and in a
    main chart the colours of its bars (a K-line chart's candles in both the rise and the fall
    colour, an intraday chart's volume bars) and an intraday chart's price and average lines in
    their colours along the filled minutes (LINE_SHARES). A title row of figures alone, which
    changes every round too, passes no chart."""
    plot = chart.get("plot") if chart else None
    if not plot:
        return False
    marks = plot.get("marks", {})
    if plot["painted"] < (share if share is not None else (0.03 if marks else 0.01)) or plot["colours"] < 3:
        return False
    ok = all(value >= LINE_SHARES[name] if name in LINE_SHARES else value > 0 for name, value in marks.items())
    if ok:
        note_checked([checked_unit(plot), "plot"])
    return ok


def described_plot(chart):
    plot = chart.get("plot") if chart else None
    if not plot:
        return "no plot on the screen"
    marks = "".join(f", {name} {value:.2%}" for name, value in plot.get("marks", {}).items())
    return f"plot {described(plot)}{marks}"


def described(screen):
    if not screen:
        return "not on the screen"
    return (f"{screen['painted']:.1%} off its background {screen['background']}, "
            f"{screen['colours']} colours at {screen['rect']}")


def evaluate(d, expression):
    def windows(kind):
        return [w for w in d["windows"] if w["kind"] == kind]
    return eval(expression, {"painted": painted, "plotted": plotted, "described": described, "windows": windows,
                             "checked_unit": checked_unit, "d": d})


def shown(value):
    return repr(value) if isinstance(value, (dict, list, tuple)) else str(value)


def ask(pid, probe_file):
    """The program's state now."""
    try:
        os.remove(probe_file)
    except FileNotFoundError:
        pass
    try:
        os.kill(pid, signal.SIGUSR2)
    except ProcessLookupError:
        raise Ended()
    deadline = time.monotonic() + ANSWER_SECONDS
    while time.monotonic() < deadline:
        try:
            with open(probe_file, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, ValueError):
            pass
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            raise Ended()
        time.sleep(0.02)
    print("FAILED: no answer from the state query", file=sys.stderr)
    sys.exit(4)


def elapsed():
    start = os.environ.get("E2E_START")
    return f"[{int(time.time() - float(start))}s] " if start else ""


def wait(pid, probe_file, seconds, holds, what, failure, looked_at=None):
    """Asks until holds(d) is true; fails with failure(d) after the seconds given, noting the
    window kinds looked_at(d) gives (note_failed)."""
    deadline = time.monotonic() + seconds
    while True:
        d = ask(pid, probe_file)
        try:
            ok = holds(d)
        except (KeyError, IndexError, TypeError, ValueError, AttributeError):
            ok = False
        if ok:
            # On standard error, so that a scenario's $(...) around a wait takes only its value.
            print(f"{elapsed()}{what}", file=sys.stderr)
            return 0
        if time.monotonic() >= deadline:
            try:
                text = failure(d)
            except (KeyError, IndexError, TypeError, ValueError, AttributeError):
                text = f"waited {seconds}s for {what}"
            print(f"FAILED: {text}", file=sys.stderr)
            if looked_at:
                try:
                    note_failed(looked_at(d))
                except (KeyError, IndexError, TypeError, ValueError, AttributeError):
                    pass
            return 1
        time.sleep(LOOK_EVERY)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def screen_off(probe_file, off):
    """Whether the state query's answers at `probe_file` leave the screen out: a step that
    asks many times, or a measure of the program's own time, spares it the screenshots."""
    flag = probe_file + ".noscreen"
    if off:
        open(flag, "w").close()
    elif os.path.exists(flag):
        os.remove(flag)


def close_window(pid, title):
    """The window's close, as a window manager's close button gives it: WM_DELETE_WINDOW to
    each of process `pid`'s shown windows with that title (the test display has no manager).
    False when it shows none."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    targets = [int(w) for w in found if subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                                                       text=True).stdout.strip() == title.strip()]
    if not targets:
        return False
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Ended("no display for the window's close")
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for window in targets:
        event = _Event()
        event.message.type = 33  # ClientMessage
        event.message.window = window
        event.message.message_type = protocols
        event.message.format = 32
        event.message.data[0] = delete
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return True


def main(argv):
    op = argv[1]
    try:
        if op == "value":
            with open(argv[2], encoding="utf-8") as f:
                print(shown(evaluate(json.load(f), argv[3])))
            return 0
        pid, probe_file = int(argv[2]), argv[3]
        if op == "query":
            ask(pid, probe_file)
            return 0
        # A program under a sanitizer runs several times slower: its scenarios scale every wait.
        seconds = float(argv[4]) * float(os.environ.get("VANTORA_E2E_WAIT_SCALE") or 1)
        if op == "wait":
            condition, what = argv[5], argv[6]
            return wait(pid, probe_file, seconds, lambda d: bool(evaluate(d, condition)), what,
                        lambda d: f"waited {seconds:g}s for {what}")
        if op == "painted":
            screens, what, share, colours = argv[5], argv[6], float(argv[7]), int(argv[8])

            def holds(d):
                found = evaluate(d, screens)
                return len(found) > 0 and all(painted(s, share, colours) for s in found)
            return wait(pid, probe_file, seconds, holds, f"{what} painted",
                        lambda d: f"{what} not painted: " + "; ".join(described(s) for s in evaluate(d, screens))
                        if evaluate(d, screens) else f"{what} not on the screen",
                        lambda d: [checked_unit(s) for s in evaluate(d, screens)])
        if op == "plotted":
            charts, what = argv[5], argv[6]

            def drawn(d):
                found = evaluate(d, charts)
                return len(found) > 0 and all(plotted(c) for c in found)
            return wait(pid, probe_file, seconds, drawn, f"{what} drawn",
                        lambda d: f"{what} not drawn: " + "; ".join(described_plot(c) for c in evaluate(d, charts))
                        if evaluate(d, charts) else f"{what} not on the screen",
                        lambda d: [u for c in evaluate(d, charts) for u in (checked_unit(c.get("plot")), "plot")])
        if op == "moves":
            screen, what = argv[5], argv[6]
            first = evaluate(ask(pid, probe_file), screen)["hash"]

            def moved(d):
                now = evaluate(d, screen)
                if now["hash"] == first:
                    return False
                note_checked([checked_unit(now)])
                return True
            return wait(pid, probe_file, seconds, moved,
                        f"the pixels of {what} changed", lambda d: f"the pixels of {what} did not change in {argv[4]}s",
                        lambda d: [checked_unit(evaluate(d, screen))])
    except Ended:
        print("FAILED: the program ended early", file=sys.stderr)
        return 3
    print(f"unknown operation {op}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
