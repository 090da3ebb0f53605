"""Steps shared by the desktop scenarios: the program started in a private
session, its main dialog found, connect and disconnect, exit."""

import importlib.util
import os
import stat
import struct
import subprocess
import time

from desktop_session import DesktopError, DesktopSession, poll  # noqa: F401

CONNECT_TIP = "Click on icon to connect the analyzer with the network [F2]"
DISCONNECTING = "VEL MORANTIX is disconnecting..."
DISCONNECT_TIP = "Click on icon to disconnect the analyzer [F2]"


def load_scenario(name):
    """Another scenario's module, for the steps it shares (scenarios/NAME.py)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", name + ".py")
    spec = importlib.util.spec_from_file_location("scenario_" + name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def log(text):
    print("[desktop] " + text, flush=True)


def check_region_shows_something(s, acc, label, timeout=60):
    """The control's region shows something: taken again until it does (a
    window just mapped may not have painted yet), blank after timeout fails."""
    shots = []

    def painted():
        shot = s.screenshot(label, s.extents(acc))
        deviation = s.region_stddev(shot)
        shots.append((shot, deviation))
        return deviation >= 0.01 and shot
    try:
        shot = poll("%s to show something" % label, painted, timeout=timeout, interval=0.5)
    except DesktopError:
        raise DesktopError("%s looks blank (%s)" % (label, shots[-1][0] if shots else "no screenshot"))
    log("%s: %s, grey-level deviation %.4f" % (label, shot, shots[-1][1]))
    return shot


def connection_pane(s, bar):
    """The name of the status bar's connection pane, CONNECT_TIP or
    DISCONNECT_TIP: read from the pane that is there, so a slow answer of the
    accessibility bus never passes for the other state."""
    return s.find(bar, "push_button", match=lambda n: n in (CONNECT_TIP, DISCONNECT_TIP), timeout=120).name


def acknowledge_missing_simulation_file(s, app, data, name="sample1.qar"):
    """Simul with the settings' simulation file missing from the data folder
    warns once; the warning is waited for and acknowledged."""
    if os.path.exists(os.path.join(data, name)):
        return False
    warning = s.find(app, "dialog|alert", "Warning", timeout=120)
    s.screenshot("simulation-file-not-found")
    s.press(s.find(warning, "push_button", "OK"))
    poll("the warning gone", lambda: not s.state(warning, "SHOWING"), timeout=120)
    return True


def showing_children(s, app, name):
    """The application's windows with that name that show."""
    found = []
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == name and s.state(child, "SHOWING"):
            found.append(child)
    return found


def column_of(table, header):
    """The index of the list's column with that header."""
    t = table.queryTable()
    for c in range(t.nColumns):
        h = t.getColumnHeader(c)
        if h is not None and h.name == header:
            return c
    raise DesktopError("the list has no column %r" % header)


def wait_splash_gone(s, app):
    """The splash goes by itself within a second; screenshots come after it."""
    def gone():
        showing = s._atspi().STATE_SHOWING
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == "VELMORANTIX splash" and child.getState().contains(showing):
                return False
        return True
    poll("the splash to go", gone, timeout=15)


def check_status_bar(s, window):
    """The status bar: one accessible pane per pane, named by its tool tip,
    the idle panes showing their icons."""
    bar = s.find(window, "status_bar")
    panes = [bar.getChildAtIndex(i) for i in range(bar.childCount)]
    if len(panes) != 13:
        raise DesktopError("the status bar has %d panes, not 13" % len(panes))
    connect = s.find(bar, "push_button", CONNECT_TIP)
    check_region_shows_something(s, bar, "status-bar")
    icon_shot = s.screenshot("connect-pane", s.extents(connect))
    if s.colours(icon_shot) < 4:
        raise DesktopError("the connect pane shows no icon")
    names = [p.name for p in panes]
    log("status panes: %s" % names)
    return bar, connect


def check_popup_help(s, window, wid, button_name):
    """Shift+F1 on a focused control shows its pop-up text below it."""
    button = s.find(window, "push_button", button_name)
    x, y, w, h = s.extents(button)
    below = (max(0, x - 20), y + h, 360, 90)
    before = s.screenshot("below-%s" % button_name.lower(), below)
    s.xdotool("windowfocus", "--sync", wid)
    poll("the focus on %r" % button_name,
         lambda: button.queryComponent().grabFocus() and button.getState().contains(s._atspi().STATE_FOCUSED))
    poll("the focus on %r" % button_name, lambda: button.getState().contains(s._atspi().STATE_FOCUSED))
    s.key(wid, "shift+F1")
    def popup_shown():
        after = s.screenshot("popup-%s" % button_name.lower(), below)
        return s.differs(before, after) > 200
    poll("the pop-up help of %r" % button_name, popup_shown, timeout=15, interval=0.5)
    s.key(wid, "Escape")
    log("pop-up help of %r shown" % button_name)


def check_about_and_help(s, app, window, about_button_name, help_button_name):
    s.press(s.find(window, "push_button", about_button_name))
    about = s.find(app, "dialog", "Versioninfo", timeout=30)
    system = s.find(about, "text", "Operating system")
    value = poll("the system name", lambda: system.queryText().getText(0, -1))
    if not value.startswith("Linux"):
        raise DesktopError("the about box shows %r as the system" % value)
    check_region_shows_something(s, about, "about-box")
    s.press(s.find(about, "push_button", "OK"))
    poll("the about box closed", lambda: not any(
        c.name == "Versioninfo" and c.getState().contains(s._atspi().STATE_SHOWING)
        for c in [app.getChildAtIndex(i) for i in range(app.childCount)] if c is not None))

    s.press(s.find(window, "push_button", help_button_name))
    help_window = s.find(app, "frame", match=lambda n: n.startswith("VELMORANTIX Help"), timeout=30)
    browser = s.find(help_window, "text|label|document_text", "VELMORANTIX Help")
    text = poll("the help page's text", lambda: browser.queryText().getText(0, -1))
    if "main window" not in text.lower():
        raise DesktopError("the help page does not describe the main window: %r" % text[:200])
    check_region_shows_something(s, help_window, "help-window")
    return help_window


def check_connect_disconnect(s, window, wid):
    """F2 connects to the emulated adapter: the connection pane turns to
    disconnect; "Disconnect" ends the run and the dialog returns to idle."""
    bar = s.find(window, "status_bar")
    s.key(wid, "F2")
    s.find(bar, "push_button", DISCONNECT_TIP, timeout=30)
    log("connected: %s" % s.screenshot("connected"))
    s.press(s.find(window, "push_button", "Disconnect"))
    s.find(bar, "push_button", CONNECT_TIP, timeout=60)
    s.find(window, "push_button", "Connect", timeout=30)
    log("disconnected")



def answer_file_dialog(s, app, caption, path, timeout=30):
    """The file dialog with that caption: waited for, with its "File name:"
    field holding the focus; the path typed there and checked, then taken
    with Return; waits until the dialog has gone."""
    dialog = s.find(app, "dialog|file_chooser", caption, timeout=timeout)
    wid = s.window_id("".join("\\" + c if c in "()[]{}.*+?^$|\\" else c for c in caption), timeout=timeout)
    field = s.find(dialog, "text", "File name:", timeout=timeout)
    focused = s._atspi().STATE_FOCUSED
    poll("the focus on the file name field of %r" % caption,
         lambda: field.getState().contains(focused) or (field.queryComponent().grabFocus() and False),
         timeout=timeout)
    # Typed keys can be lost or land elsewhere: what the field holds is read
    # back, and typed once more when it is not the path.
    for attempt in (1, 2):
        s.key(wid, "ctrl+a")
        s.type_text(wid, path)
        try:
            poll("the file name %r typed into %r" % (path, caption),
                 lambda: field.queryText().getText(0, -1) == path, timeout=10, diagnose=attempt == 2)
            break
        except DesktopError:
            held = field.queryText().getText(0, -1)
            if attempt == 2:
                raise DesktopError("the file name field of %r holds %r after typing %r" % (caption, held, path))
            log("the file name field of %r holds %r, not %r: typed again" % (caption, held, path))
    s.key(wid, "Return")
    poll("the %r dialog to close" % caption, lambda: not s.state(dialog, "SHOWING"), timeout=timeout)
    return dialog


class MainDialog:
    """The program started in a session with the emulated adapter, its main
    dialog mapped and the splash gone."""

    def __init__(self, s, velmorantix, extra_env=None, ignored_signals=()):
        self.s = s
        self.data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
        s.start_program([velmorantix], cwd=self.data, extra_env=extra_env, ignored_signals=ignored_signals)
        self.app = s.application("velmorantix", timeout=90)
        self.window = s.find(self.app, "dialog", match=lambda n: n.startswith("VELMORANTIX"), timeout=90)
        self.wid = s.window_id(self.window.name)
        log("main dialog mapped: %r (%s)" % (self.window.name, self.wid))
        wait_splash_gone(s, self.app)

    def connect(self):
        bar = self.s.find(self.window, "status_bar")
        self.s.key(self.wid, "F2")
        self.s.find(bar, "push_button", DISCONNECT_TIP, timeout=120)
        log("connected")

    def disconnect(self):
        bar = self.s.find(self.window, "status_bar")
        self.s.press(self.s.find(self.window, "push_button", "Disconnect"))
        self.s.find(bar, "push_button", CONNECT_TIP, timeout=120)
        self.s.find(self.window, "push_button", "Connect", timeout=120)
        # The stop's window goes a moment after the run's end, and with it
        # the keyboard focus it had: the next key waits until it has gone.
        poll("the disconnect's window gone", lambda: not showing_children(self.s, self.app, DISCONNECTING),
             timeout=60)
        log("disconnected")

    def exit(self):
        self.s.press(self.s.find(self.window, "push_button", "Exit"))
        poll("the program to end", self.s.program_exited, timeout=120)
        log("program ended with code %s" % self.s.app.returncode)


def launcher(s, velmorantix):
    """A program file that starts the repository's launcher with this build."""
    root = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    build = os.path.dirname(os.path.dirname(velmorantix))  # <build>/ui/velmorantix
    script = os.path.join(s.work_dir, "launch-velmorantix")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nexec bash "%s" "%s" "$@"\n' % (os.path.join(root, "tools", "launch.sh"),
                                                          os.path.relpath(build, root)))
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    return script


def record_with_headless(s, velmorantix, folder, name, seconds=2, network=None):
    """A capture by the program without windows: of the emulator's built-in
    network, or of the scenario text network."""
    build = os.path.dirname(os.path.dirname(velmorantix))  # <build>/ui/velmorantix
    headless = os.path.join(build, "tools", "headless", "velmorantix-headless")
    os.makedirs(folder, exist_ok=True)
    emulator = "usb"
    if network is not None:
        scenario = os.path.join(s.work_dir, "network.txt")
        with open(scenario, "w") as f:
            f.write(network)
        emulator = "usb:" + scenario
    out = subprocess.run([headless, "--seconds", str(seconds), "--record", name], cwd=folder, check=True,
                         timeout=120 + 20 * seconds, env=dict(s.env, VELMORANTIX_EMULATOR=emulator),
                         capture_output=True, text=True).stdout
    path = os.path.join(folder, name)
    last = out.strip().splitlines()[-1] if out.strip() else ""
    log("recorded %s, %d bytes; the capture's last line: %s" % (path, os.path.getsize(path), last))
    return path


ELEM_META = 0xF1
META_END_TIME = (4, 5, 6, 7)


def check_record_file_whole(s, velmorantix, path):
    """A record file closed whole: its last four words are the run's end time,
    and the program without windows replays it to its end (in a home of its
    own) with exit code 0."""
    data = open(path, "rb").read()
    tail = [struct.unpack_from("<BBH", data, len(data) - 16 + 4 * i) for i in range(4)] if len(data) >= 16 else []
    if [(code, sub) for code, sub, _ in tail] != [(ELEM_META, sub) for sub in META_END_TIME]:
        raise DesktopError("the record file %s has no end-time words at its end: %r" % (path, tail))
    build = os.path.dirname(os.path.dirname(velmorantix))  # <build>/ui/velmorantix
    headless = os.path.join(build, "tools", "headless", "velmorantix-headless")
    home = os.path.join(s.work_dir, "replay-home")
    os.makedirs(os.path.join(home, "run"), mode=0o700, exist_ok=True)
    env = dict(s.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
    env.pop("VELMORANTIX_EMULATOR", None)
    r = subprocess.run([headless, "--fast", path], cwd=home, env=env, capture_output=True, text=True, timeout=300)
    lines = (r.stdout + r.stderr).strip().splitlines()
    if r.returncode != 0:
        raise DesktopError("the replay of %s ended with code %d: %s" % (path, r.returncode, lines[-3:]))
    log("record file %s closed whole (%d bytes); replayed: %s" % (os.path.basename(path), len(data),
                                                                  lines[-1] if lines else ""))


PARAMETERS_SIZE = 38644


def default_parameter_image():
    """The default parameter block, as the program writes it."""
    img = bytearray(PARAMETERS_SIZE)

    def put16(off, v):
        struct.pack_into("<H", img, off, v)

    def put32(off, v):
        struct.pack_into("<I", img, off, v)

    def text(off, s):
        img[off:off + len(s)] = s.encode("latin-1")

    put16(0x0004, 1)
    put16(0x0006, 1)
    put32(0x0010, 1)
    text(0x0014, "record.qar")
    text(0x0214, "sample1.qar")
    text(0x0414, "log.qal")
    put32(0x0618, 2)
    put32(0x0620, 1)
    put32(0x0624, 1000)
    put32(0x062C, 1)
    put32(0x0630, 1)
    put32(0x0638, 1)
    put32(0x0644, 2)
    put32(0x1258, 100000)
    put16(0x1260, 10)
    put16(0x1262, 1)
    for node in range(256):
        put16(0x1264 + 2 * node, 1)
    put32(0x1464, 1)
    put32(0x146C, 1)
    put32(0x1470, 0x000F)
    put32(0x1474, 0x80FFFFFF)
    put16(0x1484 + 12, 10)
    put16(0x1484 + 14, 100)
    put16(0x1484 + 16, 100)
    put32(0x9590 + 8, 10)
    text(0x95DC, "nodemap.qan")
    put32(0x96E4, 1)
    return img


def write_parameter_file(path, img):
    """The parameter block with its checksum, as the program writes it; the
    file's bytes."""
    data = bytes(img) + struct.pack("<H", sum(img) & 0xFFFF)
    with open(path, "wb") as f:
        f.write(data)
    return data
