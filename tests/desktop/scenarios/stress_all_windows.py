"""Stress: full-speed replays of a large record file, one after another for a
few minutes, with all five monitor windows open and the protocol monitor
recording in ring mode, while the settings each window shows are changed in
turn through the windows' own buttons (the protocol monitor's node-ID
display and then the log's, the net map's, the statistics' display level),
and a parameter file (another protocol monitor buffer size, the log's
node-ID display) is loaded before the first replay and between two.

The program runs with its GUI watch (VELMORANTIX_GUI_WATCHDOG), which
records the GUI thread's longest block. The bound checked on it is a
liveness bound, not a speed goal: the program answers, the GUI thread never
stops for LIVENESS_S seconds, however loaded the machine is. The figure is
logged for the record."""

import os
import struct
import time

from desktop_session import DesktopError, poll
from program_steps import (CONNECT_TIP, DISCONNECT_TIP, MainDialog, answer_file_dialog,
                           check_region_shows_something, default_parameter_image, log, record_with_headless,
                           write_parameter_file)

WINDOW_MANAGER = True

STRESS_SECONDS = 150
LIVENESS_S = 20
MONITORS = ["Net map", "Protocol monitor", "Global statistics", "Log", "Fingerprint"]

# Five nodes at 2.5 Mbit/s, nearly every token hold with a short packet, the
# stream a hundred times faster than the clock.
NETWORK = """bitrate 2
nodes 3 7 12 25 40
packets 90
length 1 16
long 0
pace 100
seed 11
"""
CAPTURE_SECONDS = 6

def parameter_file(path, record):
    """A parameter block for a full-speed replay of the record file, node IDs
    shown hexadecimal in the log, a bigger protocol monitor ring."""
    img = default_parameter_image()
    img[0x0214:0x0214 + 512] = record.encode("latin-1").ljust(512, b"\0")
    struct.pack_into("<I", img, 0x0620, 0)  # RealtimeReplay off
    struct.pack_into("<I", img, 0x1258, 200000)  # the protocol monitor's ring
    struct.pack_into("<I", img, 0x1478, 1)  # LogIdDisplayMode: hexadecimal
    struct.pack_into("<I", img, 0x1480, 1)  # NetMapDisplayMode: hexadecimal
    write_parameter_file(path, img)


def click(s, wid, acc):
    x, y, w, h = s.extents(acc)
    s.xdotool("windowfocus", "--sync", wid)
    s.xdotool("mousemove", "--sync", str(int(x + min(w / 2, 8))), str(int(y + h / 2)))
    s.xdotool("click", "1")


def connection(s, bar):
    """The connection pane's name: CONNECT_TIP or DISCONNECT_TIP."""
    return s.find(bar, "push_button", match=lambda n: n in (CONNECT_TIP, DISCONNECT_TIP), timeout=120).name


def answers(s, app, what):
    """The program answers an accessibility request (a liveness check)."""
    started = time.monotonic()
    poll("the program to answer (%s)" % what, lambda: app.name is not None, timeout=LIVENESS_S * 3)
    return time.monotonic() - started


def longest_block_ms(path):
    with open(path) as f:
        return int(f.read().split()[1])


def buttons(s, window, names):
    """The window's buttons with those names, in that order."""
    found = {}
    for role in ("push_button", "toggle_button", "check_box"):
        for b in s.find_all(window, role):
            if b is not None and b.name in names and b.name not in found:
                found[b.name] = b
    missing = [n for n in names if n not in found]
    if missing:
        raise DesktopError("%s has no button %s" % (window.name, missing))
    return [found[n] for n in names]


def top_level(s, app, name):
    """The program's showing window whose name holds name (its own windows
    only: a search through the lists below them would take long)."""
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and name in (child.name or "") and s.state(child, "SHOWING"):
            return child
    return None


def open_monitors(s, main):
    windows = {}
    for name in MONITORS:
        box = s.find(main.window, "check_box", name)
        if name == "Fingerprint":
            # It may ask or warn first (without every token pass captured): Yes, OK.
            # The other windows may cover the box: the main dialog comes first.
            s.xdotool("windowactivate", "--sync", main.wid)
            click(s, main.wid, box)

            def opened():
                question = top_level(s, main.app, "Warning") or top_level(s, main.app, "User decision")
                if question is not None:
                    s.press(s.find(question, "push_button", match=lambda n: n.replace("&", "") in ("Yes", "OK")))
                    return None
                return top_level(s, main.app, name)
            windows[name] = poll("the %s window" % name, opened, timeout=120)
        else:
            s.toggle(box)
            windows[name] = poll("the %s window" % name, lambda: top_level(s, main.app, name), timeout=120)
        poll("%s checked" % name, lambda: s.state(box, "CHECKED"), timeout=60)
        log("%s open" % name)
    return windows


def load_parameter_file(s, main, path):
    s.xdotool("windowraise", main.wid)
    s.click(s.find(main.window, "push_button", "Settings..."))
    settings = s.find(main.app, "dialog", "Settings", timeout=120)
    s.click(s.find(settings, "push_button", "Load..."))
    answer_file_dialog(s, main.app, "Open", path, timeout=120)
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not s.state(settings, "SHOWING"), timeout=120)
    log("parameter file loaded")


def choose_simul(s, main, simul):
    """Simul (a loaded file may have chosen Online, the adapter being there)."""
    s.xdotool("windowactivate", "--sync", main.wid)
    if not s.state(simul, "CHECKED"):
        click(s, main.wid, simul)
    poll("simulation mode", lambda: s.state(simul, "CHECKED"), timeout=60)


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    record = record_with_headless(s, velmorantix, data, "big.qar", seconds=CAPTURE_SECONDS, network=NETWORK)
    params = os.path.join(data, "stress.qai")
    parameter_file(params, record)
    watch = os.path.join(s.work_dir, "gui-watch.txt")
    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_GUI_WATCHDOG": watch})
    app, window, wid = main.app, main.window, main.wid
    bar = s.find(window, "status_bar")

    # Simulation of the big file at full speed: the loaded file names it,
    # so Simul finds it.
    simul = s.find(window, "radio_button", "Simul")
    load_parameter_file(s, main, params)
    choose_simul(s, main, simul)
    realtime = s.find(window, "check_box", "Realtime", showing=False)
    if s.state(realtime, "CHECKED") or not s.state(simul, "CHECKED"):
        raise DesktopError("the loaded file does not set a full-speed simulation")
    edit = s.find(window, "text", "Simulation file", showing=False)
    poll("the record file named", lambda: edit.queryText().getText(0, -1) == record, timeout=60)

    windows = open_monitors(s, main)
    monitor = windows["Protocol monitor"]
    mwid = s.window_id(monitor.name)
    ring = s.find(monitor, "push_button|toggle_button|check_box", "Ring buffer (endless)")
    if not s.state(ring, "CHECKED"):
        s.toggle(ring)
        poll("ring mode", lambda: s.state(ring, "CHECKED"), timeout=60)
    s.key(mwid, "F8")
    rec = s.find(monitor, "push_button|toggle_button|check_box", "Start/stop recording [F8]")
    poll("the monitor recording", lambda: s.state(rec, "CHECKED"), timeout=60)

    node_ids = ["Node IDs hexadecimal", "Node IDs decimal", "Node IDs as description"]
    changes = []
    for name in ("Protocol monitor", "Log"):
        changes += [(name, b) for b in buttons(s, windows[name], node_ids)]
    changes += [("Net map", b) for b in buttons(s, windows["Net map"],
                                                 ["Hexadecimal [CTRL+H]", "Decimal [CTRL+D]", "Mapping [CTRL+M]"])]
    levels = sorted({b.name for role in ("push_button", "toggle_button", "check_box")
                     for b in s.find_all(windows["Global statistics"], role)
                     if b is not None and (b.name or "").startswith("Displaylevel")})
    if len(levels) < 2:
        raise DesktopError("the statistics show display levels %r" % levels)
    changes += [("Global statistics", b) for b in buttons(s, windows["Global statistics"], levels)]
    # The settings each window shows are changed in turn; the protocol
    # monitor's node-ID display and then the log's follow one another.
    order = []
    for i in range(3):
        order += [changes[i], changes[3 + i], changes[6 + i % 3]] + [changes[9 + (i % len(levels))]]

    started = time.monotonic()
    replays = 0
    done = 0
    slowest = 0.0
    loaded = False
    while time.monotonic() - started < STRESS_SECONDS:
        s.key(wid, "F2")
        poll("a replay to start", lambda: connection(s, bar) == DISCONNECT_TIP, timeout=120)
        replays += 1
        while connection(s, bar) == DISCONNECT_TIP and time.monotonic() - started < STRESS_SECONDS:
            name, button = order[done % len(order)]
            s.press(button)
            done += 1
            slowest = max(slowest, answers(s, app, "after %r in the %s" % (button.name, name)))
        poll("the replay's end", lambda: connection(s, bar) == CONNECT_TIP, timeout=600, interval=0.5)
        if not s.state(rec, "CHECKED"):
            s.key(mwid, "F8")
            poll("the monitor recording again", lambda: s.state(rec, "CHECKED"), timeout=60)
        if not loaded:
            load_parameter_file(s, main, params)
            choose_simul(s, main, simul)
            loaded = True
        log("replay %d ended; %d changes so far, the GUI's longest block %d ms"
            % (replays, done, longest_block_ms(watch)))
    for name, w in windows.items():
        check_region_shows_something(s, w, "after-%s" % name.lower().replace(" ", "-"))
    longest = longest_block_ms(watch)
    try:
        load = open("/proc/loadavg").read().split()[:3]
    except OSError:
        load = ["?"]
    log("stress: %d replays, %d settings changes in %.0f s; the GUI thread's longest block %d ms; "
        "slowest accessibility answer %.2f s; load %s" % (replays, done, time.monotonic() - started, longest,
                                                          slowest, " ".join(load)))
    if longest > LIVENESS_S * 1000:
        raise DesktopError("the program stopped answering: its GUI thread was blocked for %d ms" % longest)
    # The settings changed after the load: the exit asks to save them; No.
    s.click(s.find(window, "push_button", "Exit"))

    def ended():
        if s.program_exited():
            return True
        question = top_level(s, app, "User decision")
        if question is not None:
            s.press(s.find(question, "push_button", match=lambda n: n.replace("&", "") == "No"))
        return False
    poll("the program to end", ended, timeout=120, interval=0.5)
    log("after the exit the GUI thread's longest block was %d ms" % longest_block_ms(watch))
