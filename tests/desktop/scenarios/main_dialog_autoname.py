"""Record "Autoname" in the main window, on and off: the folder edit it shows
beside it covers neither "Autoname" nor "Trigger...", and the Mode group keeps
its size."""

from desktop_session import DesktopError, poll
from program_steps import MainDialog, log

FOLDER = "Folder of the numbered record files"


def boxes(s, main):
    """The record row's controls that are shown, by name, and the Mode group."""
    window = main.window
    shown = {}
    for role, name in (("check_box", "Record"), ("push_button", "Trigger..."), ("push_button", "Record...")):
        shown[name] = s.extents(s.find(window, role, name))
    autos = [a for a in s.find_all(window, "check_box")
             if a.name == "Autoname" and a.description == "Record file" and s.state(a, "SHOWING")]
    if len(autos) != 1:
        raise DesktopError("no record Autoname check box")
    shown["Autoname"] = s.extents(autos[0])
    folders = [a for a in s.find_all(window, "text") if a.name == FOLDER and s.state(a, "SHOWING")]
    if folders:
        shown["folder"] = s.extents(folders[0])
    group = s.extents(s.find(window, "panel", "Mode"))
    return autos[0], shown, group


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def run(s, velmorantix):
    main = MainDialog(s, velmorantix)
    window = main.window
    online = s.find(window, "radio_button", "Online")
    if not s.state(online, "CHECKED"):
        s.toggle(online)
    record = s.find(window, "check_box", "Record")
    if not s.state(record, "CHECKED"):
        s.toggle(record)
    poll("Record on", lambda: s.state(record, "CHECKED"))

    auto, shown, group = boxes(s, main)
    first_group = group
    for step in range(3):
        on = not s.state(auto, "CHECKED")
        s.toggle(auto)
        poll("Autoname %s" % ("on" if on else "off"), lambda: s.state(auto, "CHECKED") == on)
        poll("the folder %s" % ("shown" if on else "hidden"),
             lambda: ("folder" in boxes(s, main)[1]) == on, timeout=15)
        auto, shown, group = boxes(s, main)
        log("Autoname %s: %s, Mode group %s" % (on, shown, group))
        s.screenshot("autoname-%s" % ("on" if on else "off"), region=s.extents(window))
        names = sorted(shown)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                if overlap(shown[a], shown[b]):
                    raise DesktopError("%s covers %s with Autoname %s: %s %s" % (a, b, on, shown[a], shown[b]))
        if group[2:] != first_group[2:]:
            raise DesktopError("the Mode group changed its size with Autoname %s: %s, was %s" % (on, group, first_group))
    main.exit()
