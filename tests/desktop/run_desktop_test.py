#!/usr/bin/python3
"""Desktop tests: a window program in a private X server, driven as a person
would through the accessibility bus and the keyboard.

  run_desktop_test.py probe   PROBE_PROGRAM   WORK_DIR
  run_desktop_test.py program VELMORANTIX     WORK_DIR
  run_desktop_test.py NAME    VELMORANTIX     WORK_DIR   (scenarios/NAME.py)

A scenario file holds run(session, velmorantix): one window tried as a person
would, on the program with the emulated adapter.

Screenshots and logs stay in WORK_DIR (inside the build folder).
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopError, DesktopSession, poll  # noqa: E402
from program_steps import (CONNECT_TIP, DISCONNECT_TIP, MainDialog, check_about_and_help,  # noqa: E402
                           check_connect_disconnect, check_popup_help, check_region_shows_something,
                           check_status_bar, log, wait_splash_gone)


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


def program(velmorantix, work_dir):
    with DesktopSession(work_dir, log) as s:
        main = MainDialog(s, velmorantix)
        data, app, window, wid = main.data, main.app, main.window, main.wid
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


def scenario(name, velmorantix, work_dir):
    import importlib.util
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios", name + ".py")
    spec = importlib.util.spec_from_file_location("scenario_" + name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    # A scenario that sets WINDOW_MANAGER = True runs under openbox.
    with DesktopSession(work_dir, log, window_manager=getattr(module, "WINDOW_MANAGER", False)) as s:
        module.run(s, velmorantix)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    name, target, work_dir = sys.argv[1:]
    started = time.monotonic()
    try:
        if name == "probe":
            probe(os.path.abspath(target), work_dir)
        elif name == "program":
            program(os.path.abspath(target), work_dir)
        else:
            scenario(name, os.path.abspath(target), work_dir)
    except DesktopError as error:
        log("FAILED: %s (screenshots and logs in %s)" % (error, work_dir))
        return 1
    log("passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
