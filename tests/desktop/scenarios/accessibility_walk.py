"""Every window as a new user meets it: the main dialog, each monitor window
opened from its check box, and the dialogs reachable from them. In each the
accessibility tree is walked: every control that shows has an accessible
name; Tab moves the keyboard focus from control to control; the
window's help command opens a help page that exists and says something."""

import os
import subprocess
import time

from program_steps import MainDialog, load_scenario, log

# The window manager's close request, as the toggles scenario sends it.
request_close = load_scenario("monitor_toggles_plugins").request_close
from desktop_session import DesktopError, poll

PLUGIN_KEY = "VelmorantixSample"

# Controls a person reaches with the keyboard or a screen reader.
CONTROL_ROLES = ("push_button", "toggle_button", "check_box", "radio_button", "combo_box", "text", "spin_button",
                 "slider", "list", "table", "tree", "tree_table", "page_tab_list", "password_text")

# Qt internals that are focusable or showing without a name of ours.
def qt_internal(acc, parent):
    role = acc.getRoleName()
    parent_role = parent.getRoleName().replace(" ", "_") if parent is not None else None
    # The edit inside a combo box: the combo box itself carries the name.
    if role == "text" and parent_role == "combo_box":
        return True
    # The list of a closed combo box's pop-up: named by the combo box.
    if role == "list" and parent_role == "combo_box":
        return True
    return False


# Words that mark a page written as a stand-in.
PLACEHOLDER_WORDS = ("placeholder", "to be written", "todo", "not yet written", "lorem ipsum")


def atspi(s):
    return s._atspi()


def has(s, acc, state):
    return acc.getState().contains(getattr(atspi(s), "STATE_" + state))


def escape_title(title):
    return "".join("\\" + c if c in "()[]{}.*+?^$|\\" else c for c in title)


def controls(s, window, hidden=False):
    """(accessible, parent) of every showing control below window; hidden:
    also those that do not show now (a tool bar's button for what a narrow
    window cannot show is there all the same)."""
    out = []

    def walk(acc, parent, depth):
        if acc is None or depth > 40:
            return
        try:
            state_showing = has(s, acc, "SHOWING")
        except Exception:
            return
        if not state_showing and acc is not window and not hidden:
            return
        if acc is not window and acc.getRoleName().replace(" ", "_") in CONTROL_ROLES:
            out.append((acc, parent))
            if acc.getRoleName() in ("table", "tree", "tree table", "list"):
                return  # cells and items are the list's rows, not controls
        for i in range(acc.childCount):
            walk(acc.getChildAtIndex(i), acc, depth + 1)

    walk(window, None, 0)
    return out


class Walk:
    def __init__(self, s, main):
        self.s = s
        self.main = main
        self.gaps = []
        self.walked = []

    def gap(self, window_name, text):
        log("GAP %s: %s" % (window_name, text))
        self.gaps.append("%s: %s" % (window_name, text))

    # -- the three checks ------------------------------------------------
    def names(self, window, title):
        s = self.s
        found = controls(s, window)
        unnamed = 0
        for acc, parent in controls(s, window, hidden=True):
            # Every control counts, also one the keyboard does not stop on
            # (a tool button, a status pane): a screen reader names it.
            if (acc.name or "").strip():
                continue
            if qt_internal(acc, parent):
                continue
            unnamed += 1
            x, y, w, h = s.extents(acc)
            self.gap(title, "a %s without accessible name at %d,%d %dx%d (in %s %r)" % (
                acc.getRoleName(), x, y, w, h, parent.getRoleName() if parent else "-",
                parent.name if parent else ""))
        log("%s: %d controls, %d without a name" % (title, len(found), unnamed))
        return found

    def focused(self, window):
        """The control holding the keyboard focus: Qt also marks the current
        item of a list (and the current tab of a tab bar) that once had the
        focus, so such items count only
        when nothing else is focused."""
        s = self.s
        hits = atspi(s).findAllDescendants(window, lambda a: has(s, a, "FOCUSED") and has(s, a, "SHOWING"))
        if not hits:
            return None
        plain = [a for a in hits if a.getRoleName() not in ("list item", "table cell", "tree item", "page tab")]
        acc = (plain or hits)[-1]
        x, y, w, h = s.extents(acc)
        return (acc.getRoleName(), acc.name, x, y, w, h)

    def tab(self, window, title):
        s = self.s
        wid = s.window_id(escape_title(title))
        s.xdotool("windowraise", wid)
        s.xdotool("windowfocus", "--sync", wid)
        seen = []
        previous = self.focused(window)
        for _ in range(4):
            s.xdotool("key", "--clearmodifiers", "Tab")
            # The focus moving on; where it cannot, whatever holds it.
            try:
                previous = poll("the focus to move on in %r" % title,
                                lambda: (lambda now: now if now and now != previous else None)(self.focused(window)),
                                timeout=5)
            except DesktopError:
                previous = poll("a focused control in %r" % title, lambda: self.focused(window), timeout=5)
            seen.append(previous)
        distinct = len(set(seen))
        for role, name, *_ in seen:
            if not (name or "").strip() and role not in ("list item", "table cell", "tree item", "page tab"):
                self.gap(title, "Tab stops on a %s without a name" % role)
        log("%s: Tab went through %s" % (title, [(r, n) for r, n, *_ in seen]))
        if distinct < 2:
            self.gap(title, "Tab does not move the focus (stays on %r)" % (seen[0],))
        return wid

    def help(self, window, title, how, heading):
        """how: a key ("F1"), "keys:" and keys to type, or a push button's name."""
        s = self.s
        if how is None:
            self.gap(title, "no help command")
            return
        wid = s.window_id(escape_title(title))
        if how == "popup":
            self.popup_help(window, title, wid)
            return
        try:
            if how.startswith("keys:"):  # keys, e.g. the Help menu by its mnemonic
                s.xdotool("windowraise", wid)
                s.key(wid, *how[5:].split())
            elif how.startswith("F") and how[1:].isdigit():
                s.key(wid, how)
            else:
                s.click(s.find(window, "push_button|toggle_button", how, timeout=10))
            help_window = s.find(self.main.app, "frame", match=lambda n: n.startswith("VELMORANTIX Help"),
                                 timeout=20)
            browser = s.find(help_window, "text|label|document_text", "VELMORANTIX Help")
            text = poll("the help page %r" % heading,
                        lambda: (lambda t: t if t.strip().startswith(heading) else None)(
                            browser.queryText().getText(0, -1)), timeout=15)
        except DesktopError as error:
            buttons = [a.name for a in s.find_all(window, "push_button") if has(s, a, "SHOWING")]
            self.gap(title, "help (%s) shows no page %r: %s (buttons %s)" % (how, heading, error, buttons))
            return
        lower = text.lower()
        if len(text) < 300 or any(w in lower for w in PLACEHOLDER_WORDS):
            self.gap(title, "help page %r is a placeholder: %r" % (heading, text[:200]))
        else:
            log("%s: help %r, %d characters" % (title, heading, len(text)))
        s.screenshot("help-%s" % slug(title))
        hid = s.window_id(escape_title(help_window.name))
        # Closed again: also while the modal dialog that asked for it is open.
        request_close(s, hid)
        try:
            poll("the help window closed", lambda: not has(s, help_window, "SHOWING"), timeout=10)
        except DesktopError:
            self.gap(title, "the help window cannot be closed while the window is open")

    def popup_help(self, window, title, wid):
        """A window whose help is the pop-up text of each control (its "?"
        button, Shift+F1 on the focused control): Shift+F1 shows the focused
        control's text."""
        s = self.s
        s.xdotool("windowfocus", "--sync", wid)
        focused = poll("a focused control in %r" % title, lambda: self.focused(window), timeout=5)
        _, name, x, y, w, h = focused
        below = (max(0, x - 20), y + h, 360, 90)
        before = s.screenshot("below-%s" % slug(title), below)
        s.xdotool("key", "--clearmodifiers", "shift+F1")
        try:
            poll("the pop-up help of %r" % name,
                 lambda: s.differs(before, s.screenshot("popup-%s" % slug(title), below)) > 200, timeout=15,
                 interval=0.5)
            log("%s: Shift+F1 shows the pop-up help of %r" % (title, name))
        except DesktopError as error:
            self.gap(title, "Shift+F1 shows no pop-up help on %r: %s" % (name, error))
        s.xdotool("key", "--clearmodifiers", "Escape")
        time.sleep(0.3)

    def check(self, window, title, help_how, heading):
        s = self.s
        s.xdotool("windowraise", s.window_id(escape_title(title)))
        time.sleep(0.2)
        s.screenshot("window-%s" % slug(title), s.extents(window))
        self.names(window, title)
        self.tab(window, title)
        self.help(window, title, help_how, heading)
        self.walked.append(title)


def slug(title):
    return "".join(c if c.isalnum() else "-" for c in title.lower()).strip("-")[:40]


def open_dialog(s, main, root, button, title, role="push_button|check_box|toggle_button", key=None, wid=None):
    if key:
        s.key(wid, key)
    else:
        if wid:
            s.xdotool("windowraise", wid)
        s.click(s.find(root, role, button))
    return s.find(main.app, "dialog", title, timeout=30)


def close_dialog(s, dialog, title):
    wid = s.window_id(escape_title(title))
    s.key(wid, "Escape")
    try:
        poll("%r closed by Escape" % title, lambda: not has(s, dialog, "SHOWING"), timeout=5, diagnose=False)
    except DesktopError:  # a dialog without a default escape: its Cancel
        s.press(s.find(dialog, "push_button", "Cancel", timeout=5))
    poll("%r closed" % title, lambda: not has(s, dialog, "SHOWING"), timeout=15)


def dialog_round(s, w, main, root, root_wid, button, title, help_how, heading, key=None, inner=None):
    try:
        dialog = open_dialog(s, main, root, button, title, key=key, wid=root_wid)
    except DesktopError as error:
        w.gap(title, "does not open from %r: %s" % (key or button, error))
        return
    w.check(dialog, title, help_how, heading)
    if inner:
        inner(dialog)
    close_dialog(s, dialog, title)


def pac_detail(s, w, main, pm, pm_wid, table):
    """The detail dialog of a packet: a double click on a PAC row."""
    t = table.queryTable()
    row = next((r for r in range(min(t.nRows, 200)) if t.getAccessibleAt(r, 1).name == "PAC"), None)
    if row is None:
        w.gap("PAC Detailinformation", "no PAC row to open it from")
        return
    s.xdotool("windowraise", pm_wid)
    x, y, cw, ch = s.extents(t.getAccessibleAt(row, 0))
    s.xdotool("mousemove", "--sync", str(x + cw // 2), str(y + ch // 2))
    s.xdotool("click", "--repeat", "2", "--delay", "80", "1")
    try:
        dialog = s.find(main.app, "dialog", "PAC Detailinformation", timeout=30)
    except DesktopError as error:
        w.gap("PAC Detailinformation", "does not open from a PAC row: %s" % error)
        return
    w.check(dialog, "PAC Detailinformation", "F1", "Protocol monitor")
    close_dialog(s, dialog, "PAC Detailinformation")


def register_plugin(s, velmorantix):
    tools = os.path.join(os.path.dirname(os.path.dirname(velmorantix)), "tools")
    sample = os.path.join(tools, "plugin-sample", "velmorantix-plugin-sample")
    register = os.path.join(tools, "plugin-register", "velmorantix-plugin-register")
    registry = os.path.join(s.env["XDG_CONFIG_HOME"], "velmorantix", "registry.ini")
    subprocess.run([register, "--registry", registry, "add", PLUGIN_KEY, "--program", sample,
                    "--friendly", "Sample", "--rights", "0x1"], check=True, timeout=20)


def monitor(s, main, box_name):
    box = s.find(main.window, "check_box", box_name)
    s.xdotool("windowraise", main.wid)
    s.click(box)
    if box_name == "Fingerprint":
        for _ in range(2):  # offline it may note or ask first
            try:
                alert = s.find(main.app, "dialog|alert", "Warning", timeout=3, diagnose=False)
            except DesktopError:
                break
            for name in ("Yes", "OK", "&Yes"):
                try:
                    s.click(s.find(alert, "push_button", name, timeout=1, diagnose=False))
                    break
                except DesktopError:
                    pass
    window = s.find(main.app, "frame|window|dialog", match=lambda n: n.startswith(box_name) or n.endswith(box_name),
                    timeout=30)
    return window


def close_monitor(s, main, box_name, window):
    s.xdotool("windowraise", main.wid)
    s.press(s.find(main.window, "check_box", box_name))
    poll("%s closed" % box_name, lambda: not has(s, window, "SHOWING"), timeout=30)


def run(s, velmorantix):
    register_plugin(s, velmorantix)
    main = MainDialog(s, velmorantix)
    w = Walk(s, main)
    title = main.window.name

    # The main dialog and its dialogs.
    w.check(main.window, title, "Help", "Main window")
    dialog_round(s, w, main, main.window, main.wid, "Versioninfo...", "Versioninfo", "F1", "Versioninfo")

    def settings_inner(settings):
        swid = s.window_id("Settings")
        dialog_round(s, w, main, settings, swid, "Extended", "Extended Settings", "F1", "Extended Settings")
        dialog_round(s, w, main, settings, swid, "Sound...", "Sound", "Help...", "Sound")
        dialog_round(s, w, main, settings, swid, "Plugins...", "Pluginconfiguration", "Help", "Plug-in configuration")
    dialog_round(s, w, main, main.window, main.wid, "Settings...", "Settings", "Help", "Settings", inner=settings_inner)
    dialog_round(s, w, main, main.window, main.wid, "Nodemap...", "Nodetable", "Help", "Nodetable")
    dialog_round(s, w, main, main.window, main.wid, "Ext.Alarmoutp.", "Alarmoutput", "Help...", "Alarmoutput")
    dialog_round(s, w, main, main.window, main.wid, "Ext.Signaloutp.", "Hardware trigger settings", "Help",
                 "Hardware trigger settings")
    record = s.find(main.window, "check_box", "Record")
    if not has(s, record, "CHECKED"):
        s.click(record)
        poll("Record checked", lambda: has(s, record, "CHECKED"), timeout=10)
    dialog_round(s, w, main, main.window, main.wid, "Trigger...", "Settings triggered recording", "Help...",
                 "Settings triggered recording")
    dialog_round(s, w, main, main.window, main.wid, "Record...", "Timed Recording", "F1", "Timed Recording")

    # The monitor windows and their dialogs.
    net_map = monitor(s, main, "Net map")
    w.check(net_map, net_map.name, "F1", "Net map")
    close_monitor(s, main, "Net map", net_map)

    pm = monitor(s, main, "Protocol monitor")
    pm_wid = s.window_id(escape_title(pm.name))
    w.check(pm, pm.name, "keys:alt+h Return", "Protocol monitor")
    dialog_round(s, w, main, pm, pm_wid, None, "Settings", "Help", "Protocol monitor settings", key="F9")
    # The search needs elements: a short capture recorded by the monitor (F8).
    table = s.find(pm, "table", "Protocol elements")
    main.connect()
    s.key(pm_wid, "F8")
    poll("rows in the monitor", lambda: table.queryTable().nRows > 0, timeout=60)
    s.key(pm_wid, "F8")
    main.disconnect()
    dialog_round(s, w, main, pm, pm_wid, None, "Search...", "F1", "Protocol monitor", key="F4")
    pac_detail(s, w, main, pm, pm_wid, table)
    dialog_round(s, w, main, pm, pm_wid, "Recording filter [F10]", "Filter settings", "Help", "Recordingfilter")
    close_monitor(s, main, "Protocol monitor", pm)

    # A node's statistics window, from its net map cell (the nodes are known
    # from the capture).
    net_map = monitor(s, main, "Net map")
    grid = s.find(net_map, "table", "Net map")
    node_cell = s.find(grid, "table_cell", match=lambda n: n.startswith("Quick info on node 7 "))
    s.xdotool("windowraise", s.window_id(escape_title(net_map.name)))
    s.click(node_cell)
    node = s.find(main.app, "frame", match=lambda n: n.startswith("Statistics on node: "), timeout=30)
    w.check(node, node.name, "Display help", "Statistics on node")
    request_close(s, s.window_id(escape_title(node.name)))
    poll("the node's statistics closed", lambda: not has(s, node, "SHOWING"), timeout=15)
    close_monitor(s, main, "Net map", net_map)

    stats = monitor(s, main, "Global statistics")
    stats_wid = s.window_id(escape_title(stats.name))
    w.check(stats, stats.name, "Display help", "Global statistics")
    dialog_round(s, w, main, stats, stats_wid, "export statistics to CSV-file", "Global statistics export", "F1",
                 "Global statistics")
    close_monitor(s, main, "Global statistics", stats)

    log_window = monitor(s, main, "Log")
    log_wid = s.window_id(escape_title(log_window.name))
    w.check(log_window, log_window.name, "Display help", "Log")
    dialog_round(s, w, main, log_window, log_wid, "Modify log settings", "Log Settings", "Help", "Log Settings")
    dialog_round(s, w, main, log_window, log_wid, "Change view filter settings", "Log Viewfilter Settings", "Help...",
                 "Log Viewfilter Settings")
    close_monitor(s, main, "Log", log_window)

    fingerprint = monitor(s, main, "Fingerprint")
    w.check(fingerprint, fingerprint.name, "Display help", "Fingerprint")
    fp_wid = s.window_id(escape_title(fingerprint.name))
    dialog_round(s, w, main, fingerprint, fp_wid, "Fingerprint Info", "Fingerprint Info", "F1", "Fingerprint")
    close_monitor(s, main, "Fingerprint", fingerprint)

    log("windows walked: %s" % w.walked)
    main.exit()
    if w.gaps:
        raise DesktopError("%d gaps:\n  %s" % (len(w.gaps), "\n  ".join(w.gaps)))
