"""Window placements under a window manager, as a person meets them: the main
window and a monitor window, moved once, come back where they were after
every exit and start (three times); a damaged placement file
("velmorantix.def" full of random bytes) still gives every window on the
screen."""

import os
import random

from program_steps import MainDialog, log
from desktop_session import DesktopError, poll

WINDOW_MANAGER = True

SCREEN = (1280, 800)
MONITORS = ["Net map", "Protocol monitor", "Global statistics", "Log", "Fingerprint"]


def geometry(s, wid):
    """The window's client area on the screen: x, y, width, height."""
    out = s.xdotool("getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def settled_geometry(s, wid):
    """The geometry once the window manager has placed the window (the same
    on two looks in a row)."""
    last = [None]

    def same_twice():
        now = geometry(s, wid)
        if now == last[0]:
            return now
        last[0] = now
        return None
    return poll("window %s placed" % wid, same_twice, timeout=30, interval=0.5)


def open_monitor(s, main, name):
    box = s.find(main.window, "check_box", name)
    if not box.getState().contains(s._atspi().STATE_SENSITIVE):
        return None
    if name == "Fingerprint":
        # It may note something first in a modal box: clicked, so that
        # nothing waits for the box.
        x, y, w, h = s.extents(box)
        s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        s.xdotool("click", "1")
    else:
        s.press(box)
    if name == "Fingerprint":  # online it asks first, in simulation it notes
        try:
            note = s.find(main.app, "dialog|alert", "Warning", timeout=5)
        except DesktopError:
            note = None  # asked and answered before: nothing to say now
        for answer in ("Yes", "OK") if note else ():
            try:
                button = s.find(note, "push_button", answer, timeout=1)
            except DesktopError:
                continue
            x, y, w, h = s.extents(button)
            s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
            s.xdotool("click", "1")
            break
    monitor = s.find(main.app, "frame|window|dialog", match=lambda n: n.startswith(name), timeout=30)
    return monitor, s.window_id(monitor.name)


def check_mostly_on_screen(what, rect):
    x, y, w, h = rect
    inside_w = max(0, min(x + w, SCREEN[0]) - max(x, 0))
    inside_h = max(0, min(y + h, SCREEN[1]) - max(y, 0))
    share = (inside_w * inside_h) / float(max(1, w * h))
    log("%s at %s: %.0f %% on the screen" % (what, rect, share * 100))
    # The title bar (above the client area) must be reachable too.
    if share < 0.5 or y < 0 or y > SCREEN[1] - 40 or x + w < 40 or x > SCREEN[0] - 40:
        raise DesktopError("%s is not on the screen: %s" % (what, rect))


def restarts_keep_places(s, velmorantix):
    wanted_main = wanted_log = None
    for run in range(4):
        main = MainDialog(s, velmorantix)
        opened = open_monitor(s, main, "Log")
        if opened is None:
            raise DesktopError("the Log box is disabled")
        _, log_wid = opened
        main_at = settled_geometry(s, main.wid)
        log_at = settled_geometry(s, log_wid)
        log("start %d: main window %s, log %s" % (run + 1, main_at, log_at))
        if run == 0:
            # Somewhere a person would put them.
            s.xdotool("windowmove", "--sync", main.wid, "240", "160")
            s.xdotool("windowmove", "--sync", log_wid, "420", "260")
            wanted_main = settled_geometry(s, main.wid)
            wanted_log = settled_geometry(s, log_wid)
            log("moved: main window %s, log %s" % (wanted_main, wanted_log))
        else:
            if main_at != wanted_main:
                raise DesktopError("start %d: the main window is at %s, not %s" % (run + 1, main_at, wanted_main))
            if log_at != wanted_log:
                raise DesktopError("start %d: the log window is at %s, not %s" % (run + 1, log_at, wanted_log))
        s.screenshot("start-%d" % (run + 1))
        main.exit()
    log("the main window and the log came back where they were three times")


def damaged_file_keeps_windows_on_screen(s, velmorantix, data):
    rng = random.Random(20261217)
    for seed in range(2):
        with open(os.path.join(data, "velmorantix.def"), "wb") as f:
            f.write(bytes(rng.getrandbits(8) for _ in range(4192)))
        main = MainDialog(s, velmorantix)
        check_mostly_on_screen("main window", settled_geometry(s, main.wid))
        for name in MONITORS:
            opened = open_monitor(s, main, name)
            if opened is None:
                log("%s: box disabled in this build, left out" % name)
                continue
            check_mostly_on_screen(name, settled_geometry(s, opened[1]))
            # Closed again, so that it covers no box of the main window.
            s.press(s.find(main.window, "check_box", name))
            showing = s._atspi().STATE_SHOWING
            poll("%s closed" % name, lambda: not any(
                c is not None and (c.name or "").startswith(name) and c.getState().contains(showing)
                for c in [main.app.getChildAtIndex(i) for i in range(main.app.childCount)]), timeout=30)
        s.screenshot("damaged-file-%d" % (seed + 1))
        main.exit()
    log("with a damaged placement file every window was on the screen")


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    restarts_keep_places(s, velmorantix)
    damaged_file_keeps_windows_on_screen(s, velmorantix, data)
