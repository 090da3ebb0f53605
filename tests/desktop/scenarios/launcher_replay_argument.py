"""The launcher with a display and a record file named on its command line
(the README's "bash tools/run.sh /path/to/capture.qar"), here by a name
relative to the folder the launcher is started from: the main window comes
up set to replay that file (its full path), and F2 replays it to its end.
The start folder gets none of the program's own files."""

import os

from desktop_session import DesktopError, poll
from program_steps import CONNECT_TIP, launcher, log, record_with_headless, wait_splash_gone


def text_of(acc):
    return acc.queryText().getText(0, -1)


def run(s, velmorantix):
    folder = os.path.join(s.work_dir, "captures")
    capture = record_with_headless(s, velmorantix, folder, "capture.qar")
    s.start_program([launcher(s, velmorantix), "capture.qar"], cwd=folder)
    app = s.application("velmorantix", timeout=90)
    window = s.find(app, "dialog", match=lambda n: n.startswith("VELMORANTIX"), timeout=90)
    wid = s.window_id(window.name)
    wait_splash_gone(s, app)

    simul = s.find(window, "radio_button", "Simul")
    poll("simulation mode", lambda: s.state(simul, "CHECKED"), timeout=30)
    edit = s.find(window, "text", "Simulation file")
    chosen = poll("the simulation file", lambda: text_of(edit), timeout=30)
    if os.path.realpath(chosen) != os.path.realpath(capture):
        raise DesktopError("the window is set to replay %r, not the file of the command line (%s)" % (chosen, capture))
    shown = s.find(window, "text", "Current Simultime")
    start = poll("the file's start time", lambda: text_of(shown), timeout=30)
    log("set to replay %s, which starts %s" % (chosen, start))

    bar = s.find(window, "status_bar")
    s.key(wid, "F2")

    def ended():
        try:
            s.find(bar, "push_button", CONNECT_TIP, timeout=0.2)
        except DesktopError:
            return False
        return text_of(shown) != start
    poll("the replay to end at the file's end", ended, timeout=120, interval=0.2)
    s.screenshot("replayed")
    log("replayed to %s" % text_of(shown))
    s.press(s.find(window, "push_button", "Exit"))
    poll("the program to end", s.program_exited, timeout=60)
    left = sorted(os.listdir(folder))
    if left != ["capture.qar"]:
        raise DesktopError("the start folder holds more than the record file: %s" % left)
