"""The protocol monitor tried as a new user would: opened from the main
dialog's "Protocol monitor" box, connected to the emulated adapter, a
recording started, live rows seen, stopped, paged forward and back, an
element's next of its type found with F3 and a node's packet found with the
search dialog (F4); then the same on a replayed record file."""

import os
import subprocess
import time

from program_steps import (CONNECT_TIP, DISCONNECT_TIP, DesktopError, MainDialog, column_of,
                           check_region_shows_something, log, poll)

MONITOR = "Protocol monitor"
PAGE = 5000  # rows a page, chosen in the monitor's settings
LIST = "Protocol elements"


def make_sample(s, velmorantix, data):
    """A record file of a few seconds of emulated traffic, as the launcher
    prepares it for a new user."""
    headless = os.path.join(os.path.dirname(velmorantix), "..", "tools", "headless", "velmorantix-headless")
    os.makedirs(data, exist_ok=True)
    env = dict(s.env)
    env["VELMORANTIX_EMULATOR"] = "usb"
    subprocess.run([os.path.abspath(headless), "--seconds", "6", "--record", "sample1.qar"], cwd=data, env=env,
                   check=True, capture_output=True, timeout=60)
    log("sample record file: %d bytes" % os.path.getsize(os.path.join(data, "sample1.qar")))


def rows(table):
    return table.queryTable().nRows


def cell(table, row, column):
    return table.queryTable().getAccessibleAt(row, column).name or ""


def selected_row(table):
    selected = table.queryTable().getSelectedRows()
    return selected[0] if selected else None


def click_row(s, table, row):
    x, y, w, h = s.extents(table.queryTable().getAccessibleAt(row, 0))
    s.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    poll("row %d selected" % row, lambda: selected_row(table) == row, timeout=10)


def record_and_look(s, monitor, mwid, table, label, start_source):
    """Capture or replay started, F8 starts the monitor's recording; live rows
    arrive; F8 stops it."""
    start_source()
    s.key(mwid, "F8")
    poll("live rows in the monitor", lambda: rows(table) > 0, timeout=60)
    before = rows(table)
    first = s.screenshot("%s-live-1" % label, s.extents(monitor))
    # (A machine slow to answer may see the page full at the first look.)
    poll("more rows arriving", lambda: rows(table) > before or before >= PAGE, timeout=30)
    second = s.screenshot("%s-live-2" % label, s.extents(monitor))
    log("%s: rows grew from %d to %d while recording; window pixels changed: %d"
        % (label, before, rows(table), s.differs(first, second)))
    poll("a full page of rows", lambda: rows(table) >= PAGE, timeout=60)
    # Elements beyond the page: the slider's range (tens of elements) grows past it.
    slider = s.find(monitor, "slider", "Position in the element buffer")
    poll("elements beyond the page", lambda: slider.queryValue().maximumValue > PAGE // 10 + 1, timeout=60)
    s.key(mwid, "F8")
    # Stopped: the list is rebuilt from the oldest element.
    poll("the list rebuilt from the oldest element", lambda: cell(table, 0, 0) == "0", timeout=90)
    shot = check_region_shows_something(s, monitor, "%s-stopped" % label)
    log("%s: stopped with %d rows (%s)" % (label, rows(table), shot))


def page_and_search(s, monitor, mwid, table, label):
    forward = s.find(monitor, "push_button", ">>")
    back = s.find(monitor, "push_button", "<<")
    s.press(forward)
    poll("the next page", lambda: cell(table, 0, 0) == str(PAGE), timeout=30)
    log("%s: '>>' shows the page from element %d" % (label, PAGE))
    s.screenshot("%s-next-page" % label, s.extents(monitor))
    s.press(back)
    poll("the page back", lambda: cell(table, 0, 0) == "0", timeout=30)
    log("%s: '<<' pages back to element 0" % label)

    # The slider: Page Down moves the thumb by ten steps of ten elements.
    slider = s.find(monitor, "slider", "Position in the element buffer")
    s.xdotool("windowfocus", "--sync", mwid)
    focused = s._atspi().STATE_FOCUSED
    poll("the slider focused", lambda: slider.queryComponent().grabFocus() and slider.getState().contains(focused),
         timeout=10)
    s.key(mwid, "Page_Down")
    poll("the list from the slider's position", lambda: cell(table, 0, 0) == "100", timeout=30)
    x, y, w, h = s.extents(slider)
    s.screenshot("%s-slider" % label, (max(x - 8, 0), y - 30, w + 16, h + 60))
    log("%s: the slider at %s shows the list from element 100" % (label, slider.queryValue().currentValue))

    # F3: the next element of the selected one's type.
    click_row(s, table, 3)
    s.key(mwid, "F3")
    poll("the next element of the same type selected", lambda: selected_row(table) == 4, timeout=15)
    log("%s: F3 selected row %s" % (label, selected_row(table)))

    # F4: the search dialog, a PAC from the sender of row 40.
    sender = column_of(table, "Sender")
    node = cell(table, 40, sender)
    click_row(s, table, 5)
    s.key(mwid, "F4")
    app = s.application("velmorantix")
    dialog = s.find(app, "dialog", "Search...", timeout=30)
    sid = s.find(dialog, "text", "PAC SID")
    sid.queryEditableText().setTextContents(node)
    poll("the SID typed", lambda: sid.queryText().getText(0, -1) == node, timeout=10)
    s.press(s.find(dialog, "push_button", "Search"))

    def found():
        r = selected_row(table)
        return r is not None and r > 5 and cell(table, r, sender) == node and r
    r = poll("a packet from node %s selected" % node, found, timeout=30)
    log("%s: search for sender %s selected row %d (number %s)" % (label, node, r, cell(table, r, 0)))
    s.press(s.find(dialog, "push_button", "Cancel"))
    poll("the search dialog closed", lambda: not dialog.getState().contains(s._atspi().STATE_SHOWING), timeout=15)
    s.screenshot("%s-found" % label, s.extents(monitor))


def print_selection(s, monitor, table, data):
    """Five rows on screen selected (click, Shift+click) and printed: without
    a printer the page goes to a PDF file."""
    last = selected_row(table)  # the row the search found, on screen
    first = max(last - 4, 0)
    click_row(s, table, first)
    x, y, w, h = s.extents(table.queryTable().getAccessibleAt(last, 0))
    s.xdotool("keydown", "shift", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1", "keyup", "shift")
    poll("rows %d to %d selected" % (first, last),
         lambda: list(table.queryTable().getSelectedRows()) == list(range(first, last + 1)), timeout=10)
    pdf = os.path.join(data, "Protocol monitor.pdf")
    # Pressed through the accessibility bus: the dialogs follow the press.
    s.press(s.find(monitor, "push_button", "Print"))
    app = s.application("velmorantix")
    # Rows are selected: "Selection" is offered first, preset.
    rng = s.find(app, "dialog", "Print range", timeout=30)
    selection = s.find(rng, "radio_button", "Selection")
    if not selection.getState().contains(s._atspi().STATE_CHECKED):
        raise DesktopError("'Selection' is not preset in the print range")
    s.find(rng, "radio_button", "All shown rows")
    s.screenshot("print-range")
    s.press(s.find(rng, "push_button", "OK"))
    poll("the print range closed", lambda: not rng.getState().contains(s._atspi().STATE_SHOWING), timeout=30)
    s.screenshot("print-range-ok")
    dialog = s.find(app, "dialog|file_chooser", "Print to PDF file", timeout=30)
    s.screenshot("print-to-pdf")
    s.press(s.find(dialog, "push_button", "Save"))
    poll("the PDF written", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 1000, timeout=30)
    page = os.path.join(s.work_dir, "printed")
    subprocess.run(["pdftoppm", "-r", "60", "-png", "-singlefile", pdf, page], check=True, timeout=60)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    lines = [l for l in text.splitlines() if l.strip()]
    log("printed page %s.png, %d lines: %r ... %r" % (page, len(lines), lines[0] if lines else "", lines[-1] if lines else ""))
    numbers = [l.split()[0] for l in lines[1:]]
    if not lines or not lines[0].strip().startswith("Number") or numbers != [cell(table, r, 0) for r in range(first, last + 1)]:
        raise DesktopError("the printed page does not show the header and rows %d to %d: %r" % (first, last, lines))


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    make_sample(s, velmorantix, data)
    main = MainDialog(s, velmorantix)

    s.toggle(s.find(main.window, "check_box", MONITOR))
    monitor = s.find(main.app, "frame", match=lambda n: n.startswith(MONITOR), timeout=30)
    mwid = s.window_id(monitor.name)
    table = s.find(monitor, "table", LIST)
    check_region_shows_something(s, monitor, "monitor-open")
    if rows(table) != 0:
        raise DesktopError("a new monitor shows %d rows" % rows(table))

    # Settings (F9): pages of 5000 rows (the fifth entry after the first).
    s.key(mwid, "F9")
    settings = s.find(main.app, "dialog", "Settings", timeout=30)
    # Qt names a combo box by its current text: the second combo is the rows.
    combos = s.find_all(settings, "combo_box")
    if len(combos) != 3:
        raise DesktopError("the settings show %d combo boxes, not 3" % len(combos))
    rows_combo = combos[1]
    swid = s.window_id("Settings")
    s.xdotool("windowfocus", "--sync", swid)
    focused = s._atspi().STATE_FOCUSED
    for _ in range(20):  # Tab through the dialog to the combo
        if rows_combo.getState().contains(focused):
            break
        s.key(swid, "Tab")
        time.sleep(0.1)
    else:
        raise DesktopError("Tab never reached the rows combo")
    s.key(swid, "Home")
    for _ in range(5):
        s.key(swid, "Down")
    poll("5000 rows chosen", lambda: rows_combo.name == "5000", timeout=10)
    s.screenshot("settings")
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not settings.getState().contains(s._atspi().STATE_SHOWING), timeout=15)

    # The list follows the newest rows while recording.
    newest = s.find(monitor, "push_button|toggle_button|check_box", "Newest entry always visible")
    x, y, w, h = s.extents(newest)
    s.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    poll("'Newest entry always visible' on", lambda: newest.getState().contains(s._atspi().STATE_CHECKED), timeout=10)

    # Online, with the emulated adapter.
    record_and_look(s, monitor, mwid, table, "online", main.connect)
    main.disconnect()
    page_and_search(s, monitor, mwid, table, "online")
    print_selection(s, monitor, table, data)

    # The same on the replayed record file.
    s.toggle(s.find(main.window, "radio_button", "Simul"))
    bar = s.find(main.window, "status_bar")

    def replay():
        s.key(main.wid, "F2")
        s.find(bar, "push_button", DISCONNECT_TIP, timeout=30)
        log("replay started")
    record_and_look(s, monitor, mwid, table, "replay", replay)
    # The replay of the short sample file may end by itself at any moment.
    try:
        s.find(bar, "push_button", CONNECT_TIP, timeout=1)
    except DesktopError:
        try:
            s.press(s.find(main.window, "push_button", "Disconnect", timeout=5))
        except DesktopError:
            pass  # ended meanwhile
        s.find(bar, "push_button", CONNECT_TIP, timeout=60)
    page_and_search(s, monitor, mwid, table, "replay")

    s.screenshot("end")
    main.exit()
