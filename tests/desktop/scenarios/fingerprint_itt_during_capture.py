"""The fingerprint window opened during a capture that leaves out the token
passes: the window asks to switch their capture on, Yes, and a fingerprint
is then created within the same run (the adapter gets the new capture
settings while the run goes on)."""

from desktop_session import DesktopError, poll
from program_steps import MainDialog, check_region_shows_something, log


def showing(s, acc):
    return acc.getState().contains(s._atspi().STATE_SHOWING)


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    main.connect()

    s.click(s.find(main.window, "check_box", "Fingerprint"))
    label = s.find(main.app, "label", match=lambda n: n.startswith("Can not start Fingerprint"), timeout=30)
    box = label
    while box is not None and box.getRoleName() not in ("dialog", "alert"):
        box = box.parent
    if box is None:
        raise DesktopError("the capture question has no box")
    s.press(s.find(box, "push_button", match=lambda n: n.replace("&", "") == "Yes"))
    poll("the question closed", lambda: not showing(s, label), timeout=30)
    log("capture of ITT and ITT-FIRST-NODE switched on during the run")

    window = s.find(main.app, "frame", match=lambda n: n.endswith("Fingerprint"), timeout=30)
    table = s.find(window, "table", "Fingerprint list")
    s.press(s.find(window, "push_button", "Create fingerprint"))
    s.find(window, "progress_bar", "Fingerprint creation progress", timeout=30)
    poll("the created fingerprint in the list", lambda: table.queryTable().nRows > 0, timeout=120, interval=0.5)
    check_region_shows_something(s, table, "created")
    log("fingerprint created within the run: %d pairs" % table.queryTable().nRows)

    main.disconnect()
    main.exit()
