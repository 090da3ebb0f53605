"""Protocol monitor trace files: a recording of the emulated network is saved
to a trace file, the monitor is cleared, the file is loaded back, and a
packet's detail is opened by a double click on its row."""

import os
import subprocess

from program_steps import MainDialog, answer_file_dialog, check_region_shows_something, column_of, log
from desktop_session import DesktopError, poll

START_STOP = "Start/stop recording [F8]"
SAVE = "Save protocol trace"
LOAD = "Load protocol trace"
CLEAR = "Clear buffer [F6]"


def rows(table):
    return table.queryTable().nRows


def cell_text(table, row, column):
    cell = table.queryTable().getAccessibleAt(row, column)
    return (cell.name or "") if cell is not None else ""


def choose_file(s, app, caption, path):
    """Types the path into the file dialog and accepts it with Return."""
    s.find(app, "dialog|file_chooser", caption, timeout=30)
    s.screenshot("dialog-" + caption.lower().replace(" ", "-"))
    answer_file_dialog(s, app, caption, path)


def click(s, acc, times=1):
    """Clicks the middle of a control with the mouse (a button whose action
    runs a modal dialog would hold the accessibility call until it closes)."""
    x, y, w, h = s.extents(acc)
    s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    s.xdotool("click", "--repeat", str(times), "--delay", "80", "1")


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    s.toggle(s.find(main.window, "check_box", "Protocol monitor"))
    monitor = s.find(main.app, "frame", match=lambda n: n.startswith("Protocol monitor"), timeout=30)
    mwid = s.window_id(monitor.name)
    table = s.find(monitor, "table", "Protocol elements")
    start_stop = s.find(monitor, "push_button|toggle_button|check_box", START_STOP)

    # A recording of the emulated network.
    s.key(mwid, "F8")
    poll("the recording to start", lambda: start_stop.getState().contains(s._atspi().STATE_CHECKED))
    main.connect()
    poll("rows from the network", lambda: rows(table) > 200, timeout=60, interval=0.5)
    s.key(mwid, "F8")
    poll("the recording to stop", lambda: not start_stop.getState().contains(s._atspi().STATE_CHECKED))
    main.disconnect()
    counts = []

    def settled():  # the row count the same twice running
        counts.append(rows(table))
        return len(counts) > 1 and counts[-1] == counts[-2]

    poll("the list's last refill", settled, timeout=30, interval=0.5)
    recorded = rows(table)
    log("rows recorded: %d" % recorded)
    check_region_shows_something(s, table, "recorded-list")

    # Saved to a trace file.
    trace = os.path.join(s.work_dir, "monitor.qpt")
    if os.path.exists(trace):
        os.remove(trace)
    click(s, s.find(monitor, "push_button", SAVE))
    choose_file(s, main.app, "Save trace", trace)
    poll("the trace file", lambda: os.path.exists(trace) and os.path.getsize(trace) > 32 * 100, timeout=30)
    log("trace file: %d bytes" % os.path.getsize(trace))

    # Cleared.
    s.key(mwid, "F6")
    poll("the list cleared", lambda: rows(table) <= 1, timeout=30)
    s.screenshot("cleared")

    # Loaded back: the list shows the elements again from number 0.
    click(s, s.find(monitor, "push_button", LOAD))
    choose_file(s, main.app, "Load trace", trace)
    poll("the loaded rows", lambda: rows(table) > 100, timeout=60, interval=0.5)
    number = column_of(table, "Number")
    if cell_text(table, 0, number) != "0":
        raise DesktopError("the loaded list starts with %r, not 0" % cell_text(table, 0, number))
    loaded = check_region_shows_something(s, monitor, "loaded-monitor")
    log("rows after loading: %d (%s)" % (rows(table), loaded))

    # A PAC with data, opened by a double click.
    kind, data = column_of(table, "Type"), column_of(table, "Data")
    row = None
    for r in range(min(rows(table), 400)):
        if cell_text(table, r, kind) == "PAC" and cell_text(table, r, data) not in ("", "n.a."):
            row = r
            break
    if row is None:
        raise DesktopError("no PAC with data among the loaded rows")
    cell = table.queryTable().getAccessibleAt(row, kind)
    s.xdotool("windowfocus", "--sync", mwid)
    t = table.queryTable()
    # The row is scrolled into view by selecting it from the keyboard first.
    cell.queryComponent().grabFocus()
    _, top, _, height = s.extents(table)

    def in_view():
        target = t.getAccessibleAt(row, kind)
        _, y, _, h = s.extents(target)
        return target if top <= y and y + h <= top + height else None

    try:
        target = poll("the PAC row scrolled into view", in_view, timeout=10)
    except DesktopError:  # clicked where it is
        target = t.getAccessibleAt(row, kind)
    log("PAC in row %d at %s" % (row, s.extents(target)))
    click(s, target, times=2)
    detail = s.find(main.app, "dialog", "PAC Detailinformation", timeout=30)
    # The program cannot be left while the detail is open.
    exit_button = s.find(main.window, "push_button", "Exit")
    enabled = s._atspi().STATE_ENABLED
    poll("Exit disabled while the detail is open", lambda: not exit_button.getState().contains(enabled))
    dump = s.find(detail, "table", "Packet contents")
    poll("the dump lines", lambda: rows(dump) > 0)
    first = cell_text(dump, 0, 0)
    if not first.startswith("000:"):
        raise DesktopError("the dump starts with %r" % first)
    log("detail: %d dump lines, first %r %r" % (rows(dump), first, cell_text(dump, 0, 1)))
    check_region_shows_something(s, detail, "pac-detail")
    s.press(s.find(detail, "push_button", match=lambda n: n in ("Hex-decimal", "Decimal")))
    before = cell_text(dump, 0, 1)
    poll("the dump in the other mode", lambda: cell_text(dump, 0, 1) not in ("", before))
    log("other mode: %r" % cell_text(dump, 0, 1))
    check_region_shows_something(s, detail, "pac-detail-other-mode")
    # Printed: without a printer the print goes into a PDF file, whose page
    # shows the dump.
    pdf = os.path.join(s.work_dir, "detail.pdf")
    click(s, s.find(detail, "push_button", "Print..."))
    choose_file(s, main.app, "Print to PDF file", pdf)
    poll("the PDF file", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 500, timeout=30)
    page = os.path.join(s.work_dir, "detail-page")
    subprocess.run(["pdftoppm", "-r", "50", "-png", "-singlefile", pdf, page], check=True, timeout=60)
    words = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    if "Datapacket detailview" not in words or "000:" not in words:
        raise DesktopError("the printed page does not show the dump: %r" % words[:300])
    log("printed page: %s.png, grey-level deviation %.4f" % (page, s.region_stddev(page + ".png")))
    s.press(s.find(detail, "push_button", "OK"))
    poll("the detail closed", lambda: not detail.getState().contains(s._atspi().STATE_SHOWING), timeout=30)
    poll("Exit enabled again", lambda: exit_button.getState().contains(enabled))
    main.exit()
