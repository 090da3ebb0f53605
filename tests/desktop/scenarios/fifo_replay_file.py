"""A FIFO given as the replay file, as a person might by mistake: on the
command line the main window still appears with a message saying why the file
is not read; chosen in the file dialog the window answers at once with the
same message. Neither waits for a writer that never comes."""

import os

from program_steps import log, wait_splash_gone
from desktop_session import DesktopError, poll

WINDOW_MANAGER = True

REASON = "Not a regular file"


def start(s, velmorantix, data, args):
    s.start_program([velmorantix] + args, cwd=data)
    app = s.application("velmorantix", timeout=60)
    window = s.find(app, "dialog", match=lambda n: n.startswith("VELMORANTIX"), timeout=30)
    wid = s.window_id(window.name)
    log("main dialog mapped: %r (%s)" % (window.name, wid))
    return app, window, wid


def expect_message(s, app, path):
    """The warning names the file and the reason; OK closes it."""
    try:
        box = s.find(app, "dialog|alert", "Warning", timeout=15)
    except DesktopError:
        s.screenshot("no-warning")
        raise
    labels = [a.name or "" for a in s.find_all(box, "label")]
    texts = " ".join(labels)
    try:
        texts += " " + " ".join(a.queryText().getText(0, -1) for a in s.find_all(box, "label"))
    except Exception:
        pass
    if REASON not in texts or os.path.basename(path) not in texts:
        raise DesktopError("the warning does not say why: %r" % texts)
    s.screenshot("fifo-message")
    s.press(s.find(box, "push_button", "OK"))
    poll("the warning closed", lambda: not box.getState().contains(s._atspi().STATE_SHOWING), timeout=15)
    log("warning shown: %r" % texts.strip())


def exit_program(s, window):
    s.press(s.find(window, "push_button", "Exit"))
    poll("the program to end", s.program_exited, timeout=60)
    log("program ended with code %s" % s.app.returncode)


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    os.makedirs(data, exist_ok=True)
    fifo = os.path.join(data, "pipe.qar")
    os.mkfifo(fifo)

    # On the command line.
    app, window, wid = start(s, velmorantix, data, [fifo])
    expect_message(s, app, fifo)
    wait_splash_gone(s, app)
    s.screenshot("command-line")
    exit_program(s, window)

    # Through the file dialog.
    app, window, wid = start(s, velmorantix, data, [])
    wait_splash_gone(s, app)
    s.toggle(s.find(window, "radio_button", "Simul"))
    showing = s._atspi().STATE_SHOWING
    files = [b for b in s.find_all(window, "push_button") if b.name == "File..." and b.getState().contains(showing)]
    if not files:
        raise DesktopError("no File... button")
    s.press(files[-1])
    chooser = s.find(app, "dialog|file_chooser", match=lambda n: not n.startswith("VELMORANTIX"), timeout=30)
    chooser_wid = s.window_id(chooser.name) if chooser.name else None
    log("file dialog: %r" % chooser.name)
    if chooser_wid:
        s.xdotool("windowfocus", "--sync", chooser_wid)
    s.xdotool("type", "--delay", "20", fifo)
    s.xdotool("key", "Return")
    expect_message(s, app, fifo)
    s.screenshot("file-dialog")
    exit_program(s, window)
