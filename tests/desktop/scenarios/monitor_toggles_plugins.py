"""The main dialog's monitor check boxes, the plug-ins and the exit, tried as a
person would: every monitor window whose box is enabled opens and closes from
its box; the sample plug-in, registered with the register command, starts
from the "Plugin" box and connects; its request to start capture is refused
until its rights, edited in the settings' plug-in configuration, allow it;
closing the program during the run it started is refused; after the run it
closes and saves the settings."""

import ctypes
import ctypes.util
import os
import subprocess
import time

from program_steps import MainDialog, check_region_shows_something, log
from desktop_session import DesktopError, poll

MONITORS = ["Net map", "Protocol monitor", "Global statistics", "Log", "Fingerprint"]
PLUGIN_KEY = "VelmorantixSample"  # the sample plug-in's default name


def build_dir(velmorantix):
    return os.path.dirname(os.path.dirname(velmorantix))


def request_close(s, wid):
    """The window manager's close request (WM_DELETE_WINDOW), as the title
    bar's close button sends it; Xvfb has no window manager to do it."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(s.display.encode())
    if not display:
        raise DesktopError("cannot open the display %s" % s.display)
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(wid)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def program_log(s):
    with open(os.path.join(s.work_dir, "program.log"), "r", errors="replace") as f:
        return f.read()


def wait_log(s, text, after=0, timeout=60):
    poll("%r in the program's output" % text, lambda: text in program_log(s)[after:], timeout=timeout)


def answer_open_questions(s, app):
    """The fingerprint asks (online, ITT off) or notes (simulation) first."""
    try:
        box = s.find(app, "dialog|alert", "Warning", timeout=3)
    except DesktopError:
        return
    for name in ("Yes", "OK"):
        try:
            s.click(s.find(box, "push_button", name, timeout=1))
            log("fingerprint: answered %r" % name)
            return
        except DesktopError:
            pass


def toggle_monitors(s, main):
    window, app = main.window, main.app
    toggled = []
    for name in MONITORS:
        box = s.find(window, "check_box", name)
        if not s.state(box, "SENSITIVE"):
            log("%s: box disabled in this build, left out" % name)
            continue
        if name == "Fingerprint":
            # It may ask first: clicked, so that nothing waits for the box.
            s.click(box)
            answer_open_questions(s, app)
        else:
            s.press(box)
        monitor = s.find(app, "frame|window|dialog", match=lambda n, name=name: n.startswith(name), timeout=30)
        poll("%s checked" % name, lambda: s.state(box, "CHECKED"))
        check_region_shows_something(s, monitor, "monitor-%s" % name.lower().replace(" ", "-"))
        s.press(box)
        poll("%s closed" % name, lambda: not any(
            (c is not None and (c.name or "").startswith(name) and s.state(c, "SHOWING"))
            for c in [app.getChildAtIndex(i) for i in range(app.childCount)]), timeout=30)
        poll("%s unchecked" % name, lambda: not s.state(box, "CHECKED"))
        log("%s opened and closed from its box" % name)
        toggled.append(name)
    if not toggled:
        raise DesktopError("no monitor box is enabled")
    return toggled


def edit_rights(s, main):
    """Settings, "Plugins...": allow the sample to toggle capture."""
    s.press(s.find(main.window, "push_button", "Settings..."))
    settings = s.find(main.app, "dialog", "Settings", timeout=30)
    s.press(s.find(settings, "push_button", "Plugins..."))
    config = s.find(main.app, "dialog", "Pluginconfiguration", timeout=30)
    try:
        s.find(config, "list_item", match=lambda n: n.startswith("L--/----") and n.endswith("Sample"), timeout=10)
    except DesktopError:
        import pyatspi
        for acc in pyatspi.findAllDescendants(config, lambda a: True):
            log("  %s %r" % (acc.getRoleName(), acc.name))
        raise
    toggle = s.find(config, "check_box", "Allow toggle hostmode local (m)")
    if not s.state(toggle, "SENSITIVE"):
        raise DesktopError("the local toggle right is disabled although Local (L) is set")
    s.press(toggle)
    s.find(config, "list_item", match=lambda n: n.startswith("Lm/----"), timeout=15)
    check_region_shows_something(s, config, "plugin-rights")
    s.press(s.find(config, "push_button", "OK"))
    s.press(s.find(settings, "push_button", "OK"))
    poll("the settings closed", lambda: not s.state(settings, "SHOWING"), timeout=15)
    log("rights edited: Lm/----")


def stored_rights(register, registry):
    out = subprocess.run([register, "--registry", registry, "list"], capture_output=True, text=True,
                         timeout=20, check=True).stdout
    for line in out.splitlines():
        if line.startswith(PLUGIN_KEY + "\t"):
            return int(line.rsplit("rights ", 1)[1], 16)
    raise DesktopError("the sample plug-in is not registered: %r" % out)


def run(s, velmorantix):
    tools = os.path.join(build_dir(velmorantix), "tools")
    sample = os.path.join(tools, "plugin-sample", "velmorantix-plugin-sample")
    register = os.path.join(tools, "plugin-register", "velmorantix-plugin-register")
    registry = os.path.join(s.env["XDG_CONFIG_HOME"], "velmorantix", "registry.ini")
    subprocess.run([register, "--registry", registry, "add", PLUGIN_KEY, "--program", sample,
                    "--friendly", "Sample", "--rights", "0x1"], check=True, timeout=20)
    # The started plug-in takes its options from the environment: it asks
    # for start/stop as soon as it runs.
    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_SAMPLE_TOGGLE_AFTER": "0"})
    window, wid = main.window, main.wid
    s.screenshot("start")

    toggled = toggle_monitors(s, main)
    log("monitor windows toggled: %s" % toggled)

    # The sample plug-in: started from the main dialog, connected; its
    # request for capture refused (right L only).
    plugins = s.find(window, "combo_box")
    log("plug-in list: %r" % plugins.name)
    plugin = s.find(window, "check_box", "Plugin")
    mark = len(program_log(s))
    s.press(plugin)
    wait_log(s, "connected;", mark)
    poll("the Plugin box checked", lambda: s.state(plugin, "CHECKED"), timeout=30)
    wait_log(s, "start/stop refused", mark)
    s.find(window, "push_button", "Connect")
    check_region_shows_something(s, plugin, "plugin-connected")
    s.screenshot("plugin-connected")
    log("sample plug-in connected; its start/stop refused")
    s.press(plugin)
    wait_log(s, "received", mark)
    poll("the Plugin box clear", lambda: not s.state(plugin, "CHECKED"), timeout=30)
    log("sample plug-in stopped")

    edit_rights(s, main)
    if stored_rights(register, registry) != 0x5:
        raise DesktopError("the registry file does not hold the edited rights")

    # Now it may: its request starts the capture.
    mark = len(program_log(s))
    s.press(plugin)
    wait_log(s, "start/stop accepted", mark)
    s.find(window, "push_button", "Disconnect", timeout=30)
    s.screenshot("run-started-by-plugin")
    log("the sample plug-in started the capture")

    # Closing during the run: refused, by Escape and by the close request.
    s.key(wid, "Escape")
    request_close(s, wid)
    time.sleep(1.0)
    if s.program_exited():
        raise DesktopError("the program ended during a run")
    s.find(window, "push_button", "Disconnect")
    s.screenshot("close-refused")
    log("closing during the run refused")

    main.disconnect()
    data = main.data
    saved = [os.path.join(data, name) for name in ("default.qai", "velmorantix.def")]
    before = {p: os.stat(p).st_mtime_ns if os.path.exists(p) else None for p in saved}
    time.sleep(0.05)
    request_close(s, wid)
    poll("the program to end", s.program_exited, timeout=60)
    for path in saved:
        if not os.path.exists(path) or os.stat(path).st_mtime_ns == before[path]:
            raise DesktopError("closing did not save %s" % os.path.basename(path))
    if stored_rights(register, registry) != 0x5:
        raise DesktopError("the rights were not kept")
    log("closed after the run: settings and placements saved, rights kept (code %s)" % s.app.returncode)
