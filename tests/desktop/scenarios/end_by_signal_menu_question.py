"""A signal while the window program holds a nested event loop: SIGTERM
with the log list's context menu open during a capture that records to a
file stops the run and closes the menu; the program ends as "Exit" does,
its record file closed whole and the run's end logged. Then SIGTERM with
Exit's question open ("Settings/parameters have changed. Save to disk?"
after a loaded parameter file was changed): the question is answered as its
closing box does (No), the program ends with code 0 and the file stays as
it was loaded."""

import os
import signal

from desktop_session import DesktopError, poll
from program_steps import (MainDialog, answer_file_dialog, check_record_file_whole, default_parameter_image,
                           load_scenario, log, showing_children, write_parameter_file)


end_by_signal = load_scenario("end_by_signal")

SAVE_QUESTION = "Settings/parameters have changed. Save to disk?"


def context_menu_during_recording(s, velmorantix):
    main = end_by_signal.recording_capture(s, velmorantix)
    log_file = os.path.join(main.data, "log.qal")
    s.press(s.find(main.window, "check_box", "Log"))
    window = s.find(main.app, "frame", "Log", timeout=30)
    wid = s.window_id("Log")
    table = s.find(window, "table", "Log list")
    before = end_by_signal.record_files(main.data)
    main.connect()
    recorded = poll("the record file to grow", lambda: end_by_signal.new_record_file(main.data, before, 64 * 1024),
                    timeout=60, interval=0.5)
    poll("entries in the log list", lambda: table.queryTable().nRows > 0, timeout=60)

    # A row selected, then the right button on it: "Set time mark".
    x, y, w, h = s.extents(table.queryTable().getAccessibleAt(0, 0))
    s.xdotool("windowraise", wid)
    s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    s.xdotool("click", "1")
    poll("the first row selected", lambda: list(table.queryTable().getSelectedRows()) == [0], timeout=30)
    # The menu (a popup the accessibility bus does not list) is seen on the
    # screen: the region below the pointer changes when it opens.
    below = (x + w // 2, y + h // 2, 160, 40)
    closed = s.screenshot("menu-closed", below)
    s.xdotool("click", "3")
    poll("the context menu to open",
         lambda: s.differs(closed, s.screenshot("menu-open", below)) > 300, timeout=30, interval=0.5)
    log("context menu open: %s" % s.screenshot("context-menu-open"))
    size = os.path.getsize(recorded)
    poll("the capture going on while the menu is open", lambda: os.path.getsize(recorded) > size, timeout=30)

    entries = len(end_by_signal.log_types(log_file))
    end_by_signal.end_by(s, main, signal.SIGTERM)
    check_record_file_whole(s, velmorantix, recorded)
    types = end_by_signal.log_types(log_file)
    if len(types) <= entries or types[-1] != end_by_signal.LOG_LOGEND:
        raise DesktopError("the log does not end with the run's end: types %s" % [hex(t) for t in types[-5:]])
    log("ended with the context menu open: the run's end logged")


def exit_question(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    os.makedirs(data, exist_ok=True)
    path = os.path.join(data, "mine.qai")
    written = write_parameter_file(path, default_parameter_image())
    main = MainDialog(s, velmorantix)
    s.xdotool("windowraise", main.wid)
    s.click(s.find(main.window, "push_button", "Settings..."))
    settings = s.find(main.app, "dialog", "Settings", timeout=30)
    s.click(s.find(settings, "push_button", "Load..."))
    answer_file_dialog(s, main.app, "Open", path)
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not s.state(settings, "SHOWING"), timeout=30)
    # A change after the load: Exit asks whether to write it back.
    record = s.find(main.window, "check_box", "Record")
    checked = s.state(record, "CHECKED")
    s.click(record)
    poll("Record changed", lambda: s.state(record, "CHECKED") != checked, timeout=30)
    s.click(s.find(main.window, "push_button", "Exit"))
    question = s.find(main.app, "label", SAVE_QUESTION, timeout=60)
    log("Exit's question open: %s" % s.screenshot("exit-question"))
    end_by_signal.end_by(s, main, signal.SIGTERM)
    with open(path, "rb") as f:
        if f.read() != written:
            raise DesktopError("the question was answered Yes: the loaded parameter file was written")
    log("ended with Exit's question open: answered No, %s unchanged" % os.path.basename(path))
    return question


def run(s, velmorantix):
    context_menu_during_recording(s, velmorantix)
    exit_question(s, velmorantix)
