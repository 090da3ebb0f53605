"""A parameter file saved online, loaded in the settings of a program without
an adapter (simulation only), then OK: the settings dialog shows the file's
options, the main dialog its recording, record file and realtime choice with
"Simul" kept, and the exit neither asks to save nor touches the file. The
log and the net map are open during the load and show its node ID display
at once."""

import os
import struct

from desktop_session import DesktopError, poll
from program_steps import (MainDialog, answer_file_dialog, check_region_shows_something, default_parameter_image, log,
                           showing_children, write_parameter_file)

WINDOW_MANAGER = True


def online_parameter_file(path):
    img = default_parameter_image()
    struct.pack_into("<I", img, 0x0614, 1)  # ExtTimeoutIndex: Standard x 4
    struct.pack_into("<I", img, 0x0618, 7)  # BitRateIndex: 78.0 kBit/s
    struct.pack_into("<I", img, 0x061C, 1)  # RecordToFile
    struct.pack_into("<I", img, 0x0620, 0)  # RealtimeReplay off
    struct.pack_into("<I", img, 0x0638, 0)  # ToolTipsOn off
    struct.pack_into("<I", img, 0x1478, 1)  # LogIdDisplayMode: hexadecimal
    struct.pack_into("<I", img, 0x1480, 1)  # NetMapDisplayMode: hexadecimal
    img[0x0014:0x0014 + 512] = b"mine.qar".ljust(512, b"\0")
    return write_parameter_file(path, img)


def start_up_boxes(s, main):
    boxes = []
    for i in range(main.app.childCount):
        child = main.app.getChildAtIndex(i)
        if child is None or child == main.window or not s.state(child, "SHOWING"):
            continue
        if [b for b in s.find_all(child, "push_button") if b.name == "OK"]:
            boxes.append(child)
    return boxes


def close_start_up_boxes(s, main):
    """Without an adapter the start-up says so; each box is closed with OK."""
    try:
        poll("the missing adapter reported", lambda: start_up_boxes(s, main), timeout=20)
    except DesktopError:
        s.screenshot("no-start-up-box")
        log("no box at the start")
        return
    while start_up_boxes(s, main):
        box = start_up_boxes(s, main)[0]
        log("start-up box %r: %r" % (box.name, [l.name for l in s.find_all(box, "label")]))
        s.press(s.find(box, "push_button", "OK"))
        poll("the box closed", lambda: not s.state(box, "SHOWING"), timeout=20)


def menu_entry_checked(s, window, popup, entry):
    """Whether a menu bar entry shows its check (read without opening it)."""
    bar = s.find(window, "menu_bar", showing=False)
    for i in range(bar.childCount):
        menu = bar.getChildAtIndex(i)
        if menu is None or menu.name != popup:
            continue
        if menu.childCount == 1 and menu.getChildAtIndex(0).getRoleName() == "popup menu":
            menu = menu.getChildAtIndex(0)
        for j in range(menu.childCount):
            child = menu.getChildAtIndex(j)
            if child is not None and child.name == entry:
                return s.state(child, "CHECKED")
    raise DesktopError("no entry %r in the menu %r" % (entry, popup))


def open_monitor(s, main, box_name, title):
    s.toggle(s.find(main.window, "check_box", box_name))
    return s.find(main.app, "frame", match=lambda n: n.startswith(title), timeout=30)


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    os.makedirs(data, exist_ok=True)
    path = os.path.join(data, "online.qai")
    written = online_parameter_file(path)

    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_EMULATOR": ""})
    close_start_up_boxes(s, main)
    simul = s.find(main.window, "radio_button", "Simul")
    if not s.state(simul, "CHECKED"):
        raise DesktopError("without an adapter the program does not start in simulation")

    # Two monitor windows stay open through the load.
    log_window = open_monitor(s, main, "Log", "Log")
    net_map = open_monitor(s, main, "Net map", "Net map")
    hexadecimal = [("log", log_window, "Specials", "Node IDs hexadecimal"),
             ("net map", net_map, "Display", "Hexadecimal [CTRL+H]")]
    for name, window, popup, entry in hexadecimal:
        if menu_entry_checked(s, window, popup, entry):
            raise DesktopError("the %s shows hexadecimal node IDs before the load" % name)

    s.xdotool("windowraise", main.wid)
    s.click(s.find(main.window, "push_button", "Settings..."))
    settings = s.find(main.app, "dialog", "Settings", timeout=30)
    s.click(s.find(settings, "push_button", "Load..."))
    answer_file_dialog(s, main.app, "Open", path)
    tips = s.find(settings, "check_box", "Activate Tooltips")
    poll("the loaded options shown", lambda: not s.state(tips, "CHECKED"), timeout=30)
    check_region_shows_something(s, settings, "settings-after-load")
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not s.state(settings, "SHOWING"), timeout=30)

    # The main dialog shows the loaded block, in the mode this machine allows.
    record = s.find(main.window, "check_box", "Record", showing=False)
    poll("Record checked", lambda: s.state(record, "CHECKED"), timeout=20)
    if s.state(s.find(main.window, "check_box", "Realtime", showing=False), "CHECKED"):
        raise DesktopError("Realtime still checked after the load")
    if not s.state(simul, "CHECKED"):
        raise DesktopError("Simul not checked after loading a file saved online without an adapter")
    edit = s.find(main.window, "text", "Record file", showing=False)
    shown = edit.queryText().getText(0, -1)
    if shown != "mine.qar":
        raise DesktopError("the record file shows %r" % shown)
    check_region_shows_something(s, main.window, "main-dialog-after-load")
    log("main dialog: Record, mine.qar, Realtime off, Simul")
    for name, window, popup, entry in hexadecimal:
        poll("the %s showing the loaded node ID display" % name,
             lambda: menu_entry_checked(s, window, popup, entry), timeout=20)
    for window, label in ((log_window, "log-after-load"), (net_map, "net-map-after-load")):
        s.xdotool("windowactivate", "--sync", s.window_id(window.name.replace("(", "\\(").replace(")", "\\)")))
        check_region_shows_something(s, window, label)
    log("log and net map: hexadecimal node IDs, as loaded")

    # Nothing changed after the load: the exit asks nothing, the file stays.
    s.press(s.find(main.window, "push_button", "Exit"))
    def ended_or_asked():
        if s.program_exited():
            return "ended"
        if showing_children(s, main.app, "User decision"):
            return "asked"
        return None
    outcome = poll("the program to end", ended_or_asked, timeout=60)
    if outcome == "asked":
        s.screenshot("exit-question")
        raise DesktopError("the exit asks to save settings that were only loaded")
    with open(path, "rb") as f:
        if f.read() != written:
            raise DesktopError("the loaded parameter file was changed")
    log("exit: no question, %s unchanged" % os.path.basename(path))
