#!/usr/bin/python3
"""Desktop tests: a window program in a private X server, driven as a person
would through the accessibility bus and the keyboard.

  run_desktop_test.py probe   PROBE_PROGRAM   WORK_DIR
  run_desktop_test.py program VELMORANTIX     WORK_DIR

Screenshots and logs stay in WORK_DIR (inside the build folder).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopError, DesktopSession, poll  # noqa: E402

CONNECT_TIP = "Click on icon to connect the analyzer with the network [F2]"
DISCONNECT_TIP = "Click on icon to disconnect the analyzer [F2]"


def log(text):
    print("[desktop] " + text, flush=True)


def check_region_shows_something(s, acc, label):
    shot = s.screenshot(label, s.extents(acc))
    deviation = s.region_stddev(shot)
    log("%s: %s, grey-level deviation %.4f" % (label, shot, deviation))
    if deviation < 0.01:
        raise DesktopError("%s looks blank" % label)
    return shot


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


def probe(program, work_dir):
    with DesktopSession(work_dir, log) as s:
        exit_file = os.path.join(work_dir, "exit-file")
        s.start_program([program], cwd=os.path.join(work_dir, "cwd"), extra_env={"VX_PROBE_EXIT_FILE": exit_file})
        app = s.application("vx_desktop_probe")
        window = s.find(app, "dialog", "VELMORANTIX probe", timeout=60)
        wid = s.window_id("VELMORANTIX probe")
        log("main window mapped: %s" % wid)
        wait_splash_gone(s, app)
        s.screenshot("start")
        bar, connect = check_status_bar(s, window)

        before = s.screenshot("bar-idle", s.extents(bar))
        s.press(connect)
        s.find(bar, "push_button", DISCONNECT_TIP)
        s.find(bar, "push_button", "RECON occured")
        time.sleep(0.3)
        after = s.screenshot("bar-connected", s.extents(bar))
        changed = s.differs(before, after)
        log("status bar pixels changed by connecting: %d" % changed)
        if changed == 0:
            raise DesktopError("the status bar looks the same after connecting")
        check_popup_help(s, window, wid, "Exit")

        check_about_and_help(s, app, window, "Versioninfo...", "Help")

        s.press(s.find(window, "push_button", "Info window"))
        info = s.find(app, "label", "VEL MORANTIX is closing...", timeout=30)
        check_region_shows_something(s, info, "info-text")
        s.screenshot("info-window")
        s.press(s.find(window, "push_button", "Info window"))
        poll("the info window gone", lambda: not info.getState().contains(s._atspi().STATE_SHOWING), timeout=15)
        s.screenshot("end")
        s.press(s.find(window, "push_button", "Exit"))
        poll("the program to end", s.program_exited, timeout=30)
        if not os.path.exists(exit_file):
            raise DesktopError("Exit did not write its file")
        log("program ended with code %s" % s.app.returncode)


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


def program(velmorantix, work_dir):
    with DesktopSession(work_dir, log) as s:
        data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
        s.start_program([velmorantix], cwd=data)
        app = s.application("velmorantix", timeout=90)
        window = s.find(app, "dialog", match=lambda n: n.startswith("VELMORANTIX"), timeout=90)
        wid = s.window_id(window.name)
        log("main dialog mapped: %r (%s)" % (window.name, wid))
        wait_splash_gone(s, app)
        s.screenshot("start")
        check_status_bar(s, window)
        check_region_shows_something(s, window, "main-dialog")
        check_popup_help(s, window, wid, "Exit")
        check_about_and_help(s, app, window, "Versioninfo...", "Help")
        check_connect_disconnect(s, window, wid)
        s.screenshot("end")
        saved = [os.path.join(data, name) for name in ("default.qai", "velmorantix.def")]
        before = {path: os.stat(path).st_mtime_ns if os.path.exists(path) else None for path in saved}
        time.sleep(0.05)
        s.press(s.find(window, "push_button", "Exit"))
        poll("the program to end", s.program_exited, timeout=60)
        for path in saved:
            if not os.path.exists(path) or os.stat(path).st_mtime_ns == before[path]:
                raise DesktopError("Exit did not save %s" % os.path.basename(path))
        log("settings saved; program ended with code %s" % s.app.returncode)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("probe", "program"):
        print(__doc__)
        return 2
    scenario, target, work_dir = sys.argv[1:]
    started = time.monotonic()
    try:
        (probe if scenario == "probe" else program)(os.path.abspath(target), work_dir)
    except DesktopError as error:
        log("FAILED: %s (screenshots and logs in %s)" % (error, work_dir))
        return 1
    log("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
