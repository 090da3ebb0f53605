"""The log window during an emulated run: it opens on a log of 25,000
entries from an earlier capture, changes the page, keeps the log at the next
connect (its settings dialog), follows the entries the run writes, and
synchronises with the protocol monitor's selected element."""

import os
import struct
import time

from program_steps import DesktopError, MainDialog, check_region_shows_something, log, poll

LOG_NODE_IN = 0x2
LOG_RECON = 0x100
LOG_CRC_ERROR = 0x40
TICKS_PER_SECOND = 20000000
OLD_ENTRIES = 25000


def write_old_log(path):
    """25,000 entries of 2020, one millisecond apart."""
    start = 1577836800 * TICKS_PER_SECOND
    types = (LOG_NODE_IN, LOG_RECON, LOG_CRC_ERROR)
    with open(path, "wb") as f:
        for i in range(OLD_ENTRIES):
            node = 0x8000 | (i % 250 + 1)
            f.write(struct.pack("<QIHHH6x", start + i * 20000, types[i % 3], 1, node, 0x8000 | 7))


def rows(table):
    return table.queryTable().nRows


def cell(table, row, column=0):
    acc = table.queryTable().getAccessibleAt(row, column)
    return acc.name if acc is not None else None


def selected_rows(table):
    return list(table.queryTable().getSelectedRows())


def click(s, acc):
    """A left click in the middle of a control, as a person would."""
    x, y, w, h = s.extents(acc)
    s.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def button(s, window, name):
    return s.find(window, "push_button|toggle_button|check_box", name)


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    os.makedirs(data, exist_ok=True)
    write_old_log(os.path.join(data, "log.qal"))

    main = MainDialog(s, velmorantix)
    s.press(s.find(main.window, "check_box", "Log"))
    window = s.find(main.app, "frame", "Log", timeout=30)
    wid = s.window_id("Log")
    table = s.find(window, "table", "Log list")
    poll("the first page", lambda: rows(table) == 10000 and cell(table, 0) == "0", timeout=30)
    check_region_shows_something(s, table, "log-first-page")

    # The last of the three pages, chosen in the page list with the keyboard.
    pages = s.find(window, "combo_box")  # named by the page it shows
    texts = [pages.getChildAtIndex(0).getChildAtIndex(i).name for i in range(pages.getChildAtIndex(0).childCount)]
    log("pages offered: %s" % texts)
    if len(texts) != 3:
        raise DesktopError("the page list offers %d pages, not 3" % len(texts))
    x, y, w, h = s.extents(pages)
    s.xdotool("windowfocus", "--sync", wid)
    s.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    time.sleep(0.5)
    s.screenshot("page-list-open")
    s.xdotool("key", "End")
    s.xdotool("key", "Return")
    poll("the third page", lambda: cell(table, 0) == "20000" and rows(table) == 5000, timeout=30)
    third = check_region_shows_something(s, window, "log-third-page")
    log("page changed: the list starts at entry 20000")

    # Keep the earlier entries at the next connect.
    click(s, button(s, window, "Modify log settings"))
    settings = s.find(main.app, "dialog", "Log Settings", timeout=30)
    clear = s.find(settings, "check_box", "Clear logfile every time when connecting")
    if clear.getState().contains(s._atspi().STATE_CHECKED):
        s.press(clear)
    poll("the box unticked", lambda: not clear.getState().contains(s._atspi().STATE_CHECKED))
    s.screenshot("log-settings")
    s.press(s.find(settings, "push_button", "OK"))

    # The protocol monitor records the run.
    s.press(s.find(main.window, "check_box", "Protocol monitor"))
    monitor = s.find(main.app, "frame", "Protocol monitor", timeout=30)
    # No window manager: the monitor goes beside the log window.
    monitor_wid = s.window_id("Protocol monitor")
    s.xdotool("windowmove", monitor_wid, "720", "0")
    s.xdotool("windowsize", monitor_wid, "550", "760")
    time.sleep(0.5)
    s.key(monitor_wid, "F8")
    rec = button(s, monitor, "Start/stop recording [F8]")
    poll("the monitor recording", lambda: rec.getState().contains(s._atspi().STATE_CHECKED), timeout=15)

    main.connect()
    click(s, button(s, window, "View scrolls always to the newest log entry"))

    def newest_shown():
        n = rows(table)
        return int(cell(table, n - 1)) if n > 0 else -1
    poll("the run's entries on the newest page", lambda: newest_shown() >= OLD_ENTRIES, timeout=60)
    first = newest_shown()
    arriving = s.screenshot("log-entries-arriving", s.extents(window))
    log("the list shows entries of the run up to entry %d" % first)
    try:
        poll("more entries arriving", lambda: newest_shown() > first, timeout=20)
        main.disconnect()
    except DesktopError:
        # A quiet network: the run's end writes "Logend".
        main.disconnect()
        poll("the run's last entry arriving", lambda: newest_shown() > first, timeout=30)
    log("the list follows the run: entry %d shown" % newest_shown())
    after = s.screenshot("log-after-run", s.extents(window))
    if s.differs(third, after) == 0 or s.differs(arriving, after) == 0:
        raise DesktopError("the log window did not change while the run wrote entries")

    # Stop recording, select an element in the middle of the monitor's list.
    log("monitor recording after the run: %s" % rec.getState().contains(s._atspi().STATE_CHECKED))
    if rec.getState().contains(s._atspi().STATE_CHECKED):
        s.key(monitor_wid, "F8")
    poll("the recording stopped", lambda: not rec.getState().contains(s._atspi().STATE_CHECKED), timeout=15)
    ape_table = s.find(monitor, "table", "Protocol elements")
    s.screenshot("monitor-recorded")
    poll("recorded elements", lambda: rows(ape_table) > 20, timeout=30)
    mid = 8  # a row on screen
    ape_cell = ape_table.queryTable().getAccessibleAt(mid, 2)
    click(s, ape_cell)
    poll("the element selected", lambda: len(selected_rows(ape_table)) > 0)
    log("protocol monitor row %d selected (element %s)" % (mid, ape_cell.name))

    before_sync = s.screenshot("log-before-sync", s.extents(table))
    click(s, button(s, window, "Synchronize 'view' to selected element in Protcol monitor"))
    poll("the log entry selected", lambda: len(selected_rows(table)) == 1, timeout=30)
    row = selected_rows(table)[0]
    number = int(cell(table, row))
    if number < OLD_ENTRIES:
        raise DesktopError("synchronised to entry %d, not to an entry of the run" % number)
    log("log synchronised to entry %d" % number)
    after_sync = s.screenshot("log-synchronised", s.extents(window))
    if s.differs(before_sync, s.screenshot("log-table-synchronised", s.extents(table))) == 0:
        raise DesktopError("the log list looks the same after the synchronisation")
    check_region_shows_something(s, window, "log-window")
    log("screens: %s" % after_sync)

    main.exit()
