"""The first start in a fresh home through the launcher: it records the
sample record file with the program without windows and starts the windows.
"Record" and Connect then record into the record file of the settings, never
onto the sample, which stays as it was."""

import glob
import os

from desktop_session import DesktopError, poll
from program_steps import MainDialog, launcher, log


def run(s, velmorantix):
    main = MainDialog(s, launcher(s, velmorantix))
    sample = os.path.join(main.data, "sample1.qar")
    if not os.path.exists(sample):
        raise DesktopError("the launcher recorded no sample")
    with open(sample, "rb") as f:
        before = f.read()
    log("sample1.qar: %d bytes" % len(before))

    s.xdotool("windowraise", main.wid)
    record = s.find(main.window, "check_box", "Record")
    if not s.state(record, "CHECKED"):
        s.click(record)
    poll("Record checked", lambda: s.state(record, "CHECKED"), timeout=10)
    recorded = s.find(main.window, "text", "Record file", showing=False).queryText().getText(0, -1)
    log("record file: %r" % recorded)
    main.connect()
    target = recorded if os.path.isabs(recorded) else os.path.join(main.data, recorded)
    poll("network in the record file", lambda: os.path.exists(target) and os.path.getsize(target) > 4096,
         timeout=60)
    s.screenshot("recording")
    main.disconnect()

    with open(sample, "rb") as f:
        if f.read() != before:
            raise DesktopError("the sample was recorded over")
    written = [p for p in glob.glob(os.path.join(main.data, "*.qar")) if os.path.basename(p) != "sample1.qar"]
    if not written or not any(os.path.getsize(p) > 0 for p in written):
        raise DesktopError("no record file besides the sample: %r" % written)
    log("recorded into %s; sample1.qar unchanged" % [os.path.basename(p) for p in written])
    main.exit()
