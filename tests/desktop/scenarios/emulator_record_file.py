"""The adapter emulator playing a record file (VELMORANTIX_EMULATOR=pci:FILE.qar):
the window program connects to it as to a network at the bit rate the file's
header names, without a bit-rate error, and shows the live network."""

import os

from desktop_session import DesktopError, poll
from program_steps import MainDialog, log, record_with_headless


def run(s, velmorantix):
    capture = record_with_headless(s, velmorantix, os.path.join(s.work_dir, "captures"), "capture.qar")
    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_EMULATOR": "pci:" + capture})
    window = main.window
    online = s.find(window, "radio_button", "Online")
    if not s.state(online, "ENABLED"):
        raise DesktopError("the emulated adapter was not found: Online is disabled")
    if not s.state(online, "CHECKED"):
        s.toggle(online)
        poll("online mode", lambda: s.state(online, "CHECKED"))

    bar = s.find(window, "status_bar")
    before = s.screenshot("status-bar-idle", s.extents(bar))
    try:
        main.connect()
    except DesktopError:
        s.screenshot("not-connected")
        raise
    poll("the status bar to show the played network",
         lambda: s.differs(before, s.screenshot("status-bar-live", s.extents(bar))) > 0, timeout=30, interval=0.5)
    for box in ("Error", "Warning"):
        try:
            s.find(main.app, "dialog|alert", box, timeout=1)
        except DesktopError:
            continue
        s.screenshot("unexpected-box")
        raise DesktopError("a %s box came up during the capture" % box)
    log("capturing from the played record file")
    main.disconnect()
    main.exit()
