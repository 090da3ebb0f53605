"""The fingerprint window: opened with every token pass reported (the window
asks to switch that on), a fingerprint is created during an emulated run,
saved with its description, loaded again as the reference and compared: no
differences, the current columns green."""

import os
import subprocess

from program_steps import MainDialog, answer_file_dialog, check_region_shows_something, log
from desktop_session import DesktopError, poll

GREEN = "#F0FFF0"       # current columns of a comparison without differences
GREY = "#DEDEDE"        # SID and DID columns


def histogram(path):
    out = subprocess.run(["convert", path, "-format", "%c", "histogram:info:-"], capture_output=True, text=True,
                         timeout=30, check=True).stdout
    return out.upper()


def showing(s, acc):
    return acc.getState().contains(s._atspi().STATE_SHOWING)


def type_into(s, wid, acc, text):
    s.xdotool("windowfocus", "--sync", wid)
    poll("the focus on %r" % acc.name, lambda: acc.queryComponent().grabFocus()
         and acc.getState().contains(s._atspi().STATE_FOCUSED))
    s.xdotool("type", "--delay", "15", text)


def close_message(s, app, text):
    label = s.find(app, "label", text, timeout=30)
    box = label
    while box is not None and box.getRoleName() not in ("dialog", "alert"):
        box = box.parent
    if box is None:
        raise DesktopError("the message %r has no box" % text)
    shot = check_region_shows_something(s, box, "message")
    s.press(s.find(box, "push_button", "OK"))
    poll("the message box closed", lambda: not showing(s, label), timeout=30)
    return shot


def answer_capture_question(s, main):
    """Online without the capture of every token pass the window asks to
    switch it on first: Yes."""
    label = s.find(main.app, "label", match=lambda n: n.startswith("Can not start Fingerprint"), timeout=30)
    box = label
    while box is not None and box.getRoleName() not in ("dialog", "alert"):
        box = box.parent
    check_region_shows_something(s, box, "capture-question")
    s.press(s.find(box, "push_button", match=lambda n: n.replace("&", "") == "Yes"))
    poll("the question closed", lambda: not showing(s, label), timeout=30)
    log("capture of ITT and ITT-FIRST-NODE switched on")


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    s.click(s.find(main.window, "check_box", "Fingerprint"))
    answer_capture_question(s, main)
    window = s.find(main.app, "frame", match=lambda n: n.endswith("Fingerprint"), timeout=30)
    table = s.find(window, "table", "Fingerprint list")
    log("fingerprint window open: %r" % window.name)
    check_region_shows_something(s, window, "fingerprint-window")

    main.connect()
    s.press(s.find(window, "push_button", "Create fingerprint"))
    bar = s.find(window, "progress_bar", "Fingerprint creation progress", timeout=30)
    s.screenshot("creating")
    log("creating, progress bar shown")
    poll("the created fingerprint in the list", lambda: table.queryTable().nRows > 0, timeout=120, interval=0.5)
    rows = table.queryTable().nRows
    poll("the progress bar hidden", lambda: not showing(s, bar), timeout=30)
    poll("the title NEW", lambda: window.name.startswith("NEW - "), timeout=10)
    shot = s.screenshot("created", s.extents(table))
    if GREY not in histogram(shot):
        raise DesktopError("the SID and DID columns are not grey")
    log("fingerprint created: %d pairs" % rows)

    # Save it, with a description and a measurement location.
    path = os.path.join(main.data, "network.csv")
    s.click(s.find(window, "push_button", "Save fingerprint to file"))
    answer_file_dialog(s, main.app, "Save As", path)
    describe = s.find(main.app, "dialog", "Fingerprint description", timeout=30)
    describe_wid = s.window_id("Fingerprint description")
    type_into(s, describe_wid, s.find(describe, "text", "Please enter the description of the measurement location!"),
              "Hall 2")
    type_into(s, describe_wid, s.find(describe, "text", "Please enter the description for this network Fingerprint:"),
              "Emulated network")
    s.screenshot("description")
    s.press(s.find(describe, "push_button", "OK"))
    poll("the description dialog closed", lambda: not showing(s, describe), timeout=30)
    poll("the saved file", lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=30)
    poll("the title naming the file", lambda: window.name.startswith("network.csv - "), timeout=10)
    text = open(path, "rb").read().decode("latin-1")
    if "Emulated network" not in text or "Hall 2" not in text:
        raise DesktopError("the saved file lacks its description: %r" % text[:300])
    log("saved %s (%d bytes)" % (path, os.path.getsize(path)))

    # Load it as the reference and compare: the same fingerprint.
    s.click(s.find(window, "push_button", "Compares a fingerprint with reference from file"))
    answer_file_dialog(s, main.app, "Open", path)
    close_message(s, main.app, "No differences found!")
    poll("the title naming the reference", lambda: "/ Ref: network.csv" in window.name, timeout=10)
    if table.queryTable().nRows != rows:
        raise DesktopError("the comparison shows %d rows, not %d" % (table.queryTable().nRows, rows))
    shot = s.screenshot("compared", s.extents(table))
    if GREEN not in histogram(shot):
        raise DesktopError("the current columns of the comparison are not green")
    s.screenshot("compared-window", s.extents(window))
    log("compared: no differences, %d rows, current columns green" % rows)

    main.disconnect()
    main.exit()
