"""The monitor windows by keyboard and menu: the net map's menu on the
accessibility bus, each entry doing what its toolbar button does, every
toolbar command showing at the net map's own width, every monitor window's
menus opened and a command run by keyboard alone, and the log window
refusing to load a node map, a record file and random bytes."""

import os
import random
import subprocess

from program_steps import MainDialog, answer_file_dialog, check_region_shows_something, log
from desktop_session import DesktopError, poll

WINDOW_MANAGER = True

NET_MAP_TOOLBAR = ("Hexadecimal [CTRL+H]", "Decimal [CTRL+D]", "Mapping [CTRL+M]", "Clear incative nodes [F4]",
                   "Reset error nodes [F6]", "Acknowledge changes [F8]", "Refresh [F5]", "Keep changes [SHIFT+F8]",
                   "Help")
NET_MAP_MENUS = {
    "Velmorantix": ["Connect/Disconnect [F2]"],
    "Net map": ["Refresh [F5]", "Help", "Close"],
    "Display": ["Hexadecimal [CTRL+H]", "Decimal [CTRL+D]", "Mapping [CTRL+M]"],
    "Nodes": ["Clear incative nodes [F4]", "Reset error nodes [F6]", "Acknowledge changes [F8]",
              "Keep changes [SHIFT+F8]"],
}
BUTTON = "push_button|toggle_button|check_box"


def frame(s, main, title, match=None):
    acc = s.find(main.app, "frame", match=match or (lambda n: n.startswith(title)), timeout=30)
    return acc, s.window_id(acc.name.replace("(", "\\(").replace(")", "\\)"))


def click(s, wid, acc):
    """A mouse click on a control of a window brought to the front (its
    command may open a modal box, which would hold an accessible action)."""
    s.xdotool("windowactivate", "--sync", wid)
    x, y, w, h = s.extents(acc)
    s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    s.xdotool("click", "1")


def menu_items(s, menu):
    """The entries of a menu bar popup, by name (separators left out): the
    children of its popup menu."""
    popup = menu.getChildAtIndex(0) if menu.childCount == 1 else None
    if popup is not None and popup.getRoleName() == "popup menu":
        menu = popup
    items = {}
    for i in range(menu.childCount):
        child = menu.getChildAtIndex(i)
        if child is not None and child.name:
            items[child.name] = child
    return items


def menu_bar_popups(s, window):
    bar = s.find(window, "menu_bar", showing=False)
    return {bar.getChildAtIndex(i).name: bar.getChildAtIndex(i) for i in range(bar.childCount)}


def item_showing(s, window, popup, entry):
    """True once the popup's entry shows: the popup is open."""
    popups = menu_bar_popups(s, window)
    item = menu_items(s, popups[popup]).get(entry)
    return item is not None and s.state(item, "SHOWING")


def open_by_keys(s, wid, window, keys, popup, entry):
    s.key(wid, keys)
    poll("%s opening %r" % (keys, popup), lambda: item_showing(s, window, popup, entry), timeout=15)


def close_popups(s, window, popup, entry):
    for _ in range(3):
        if not item_showing(s, window, popup, entry):
            return
        s.xdotool("key", "Escape")
        try:
            poll("the %r popup closed" % popup, lambda: not item_showing(s, window, popup, entry), timeout=3)
        except DesktopError:
            pass


def checked_entry(s, window, popup, entry):
    return s.state(menu_items(s, menu_bar_popups(s, window)[popup])[entry], "CHECKED")


# -- the net map ----------------------------------------------------------------

def net_map_menu_and_toolbar(s, main):
    s.toggle(s.find(main.window, "check_box", "Net map"))
    net_map, wid = frame(s, main, "Net map")
    s.xdotool("windowsize", wid, "520", "564")
    poll("the net map at 520 pixels", lambda: abs(s.extents(net_map)[2] - 520) <= 2, timeout=15)

    # At its own width every toolbar command shows, inside the window.
    wx, wy, ww, wh = s.extents(net_map)
    for name in NET_MAP_TOOLBAR:
        button = s.find(net_map, BUTTON, name, timeout=10)
        x, y, w, h = s.extents(button)
        if w <= 0 or h <= 0 or x < wx or x + w > wx + ww:
            raise DesktopError("the toolbar button %r is not shown in the window (%s)" % (name, (x, y, w, h)))
    bar = s.find(net_map, "tool_bar", "Net map toolbar", showing=False)
    shot = s.screenshot("net-map-toolbar-520", s.extents(bar))
    if s.region_stddev(shot) < 0.02:
        raise DesktopError("the net map toolbar looks blank")
    log("all %d toolbar commands show at 520 pixels (%s)" % (len(NET_MAP_TOOLBAR), shot))

    # The menu on the accessibility bus: its popups and entries.
    popups = menu_bar_popups(s, net_map)
    for popup, entries in NET_MAP_MENUS.items():
        if popup not in popups:
            raise DesktopError("the net map has no %r menu (%s)" % (popup, sorted(popups)))
        found = list(menu_items(s, popups[popup]))
        if found != entries:
            raise DesktopError("the %r menu holds %s, not %s" % (popup, found, entries))
    log("net map menus: %s" % {p: list(menu_items(s, m)) for p, m in popups.items()})

    # Each entry does what its toolbar button does: the display modes and
    # "keep changes" by the menu check the button, and the button checks the entry.
    for entry in ("Hexadecimal [CTRL+H]", "Mapping [CTRL+M]", "Decimal [CTRL+D]"):
        s.press(menu_items(s, menu_bar_popups(s, net_map)["Display"])[entry], prefer=("click", "press", "toggle"))
        button = s.find(net_map, BUTTON, entry)
        poll("%r by the menu checking its button" % entry, lambda: s.state(button, "CHECKED"), timeout=15)
    keep = s.find(net_map, BUTTON, "Keep changes [SHIFT+F8]")
    s.press(menu_items(s, menu_bar_popups(s, net_map)["Nodes"])["Keep changes [SHIFT+F8]"],
            prefer=("click", "press", "toggle"))
    poll("keep changes by the menu", lambda: s.state(keep, "CHECKED"), timeout=15)
    s.toggle(keep)
    poll("keep changes off by its button, in the menu too",
         lambda: not checked_entry(s, net_map, "Nodes", "Keep changes [SHIFT+F8]"), timeout=15)
    # The button's Toggle runs its command: the other display modes lose their mark.
    decimal = s.find(net_map, BUTTON, "Decimal [CTRL+D]")
    s.toggle(s.find(net_map, BUTTON, "Mapping [CTRL+M]"))
    poll("mapping by its button, in the menu too", lambda: checked_entry(s, net_map, "Display", "Mapping [CTRL+M]"),
         timeout=15)
    poll("decimal unchecked by the mapping command", lambda: not s.state(decimal, "CHECKED"), timeout=15)

    # Help by the menu opens the help window, as the button does.
    s.press(menu_items(s, menu_bar_popups(s, net_map)["Net map"])["Help"], prefer=("click", "press"))
    help_window = s.find(main.app, "frame|dialog", match=lambda n: "Help" in n or "help" in n, timeout=30)
    log("help by the menu: %r" % help_window.name)
    s.xdotool("key", "--window", s.window_id(help_window.name.replace("(", "\\(").replace(")", "\\)")), "Escape")
    check_region_shows_something(s, net_map, "net-map-by-menu")
    return net_map, wid


# -- every monitor window by keyboard --------------------------------------------

def keyboard_round(s, name, window, wid, first, command):
    """first: (keys, popup, entry) that opens a popup; command: (keys, popup,
    entry, then) where then are the keys that run the entry and the entry's
    check mark changes."""
    keys, popup, entry = first
    open_by_keys(s, wid, window, keys, popup, entry)
    s.screenshot("%s-menu-open" % name)
    close_popups(s, window, popup, entry)
    keys, popup, entry, then = command
    before = checked_entry(s, window, popup, entry)
    open_by_keys(s, wid, window, keys, popup, entry)
    s.xdotool("key", *then)
    poll("%s: %r run by keyboard" % (name, entry), lambda: checked_entry(s, window, popup, entry) != before, timeout=15)
    close_popups(s, window, popup, entry)
    log("%s: menus by keyboard, %r run" % (name, entry))


def every_window_by_keyboard(s, main, net_map, net_map_wid):
    keyboard_round(s, "net-map", net_map, net_map_wid, ("F10", "Velmorantix", "Connect/Disconnect [F2]"),
                   ("alt+d", "Display", "Hexadecimal [CTRL+H]", ("h",)))
    s.toggle(s.find(main.window, "check_box", "Log"))
    log_window, log_wid = frame(s, main, "Log")
    keyboard_round(s, "log", log_window, log_wid, ("F10", "Velmorantix", "Connect/Disconnect [F2]"),
                   ("alt+s", "Specials", "Newest entry always visible", ("Down", "Down", "Return")))
    keyboard_round(s, "log-letters", log_window, log_wid, ("alt+l", "Log", "Save..."),
                   ("alt+s", "Specials", "Node IDs hexadecimal", ("Down", "Down", "Down", "Down", "Return")))
    s.toggle(s.find(main.window, "check_box", "Global statistics"))
    stats, stats_wid = frame(s, main, "Global statistics")
    keyboard_round(s, "statistics", stats, stats_wid, ("alt+v", "Velmorantix", "Connect/Disconnect [F2]"),
                   ("alt+d", "Displaymode", "Enhanced (L1) [F10]", ("1",)))
    s.toggle(s.find(main.window, "check_box", "Protocol monitor"))
    monitor, monitor_wid = frame(s, main, "Protocol monitor")
    stop_when_full = checked_entry(s, monitor, "Recordmode", "Stop, when buffer full")
    entry, letter = ("Ringbuf (endless)", "r") if stop_when_full else ("Stop, when buffer full", "s")
    keyboard_round(s, "protocol-monitor", monitor, monitor_wid, ("alt+f", "File", "Connect/Disconnect [F2]"),
                   ("alt+r", "Recordmode", entry, (letter,)))
    click(s, main.wid, s.find(main.window, "check_box", "Fingerprint"))
    # Online without the capture of every token pass the window asks first.
    question = s.find(main.app, "label", match=lambda n: n.startswith("Can not start Fingerprint"), timeout=30)
    box = question
    while box is not None and box.getRoleName() not in ("dialog", "alert"):
        box = box.parent
    s.press(s.find(box, "push_button", match=lambda n: n.replace("&", "") == "Yes"))
    fingerprint, fingerprint_wid = frame(s, main, "Fingerprint", match=lambda n: n.endswith("Fingerprint"))
    keyboard_round(s, "fingerprint", fingerprint, fingerprint_wid, ("F10", "Velmorantix", "Connect/Disconnect [F2]"),
                   ("alt+d", "Displaymode", "Hexadecimal [CTRL+H]", ("h",)))
    return log_window, log_wid


# -- the log load refusal ---------------------------------------------------------

def headless_program(velmorantix):
    path = os.path.join(os.path.dirname(os.path.dirname(velmorantix)), "tools", "headless", "velmorantix-headless")
    if not os.path.exists(path):
        raise DesktopError("no program without windows at %s to record a file" % path)
    return path


def not_log_files(s, velmorantix, folder):
    node_map = os.path.join(folder, "nodes.qan")
    with open(node_map, "w", newline="") as f:
        f.write("".join("%d Node%d\r\n" % (n, n) for n in range(256)))
    record = os.path.join(folder, "capture.qar")
    env = {k: v for k, v in s.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["VELMORANTIX_EMULATOR"] = "usb"
    subprocess.run([headless_program(velmorantix), "--seconds", "1", "--record", record], env=env, cwd=folder,
                   capture_output=True, timeout=120, check=True)
    noise = os.path.join(folder, "noise.bin")
    rng = random.Random(2026)
    with open(noise, "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(24 * 4000)))
    return [node_map, record, noise]


def rows(table):
    return table.queryTable().nRows


def log_load_refusals(s, main, files, log_window, log_wid):
    table = s.find(log_window, "table", "Log list")
    file_name = s.find(log_window, "text", "Log file", showing=False)
    shown_before = (rows(table), file_name.queryText().getText(0, -1))
    for path in files:
        before = {p: os.stat(p).st_mtime_ns for p in files}
        save_enabled = s.state(menu_items(s, menu_bar_popups(s, log_window)["Log"])["Save..."], "ENABLED")
        open_by_keys(s, log_wid, log_window, "alt+l", "Log", "Load...")
        # "Load..." comes after "Save..." (skipped while it is disabled).
        s.xdotool("key", *(("Home", "Down", "Return") if save_enabled else ("Home", "Return")))
        answer_file_dialog(s, main.app, "Load...", path)
        label = s.find(main.app, "label", match=lambda n: n.startswith("The file is not a log file:") and path in n,
                       timeout=30)
        box = label
        while box is not None and box.getRoleName() not in ("dialog", "alert"):
            box = box.parent
        if box is None:
            raise DesktopError("the refusal of %s has no box" % path)
        check_region_shows_something(s, box, "refused-" + os.path.basename(path))
        log("refused: %r" % label.name)
        s.press(s.find(box, "push_button", "OK"))
        poll("the box closed", lambda: not s.state(label, "SHOWING"), timeout=30)
        after = (rows(table), file_name.queryText().getText(0, -1))
        if after != shown_before:
            raise DesktopError("loading %s changed the log window: %s, then %s" % (path, shown_before, after))
        if {p: os.stat(p).st_mtime_ns for p in files} != before:
            raise DesktopError("loading %s changed a file" % path)
    check_region_shows_something(s, log_window, "log-after-refusals")


def run(s, velmorantix):
    # The files that are no logs, the record file made before the program
    # holds the emulated adapter.
    folder = os.path.join(s.work_dir, "not-logs")
    os.makedirs(folder, exist_ok=True)
    files = not_log_files(s, velmorantix, folder)
    main = MainDialog(s, velmorantix)
    net_map, net_map_wid = net_map_menu_and_toolbar(s, main)
    log_window, log_wid = every_window_by_keyboard(s, main, net_map, net_map_wid)
    log_load_refusals(s, main, files, log_window, log_wid)
    s.screenshot("end")
    main.exit()
