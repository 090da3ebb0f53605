"""Exit with settings that cannot be written (a folder stands where the default
parameter file belongs): the program says so in a box before it ends, and ends
once the box is closed."""

import os

from desktop_session import DesktopError, poll
from program_steps import MainDialog, log


def write_error_box(s, main):
    for i in range(main.app.childCount):
        child = main.app.getChildAtIndex(i)
        if child is None or child == main.window or not s.state(child, "SHOWING"):
            continue
        if [l for l in s.find_all(child, "label") if l.name == "Write error (Parameterfile)"]:
            return child
    return None


def run(s, velmorantix):
    data = os.path.join(s.env["XDG_DATA_HOME"], "Wexalithe-A", "5.2")
    os.makedirs(os.path.join(data, "default.qai"))
    main = MainDialog(s, velmorantix)
    s.press(s.find(main.window, "push_button", "Exit"))
    box = poll("the exit to say the settings were not saved",
               lambda: write_error_box(s, main) or (s.program_exited() and "ended"), timeout=60)
    if box == "ended":
        raise DesktopError("the program ended without saying that the settings could not be saved")
    s.screenshot("not-saved")
    log("exit: %r" % box.name)
    s.press(s.find(box, "push_button", "OK"))
    poll("the program to end", s.program_exited, timeout=60)
    log("program ended with code %s" % s.app.returncode)
