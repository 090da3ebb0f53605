"""The settings dialogs, opened from the main dialog as a person would: in
each a value is changed and taken with OK; reopened, the dialog shows the new
value; after the program has been ended and started again, too."""

import os

from program_steps import MainDialog, check_region_shows_something, log
from desktop_session import DesktopError, poll


def showing(s, acc):
    return acc.getState().contains(s._atspi().STATE_SHOWING)


def checked(s, acc):
    return acc.getState().contains(s._atspi().STATE_CHECKED)


class Dialogs:
    def __init__(self, s, main):
        self.s = s
        self.main = main

    def open(self, root, button, title):
        if root == self.main.window:  # a monitor window may cover the main dialog
            self.s.xdotool("windowraise", self.main.wid)
        self.s.click(self.s.find(root, "push_button", button))
        dialog = self.s.find(self.main.app, "dialog", title, timeout=30)
        return dialog

    def close(self, dialog, button):
        self.s.press(self.s.find(dialog, "push_button", button))
        poll("%r closed with %s" % (dialog.name, button), lambda: not showing(self.s, dialog), timeout=30)

    def toggle(self, dialog, name, want=True):
        if dialog == self.main.window:
            self.s.xdotool("windowraise", self.main.wid)
        box = self.s.find(dialog, "check_box", name)
        if checked(self.s, box) != want:
            self.s.click(box)
        poll("%r %s" % (name, "checked" if want else "unchecked"), lambda: checked(self.s, box) == want, timeout=10)

    def expect_checked(self, dialog, name, when):
        # Only the state is read: the box need not be on the page shown.
        box = self.s.find(dialog, "check_box", name, showing=False)
        if not checked(self.s, box):
            raise DesktopError("%s: %r in %r is not checked" % (when, name, dialog.name))

    def window_id(self, title):
        return self.s.window_id(title)


def first_combo(s, dialog):
    combos = [c for c in s.find_all(dialog, "combo_box") if showing(s, c)]
    if not combos:
        raise DesktopError("no list in %r" % dialog.name)
    return combos[0]


def change_values(s, d, main):
    """Session 1: one value in every dialog, each taken with OK."""
    settings = d.open(main.window, "Settings...", "Settings")
    speed = first_combo(s, settings)
    if speed.name != "2.5 MBit/s":
        raise DesktopError("the bus speed starts as %r" % speed.name)
    s.click(speed)  # the list opens
    item = s.find(speed, "list_item", "5 MBit/s", timeout=10)
    poll("the list open", lambda: showing(s, item), timeout=10)
    s.click(item)
    poll("the bus speed 5 MBit/s", lambda: first_combo(s, settings).name == "5 MBit/s", timeout=10)
    extended = d.open(settings, "Extended", "Extended Settings")
    d.toggle(extended, "ITT always on")
    d.close(extended, "OK")
    sound = d.open(settings, "Sound...", "Sound")
    d.toggle(sound, "Use sounds")
    d.close(sound, "OK")
    check_region_shows_something(s, settings, "settings-changed")
    d.close(settings, "OK")
    log("settings: bus speed, ITT always on, sounds")

    d.toggle(main.window, "Record")
    trigger = d.open(main.window, "Trigger...", "Settings triggered recording")
    d.toggle(trigger, "Triggermode active")
    check_region_shows_something(s, trigger, "trigger-changed")
    d.close(trigger, "OK")
    log("triggered recording: trigger mode active")

    alarm = d.open(main.window, "Ext.Alarmoutp.", "Alarmoutput")
    d.toggle(alarm, "active")
    # An alarm output without any event is not active: the first event
    # (selected when the output is switched on) is.
    d.toggle(alarm, "Alarm event active")
    s.find(alarm, "list_item", "* Reconfiguration", timeout=10)
    check_region_shows_something(s, alarm, "alarm-changed")
    d.close(alarm, "OK")
    log("alarm output: active on reconfigurations")

    hardware = d.open(main.window, "Ext.Signaloutp.", "Hardware trigger settings")
    d.toggle(hardware, "active")
    check_region_shows_something(s, hardware, "hardware-trigger-changed")
    d.close(hardware, "OK")
    log("hardware trigger: active")

    nodes = d.open(main.window, "Nodemap...", "Nodetable")
    s.click(description_of_node(s, nodes, 5))
    edit = d.open(nodes, "Modify", "Nodedescriptor")
    text = s.find(edit, "text")
    s.xdotool("windowfocus", "--sync", d.window_id("Nodedescriptor"))
    poll("the focus on the description", lambda: text.queryComponent().grabFocus()
         and text.getState().contains(s._atspi().STATE_FOCUSED))
    s.xdotool("key", "--clearmodifiers", "ctrl+a")
    s.xdotool("type", "--delay", "15", "Press_5")
    d.close(edit, "OK")
    poll("node 5 described", lambda: description_of_node(s, nodes, 5).name == "Press_5", timeout=10)
    # The node map lives in its file: stored where the program reads it.
    s.click(s.find(nodes, "push_button", "Store..."))
    s.find(main.app, "dialog|file_chooser", "Save As", timeout=30)
    s.xdotool("windowfocus", "--sync", d.window_id("Save As"))
    s.xdotool("key", "--clearmodifiers", "ctrl+a")
    s.xdotool("type", "--delay", "15", os.path.join(main.data, "nodemap.qan"))
    s.xdotool("key", "--clearmodifiers", "Return")
    replace = poll("the file stored or the replace question", lambda: replace_question(s, main) or stored(main))
    if replace is not True:
        s.press(s.find(replace, "push_button", match=lambda n: n.replace("&", "") == "Yes"))
    poll("the node map file written", lambda: stored(main), timeout=30)
    check_region_shows_something(s, nodes, "node-table-changed")
    d.close(nodes, "OK")
    log("node map: node 5 described as Press_5, stored")

    return change_recording_filter(s, d, main)


def description_of_node(s, nodes, node):
    """The description cell of a node in the node table (row = node ID)."""
    table = s.find(nodes, "tree|table", "Nodetable").queryTable()
    return table.getAccessibleAt(node, 1)


def protocol_monitor(s, main):
    s.xdotool("windowraise", main.wid)
    box = s.find(main.window, "check_box", "Protocol monitor")
    if not checked(s, box):
        s.click(box)
    return s.find(main.app, "frame", "Protocol monitor", timeout=30)


def open_recording_filter(s, d, main):
    monitor = protocol_monitor(s, main)
    s.xdotool("windowraise", s.window_id("Protocol monitor"))
    s.click(s.find(monitor, "check_box", "Recording filter [F10]"))
    return s.find(main.app, "dialog", "Filter settings", timeout=30)


def sender_cell(s, d, sheet):
    """The sender ID selection of the PAC filter page (shown) and its cell 7."""
    selection = d.open(sheet, "Sender ID...", "Transmitter ID Selection")
    return selection, s.find(selection, "push_button", "7")


def change_recording_filter(s, d, main):
    """The recording filter of the protocol monitor (opened from the main
    dialog's check box) with its sender ID selection."""
    sheet = open_recording_filter(s, d, main)
    d.toggle(sheet, "ACK")
    s.click(s.find(sheet, "page_tab", "PAC Filter"))
    d.toggle(sheet, "activate PAC Filter")
    selection, cell = sender_cell(s, d, sheet)
    before = cell.description
    s.click(cell)
    poll("sender 7 changed", lambda: cell.description != before, timeout=10)
    after = cell.description
    check_region_shows_something(s, selection, "sender-selection-changed")
    d.close(selection, "OK")
    check_region_shows_something(s, sheet, "recording-filter-changed")
    d.close(sheet, "OK")
    log("recording filter: ACK recorded, PAC filter on, sender 7 %s" % after)
    return after


def check_recording_filter(s, d, main, sender7, when):
    sheet = open_recording_filter(s, d, main)
    d.expect_checked(sheet, "ACK", when)
    s.click(s.find(sheet, "page_tab", "PAC Filter"))
    d.expect_checked(sheet, "activate PAC Filter", when)
    selection, cell = sender_cell(s, d, sheet)
    if cell.description != sender7:
        raise DesktopError("%s: sender 7 is %r, not %r" % (when, cell.description, sender7))
    s.screenshot("sender-selection-%s" % when)
    d.close(selection, "Cancel")
    d.close(sheet, "Cancel")


def replace_question(s, main):
    for i in range(main.app.childCount):
        child = main.app.getChildAtIndex(i)
        if child is None or not showing(s, child):
            continue
        labels = [l for l in s.find_all(child, "label") if "already exists" in (l.name or "")]
        if labels:
            return child
    return None


def stored(main):
    path = os.path.join(main.data, "nodemap.qan")
    return os.path.exists(path) and "Press_5" in open(path, "rb").read().decode("latin-1")


def check_values(s, d, main, sender7, when):
    """Every dialog shows the changed value."""
    settings = d.open(main.window, "Settings...", "Settings")
    speed = first_combo(s, settings).name
    if speed != "5 MBit/s":
        raise DesktopError("%s: the bus speed shows %r" % (when, speed))
    extended = d.open(settings, "Extended", "Extended Settings")
    d.expect_checked(extended, "ITT always on", when)
    d.close(extended, "Cancel")
    sound = d.open(settings, "Sound...", "Sound")
    d.expect_checked(sound, "Use sounds", when)
    d.close(sound, "Cancel")
    d.close(settings, "Cancel")

    d.expect_checked(main.window, "Record", when)
    trigger = d.open(main.window, "Trigger...", "Settings triggered recording")
    d.expect_checked(trigger, "Triggermode active", when)
    s.screenshot("trigger-%s" % when)
    d.close(trigger, "Cancel")

    alarm = d.open(main.window, "Ext.Alarmoutp.", "Alarmoutput")
    d.expect_checked(alarm, "active", when)
    s.find(alarm, "list_item", "* Reconfiguration", timeout=10)
    d.close(alarm, "Cancel")

    hardware = d.open(main.window, "Ext.Signaloutp.", "Hardware trigger settings")
    d.expect_checked(hardware, "active", when)
    d.close(hardware, "Cancel")

    nodes = d.open(main.window, "Nodemap...", "Nodetable")
    if description_of_node(s, nodes, 5).name != "Press_5":
        raise DesktopError("%s: node 5 is described as %r" % (when, description_of_node(s, nodes, 5).name))
    s.screenshot("node-table-%s" % when)
    d.close(nodes, "Cancel")

    check_recording_filter(s, d, main, sender7, when)
    log("%s: every dialog shows its changed value" % when)


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    d = Dialogs(s, main)
    sender7 = change_values(s, d, main)
    check_values(s, d, main, sender7, "reopened")
    s.screenshot("before-exit")
    main.exit()

    main = MainDialog(s, velmorantix)
    d = Dialogs(s, main)
    check_values(s, d, main, sender7, "restarted")
    main.exit()
