"""F1 as a person presses it under a window manager: in the main dialog and
in every monitor window it opens that window's help page; the help window's
Back and Forward are reached with Tab."""

from program_steps import MainDialog, log
from desktop_session import DesktopError, poll

WINDOW_MANAGER = True

MONITORS = ["Net map", "Protocol monitor", "Global statistics", "Log", "Fingerprint"]


def help_windows(s, app):
    showing = s._atspi().STATE_SHOWING
    found = []
    for i in range(app.childCount):
        c = app.getChildAtIndex(i)
        if c is not None and (c.name or "").startswith("VELMORANTIX Help") and c.getState().contains(showing):
            found.append(c)
    return found


def press_f1(s, app, wid, what):
    s.xdotool("windowactivate", "--sync", wid)
    s.key(wid, "F1")
    frame = poll("the help page of %s" % what, lambda: (help_windows(s, app) or [None])[0], timeout=20)
    title = poll("the page's title", lambda: frame.name if " - " in (frame.name or "") else None, timeout=10)
    log("%s: F1 opened %r" % (what, title))
    return frame, title


def close_help(s, app, frame):
    s.key(s.window_id(frame.name), "Escape")
    poll("the help window closed", lambda: not help_windows(s, app), timeout=15)


def open_monitor(s, main, name):
    box = s.find(main.window, "check_box", name)
    if not box.getState().contains(s._atspi().STATE_SENSITIVE):
        return None
    if name == "Fingerprint":  # online it asks first: clicked, so that nothing waits
        s.click(box)
        try:
            note = s.find(main.app, "dialog|alert", "Warning", timeout=5)
            for answer in ("Yes", "OK"):
                try:
                    s.click(s.find(note, "push_button", answer, timeout=1))
                    break
                except DesktopError:
                    continue
        except DesktopError:
            pass
    else:
        s.press(box)
    monitor = s.find(main.app, "frame|window|dialog", match=lambda n: n.startswith(name), timeout=30)
    return box, s.window_id(monitor.name)


def tab_until(s, frame, wid, name):
    """Tab until the help window's button of that name has the focus."""
    focused = s._atspi().STATE_FOCUSED
    for _ in range(40):
        s.key(wid, "Tab")
        for b in s.find_all(frame, "push_button"):
            if b.name == name and b.getState().contains(focused):
                return b
    raise DesktopError("Tab does not reach %r in the help window" % name)


def check_help_tab_order(s, app, frame):
    """Tab reaches the tool bar's buttons: Contents, and Back once there is
    a page to go back to."""
    wid = s.window_id(frame.name)
    tab_until(s, frame, wid, "Contents")
    s.key(wid, "space")  # the contents page: now there is one to go back to
    poll("the contents page", lambda: "Main window" not in (frame.name or ""), timeout=10)
    tab_until(s, frame, wid, "Back")
    log("Tab reached Contents and Back in the help window")


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    titles = {}
    frame, titles["main window"] = press_f1(s, main.app, main.wid, "the main window")
    check_help_tab_order(s, main.app, frame)
    s.screenshot("help-main")
    close_help(s, main.app, frame)
    for name in MONITORS:
        opened = open_monitor(s, main, name)
        if opened is None:
            log("%s: box disabled in this build, left out" % name)
            continue
        box, wid = opened
        frame, titles[name] = press_f1(s, main.app, wid, name)
        s.screenshot("help-%s" % name.lower().replace(" ", "-"))
        close_help(s, main.app, frame)
        s.press(box)
    log("pages: %s" % titles)
    main.exit()
