"""The protocol monitor following a full-speed replay in ring mode, under a
window manager: a large record file (millions of packets) replayed without
pauses into a ring of 100,000 elements that wraps about ten times a second,
the monitor in ring mode with the timed update. While the replay runs, every
row the list shows has its type and time stamp, read on the accessibility
bus again and again and seen on screenshots. Before that the settings dialog
gets two combo boxes changed (one through its drop-down list, one by keys)
and the program keeps answering throughout; at 700 pixels width the
toolbar's Help command is still reachable."""

import os
import threading
import time

from desktop_session import DesktopError, poll
from program_steps import (DISCONNECT_TIP, MainDialog, acknowledge_missing_simulation_file,
                           check_region_shows_something, connection_pane, log, record_with_headless)

WINDOW_MANAGER = True

MONITOR = "Protocol monitor"
LIST = "Protocol elements"

# Five nodes at 2.5 Mbit/s, nearly every token hold with a short packet, the
# stream a hundred times faster than the clock: a few seconds of capture hold
# millions of packets.
NETWORK = """bitrate 2
nodes 3 7 12 25 40
packets 90
length 1 16
long 0
pace 100
seed 7
"""
CAPTURE_SECONDS = 14

# The program answers an accessibility request within this time: a liveness
# bound (the program is not hung), not a speed goal; generous for a loaded
# machine.
ANSWER_LIMIT_S = 60


def answering(s, app, what, limit=ANSWER_LIMIT_S):
    """The program answers an accessibility request within limit seconds."""
    started = time.monotonic()
    result = {}

    def ask():
        result["name"] = app.name
        return True
    poll("the program to answer (%s)" % what, ask, timeout=limit)
    took = time.monotonic() - started
    if took > limit:
        raise DesktopError("the program took %.1f s to answer (%s)" % (took, what))
    return took


def change_settings(s, app, monitor, mwid):
    """Timed update every 5 s; the interval chosen from its drop-down list,
    the rows combo changed by keys; OK."""
    s.key(mwid, "F9")
    settings = s.find(app, "dialog", "Settings", timeout=120)
    swid = s.window_id("Settings")
    combos = s.find_all(settings, "combo_box")
    if len(combos) != 3:
        raise DesktopError("the settings show %d combo boxes, not 3" % len(combos))
    buffer_combo, rows_combo, interval_combo = combos
    if buffer_combo.name != "100000":
        raise DesktopError("the recording buffer is %r, not 100000" % buffer_combo.name)
    s.press(s.find(settings, "radio_button", "Timed"))
    poll("Timed chosen", lambda: s.state(s.find(settings, "radio_button", "Timed"), "CHECKED"), timeout=60)
    focused = s._atspi().STATE_FOCUSED

    pyatspi = s._atspi()

    def focused_place():
        f = pyatspi.findDescendant(settings, lambda a: a.getState().contains(focused))
        return None if f is None else (f.getRoleName(), f.name, s.extents(f))

    def focus(combo):
        # One Tab at a time, each waited for until the focus has moved: Tabs
        # sent on a timer overshoot when the program handles them late.
        s.xdotool("windowfocus", "--sync", swid)
        for _ in range(20):
            if combo.getState().contains(focused):
                return
            before = focused_place()
            s.key(swid, "Tab")
            poll("the focus to move on from %r" % (before,), lambda: focused_place() not in (None, before), timeout=60)
        raise DesktopError("Tab never reached the combo %r" % combo.name)

    # The interval: its drop-down list opened by the combo's accessible
    # action, the first entry chosen by keys.
    action = interval_combo.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    log("the interval combo offers %s" % names)
    s.press(interval_combo, prefer=("press", "showmenu", "show menu", "click"))
    s.find(app, "list_item|menu_item", "5 s", timeout=60)
    s.screenshot("settings-interval-list")
    log("the list opened; answered in %.2f s" % answering(s, app, "with the drop-down list open"))
    s.xdotool("key", "--clearmodifiers", "Home", "Return")
    poll("5 s chosen", lambda: interval_combo.name == "5 s", timeout=60)
    log("interval chosen from the list; answered in %.2f s" % answering(s, app, "after the first combo"))
    # The rows through the drop-down list by keys.
    focus(rows_combo)
    s.key(swid, "alt+Down")
    s.find(app, "list_item|menu_item", "2000", timeout=60)
    s.xdotool("key", "--clearmodifiers", "Down", "Return")
    poll("another row count", lambda: rows_combo.name == "2000", timeout=60)
    log("rows combo now %s; answered in %.2f s" % (rows_combo.name, answering(s, app, "after the second combo")))
    s.screenshot("settings-changed")
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not s.state(settings, "SHOWING"), timeout=60)
    log("settings taken; answered in %.2f s" % answering(s, app, "after OK"))


def check_help_at_700(s, monitor, mwid):
    """At 700 pixels width the toolbar's Help is still reachable (in the
    toolbar's extension menu when it does not fit)."""
    s.xdotool("windowsize", "--sync", mwid, "700", "500")
    poll("the monitor 700 pixels wide", lambda: abs(s.extents(monitor)[2] - 700) <= 20, timeout=60)
    # Either the Help button or the toolbar's extension button shows: waited
    # for together, so a slow answer never passes for a missing button.
    pyatspi = s._atspi()
    shown = pyatspi.STATE_SHOWING

    def help_or_more():
        found = pyatspi.findDescendant(monitor, lambda a: a.getState().contains(shown) and (
            (a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Help") or a.name == "More buttons"))
        return found
    first = poll("the Help button or 'More buttons'", help_or_more, timeout=60)
    if first.name == "Help":
        help_button = first
        log("at 700 px the Help button shows in the toolbar")
    else:
        s.screenshot("monitor-700px-narrow", s.extents(monitor))
        more = first
        action = more.queryAction()
        log("'More buttons' (%s) offers %s" % (more.getRoleName(), [action.getName(i) for i in range(action.nActions)]))
        s.press(more)
        help_button = s.find(monitor, "push_button", "Help", timeout=60)
        s.screenshot("monitor-700px-more", s.extents(monitor))
        log("at 700 px the Help button is behind the toolbar's 'More buttons'")
    s.screenshot("monitor-700px")
    try:
        s.press(s.find(monitor, "push_button|toggle_button|check_box", "More buttons", timeout=2))
    except DesktopError:
        pass
    s.xdotool("windowsize", "--sync", mwid, "1000", "700")
    return help_button


def visible_rows(s, table, view):
    """The rows within the list's visible part: (number, type, stamp) each."""
    pyatspi = s._atspi()
    t = table.queryTable()
    vx, vy, vw, vh = view
    rows = []
    try:
        for r in range(t.nRows):
            cells = [t.getAccessibleAt(r, c) for c in range(3)]
            if any(c is None for c in cells):
                return None
            e = cells[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if e.y + e.height <= vy or e.y >= vy + vh or not cells[0].getState().contains(pyatspi.STATE_SHOWING):
                continue
            rows.append(tuple(c.name or "" for c in cells))
    except Exception:  # noqa: BLE001 - a cell gone while it is read (the bus
        # answers it has no component): the list changed under the read
        return None
    return rows


def check_rows_during_run(s, monitor, table, bar, rounds=6):
    """Reads the shown rows several times while the replay runs; a pass counts
    when the list did not change under it (its first row's number the same
    before and after)."""
    columns = [table.queryTable().getColumnHeader(c).name for c in range(3)]
    if columns != ["Number", "Type", "Timestamp"]:
        raise DesktopError("the list's first columns are %r" % columns)
    view = s.extents(table)
    checked = 0
    shots = []
    deadline = time.monotonic() + 240
    while checked < rounds and time.monotonic() < deadline:
        if not running(s, bar):
            break
        first = table.queryTable().getAccessibleAt(0, 0)
        before = first.name if first is not None else None
        rows = visible_rows(s, table, view)
        after = table.queryTable().getAccessibleAt(0, 0)
        if rows is None or before is None or after is None or after.name != before or len(rows) < 5:
            time.sleep(0.1)
            continue
        bare = [r for r in rows if not r[1].strip() or not r[2].strip()]
        if bare:
            shot = s.screenshot("bare-rows", s.extents(monitor))
            raise DesktopError("%d of %d shown rows without type or time stamp, e.g. %r (%s)"
                               % (len(bare), len(rows), bare[:3], shot))
        checked += 1
        shots.append(s.screenshot("ring-run-%d" % checked, s.extents(monitor)))
        log("during the run, pass %d: %d shown rows all with type and time stamp, rows %s to %s: %r ... %r"
            % (checked, len(rows), rows[0][0], rows[-1][0], rows[0][1:], rows[-1][1:]))
        time.sleep(0.7)
    if checked < 3:
        raise DesktopError("only %d passes over the rows while the replay ran" % checked)
    return shots


def press_print(s, app, monitor):
    """The toolbar's Print pressed through the accessibility bus: the request
    returns at once, the PDF file dialog follows and is cancelled."""
    table = s.find(monitor, "table", LIST)
    x, y, w, h = s.extents(table.queryTable().getAccessibleAt(3, 0))
    s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    s.xdotool("click", "1")
    poll("row 3 selected", lambda: list(table.queryTable().getSelectedRows()) == [3], timeout=60)
    button = s.find(monitor, "push_button", "Print")
    done = threading.Event()
    threading.Thread(target=lambda: (s.press(button), done.set()), daemon=True).start()
    if not done.wait(ANSWER_LIMIT_S):
        raise DesktopError("pressing Print through the accessibility bus did not return while its dialog ran")
    rng = s.find(app, "dialog", "Print range", timeout=120)
    s.screenshot("print-range")
    s.press(s.find(rng, "push_button", "OK"))
    poll("the print range closed", lambda: not rng.getState().contains(s._atspi().STATE_SHOWING), timeout=120)
    s.screenshot("print-range-ok")
    dialog = s.find(app, "dialog|file_chooser", "Print to PDF file", timeout=120)
    s.screenshot("print-dialog")
    log("Print pressed: the request returned at once; the dialog followed and answers in %.2f s"
        % answering(s, app, "with the print dialog open"))
    s.press(s.find(dialog, "push_button", "Cancel"))
    poll("the print dialog closed", lambda: not s.state(dialog, "SHOWING"), timeout=120)


def click(s, wid, acc):
    """A real click in the control (near its left edge, where its box is)."""
    x, y, w, h = s.extents(acc)
    s.xdotool("windowfocus", "--sync", wid)
    s.xdotool("mousemove", "--sync", str(int(x + min(w / 2, 8))), str(int(y + h / 2)))
    s.xdotool("click", "1")


def running(s, bar):
    """The run goes on: read from the connection pane, however slowly the
    accessibility bus answers."""
    return connection_pane(s, bar) == DISCONNECT_TIP


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    record = record_with_headless(s, velmorantix, data, "big.qar", seconds=CAPTURE_SECONDS, network=NETWORK)
    main = MainDialog(s, velmorantix)
    app, window, wid = main.app, main.window, main.wid

    # The replay at full speed, set up before the monitor covers the dialog.
    simul = s.find(window, "radio_button", "Simul")
    click(s, wid, simul)
    poll("simulation mode", lambda: s.state(simul, "CHECKED"), timeout=60)
    acknowledge_missing_simulation_file(s, app, data)
    realtime = s.find(window, "check_box", "Realtime")
    s.screenshot("simulation-mode")
    if s.state(realtime, "CHECKED"):
        click(s, wid, realtime)
        poll("Realtime off", lambda: not s.state(realtime, "CHECKED"), timeout=60)
    edit = s.find(window, "text", "Simulation file")
    edit.queryEditableText().setTextContents(record)
    poll("the record file named", lambda: edit.queryText().getText(0, -1) == record, timeout=60)
    s.key(wid, "Tab")

    s.toggle(s.find(window, "check_box", MONITOR))
    monitor = s.find(app, "frame", match=lambda n: n.startswith(MONITOR), timeout=120)
    mwid = s.window_id(monitor.name)
    table = s.find(monitor, "table", LIST)
    check_region_shows_something(s, monitor, "monitor-open")

    check_help_at_700(s, monitor, mwid)
    change_settings(s, app, monitor, mwid)
    ring = s.find(monitor, "push_button|toggle_button|check_box", "Ring buffer (endless)")
    s.toggle(ring)
    poll("ring mode", lambda: s.state(ring, "CHECKED"), timeout=60)
    log("ring mode on; the toolbar button followed its Toggle action")

    s.key(mwid, "F8")
    rec = s.find(monitor, "push_button|toggle_button|check_box", "Start/stop recording [F8]")
    poll("the monitor recording", lambda: s.state(rec, "CHECKED"), timeout=60)
    bar = s.find(window, "status_bar")
    s.key(wid, "F2")
    s.find(bar, "push_button", DISCONNECT_TIP, timeout=120)
    started = time.monotonic()
    log("replay started")
    poll("rows in the monitor", lambda: table.queryTable().nRows > 5, timeout=120)
    shots = check_rows_during_run(s, monitor, table, bar)
    if len(shots) >= 2 and s.differs(shots[0], shots[-1]) == 0:
        raise DesktopError("the list looked the same through the run")
    poll("the replay's end", lambda: not running(s, bar), timeout=400, interval=0.5)
    log("the replay ended after %.1f s" % (time.monotonic() - started))
    s.screenshot("replay-ended", s.extents(monitor))
    if s.state(rec, "CHECKED"):  # the run's end may have stopped it
        s.toggle(rec)  # the toolbar button's Toggle action
        poll("the monitor stopped", lambda: not s.state(rec, "CHECKED"), timeout=60)
    poll("the list rebuilt from the oldest element", lambda: table.queryTable().getAccessibleAt(0, 0).name == "0",
         timeout=120)
    check_region_shows_something(s, monitor, "after-run")
    press_print(s, app, monitor)
    main.exit()
