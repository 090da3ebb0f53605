"""Connect and replay: the program finds the emulated adapter; an online run
with "Record" shows a live network in the status bar and the load bars and
writes a record file; a replay of that file, started where the slider was
dragged to, moves the slider and ends at the file's end; exit saves the
settings.

The emulated network runs twenty times faster than the clock, so a few
seconds of capture hold minutes of network and the file gets replay points
(one a minute)."""

import glob
import os
import re
import time

from desktop_session import DesktopError, poll
from program_steps import (CONNECT_TIP, MainDialog, acknowledge_missing_simulation_file,
                           check_region_shows_something, connection_pane, log)

NETWORK = """# five nodes at 2.5 MBit/s with short packets, the stream twenty times
# faster than the clock
bitrate 2
nodes 3 7 12 25 40
packets 30
length 1 16
long 0
pace 20
serial 24977001
"""

SERIAL = "24977001"

CAPTURE_SECONDS = 12  # four minutes of network: three replay points


def value(acc):
    v = acc.queryValue()
    return int(round(v.currentValue)), int(round(v.maximumValue))


def text_of(acc):
    return acc.queryText().getText(0, -1)


def seconds_of(stamp):
    """Seconds of the day of a shown time stamp ("... HH:MM:SS")."""
    m = re.search(r"(\d\d):(\d\d):(\d\d)\s*$", stamp)
    if not m:
        raise DesktopError("no time in %r" % stamp)
    h, mi, sec = (int(x) for x in m.groups())
    return h * 3600 + mi * 60 + sec


def record_files(folder):
    return {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(folder, "*.qar"))}


def click_at(s, x, y):
    s.xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    s.xdotool("click", "1")


def click(s, wid, acc):
    """A real click in the middle of the control."""
    x, y, w, h = s.extents(acc)
    s.xdotool("windowfocus", "--sync", wid)
    click_at(s, x + min(w / 2, 8), y + h / 2)


def drag(s, x0, y, x1):
    s.xdotool("mousemove", "--sync", str(int(x0)), str(int(y)))
    s.xdotool("mousedown", "1")
    steps = 8
    for i in range(1, steps + 1):
        s.xdotool("mousemove", "--sync", str(int(x0 + (x1 - x0) * i / steps)), str(int(y)))
        time.sleep(0.05)
    s.xdotool("mouseup", "1")


def check_serial(s, app, window, button, title):
    """The version box shows the emulated adapter's serial number."""
    s.press(s.find(window, "push_button", button))
    box = s.find(app, "dialog", title, timeout=120)
    serial = s.find(box, "text", "S/N")
    shown = poll("the serial number", lambda: text_of(serial), timeout=60)
    s.screenshot(title.lower().replace(" ", "-").replace("(", "").replace(")", ""))
    if shown.strip() != SERIAL:
        raise DesktopError("%s shows the serial %r, not %r" % (title, shown, SERIAL))
    s.press(s.find(box, "push_button", "OK"))
    poll("%s closed" % title, lambda: not s.state(box, "SHOWING"), timeout=120)
    log("%s shows the serial %s" % (title, shown))


def run(s, velmorantix):
    network = os.path.join(s.work_dir, "network.txt")
    with open(network, "w") as f:
        f.write(NETWORK)
    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_EMULATOR": "usb:" + network})
    app, window, wid = main.app, main.window, main.wid
    s.screenshot("start")

    # The adapter is found: "Online" can be chosen, no "Simulation mode only!".
    online = s.find(window, "radio_button", "Online")
    if not s.state(online, "ENABLED"):
        raise DesktopError("the emulated adapter was not found: Online is disabled")
    if not s.state(online, "CHECKED"):
        click(s, wid, online)
        poll("online mode", lambda: s.state(online, "CHECKED"), timeout=60)
    record = s.find(window, "check_box", "Record")
    if not s.state(record, "CHECKED"):
        click(s, wid, record)
        poll("Record checked", lambda: s.state(record, "CHECKED"), timeout=60)
    log("adapter found, online mode, recording on")
    check_serial(s, app, window, "Versioninfo...", "Versioninfo")

    # Connect: the indicators and the load bars come alive.
    bar = s.find(window, "status_bar")
    current = s.find(window, "progress_bar", "Adapter buffer load (current)")
    peak = s.find(window, "progress_bar", "Adapter buffer load (peak)")
    cx, cy, cw, ch = s.extents(current)
    px, py, pw, ph = s.extents(peak)
    bars = (min(cx, px), min(cy, py), max(cx + cw, px + pw) - min(cx, px), max(cy + ch, py + ph) - min(cy, py))
    bar_before = s.screenshot("status-bar-idle", s.extents(bar))
    bars_before = s.screenshot("load-bars-idle", bars)
    files_before = record_files(main.data)
    main.connect()
    started = time.monotonic()
    poll("the load bars to show the adapter's buffer",
         lambda: value(peak)[0] > 0 and s.differs(bars_before, s.screenshot("load-bars-live", bars)) > 0,
         timeout=120, interval=0.5)
    poll("the status bar to show the live network",
         lambda: s.differs(bar_before, s.screenshot("status-bar-live", s.extents(bar))) > 0, timeout=120, interval=0.5)
    check_region_shows_something(s, window, "connected")
    log("live: peak load %d of %d" % value(peak))
    time.sleep(max(0.0, CAPTURE_SECONDS - (time.monotonic() - started)))
    main.disconnect()

    written = [p for p, t in record_files(main.data).items() if files_before.get(p) != t]
    if len(written) != 1:
        raise DesktopError("the online run wrote %d record files: %s" % (len(written), written))
    recorded = written[0]
    log("record file %s, %d bytes" % (recorded, os.path.getsize(recorded)))

    # The replay of that file, fast.
    simul = s.find(window, "radio_button", "Simul")
    click(s, wid, simul)
    poll("simulation mode", lambda: s.state(simul, "CHECKED"), timeout=60)
    # The simulation file of the settings is not in the fresh data folder:
    # its warning is waited for and acknowledged.
    acknowledge_missing_simulation_file(s, app, main.data)
    realtime = s.find(window, "check_box", "Realtime")
    if s.state(realtime, "CHECKED"):
        click(s, wid, realtime)
        poll("Realtime off", lambda: not s.state(realtime, "CHECKED"), timeout=60)
    edit = s.find(window, "text", "Simulation file")
    ex, ey, ew, eh = s.extents(edit)
    s.xdotool("windowfocus", "--sync", wid)
    click_at(s, ex + ew / 2, ey + eh / 2)
    s.xdotool("key", "--clearmodifiers", "ctrl+a")
    s.xdotool("type", "--delay", "5", recorded)
    slider = s.find(window, "slider", "Replay position")
    poll("the slider over the file's replay points", lambda: value(slider)[1] >= 2 and s.state(slider, "ENABLED"),
         timeout=120)
    points = value(slider)[1]
    shown = s.find(window, "text", "Current Simultime")
    start_text = poll("the file's start time", lambda: text_of(shown), timeout=60)
    log("slider over %d replay points; the file starts %s" % (points, start_text))
    # The file's header carries the emulated adapter's serial number.
    check_serial(s, app, window, "Info...", "Info (Simulation file)")

    # Dragging the slider jumps the replay start to a replay point.
    sx, sy, sw, sh = s.extents(slider)
    before_drag = s.screenshot("slider-at-start", (sx, sy, sw, sh))
    drag(s, sx + 6, sy + sh / 2, sx + sw * 0.5)
    # The slider's value and the start time it shows come from the program's
    # handling of the drag, read once both are there.
    def jumped_on():
        position, text = value(slider)[0], text_of(shown)
        return position > 0 and (seconds_of(text) - seconds_of(start_text)) % 86400 >= 55 and (position, text)
    try:
        dragged, jumped = poll("the replay start to jump with the slider", jumped_on, timeout=120)
    except DesktopError:
        raise DesktopError("the replay start did not jump: slider at %d, %r after %r"
                           % (value(slider)[0], text_of(shown), start_text))
    poll("the dragged slider drawn",
         lambda: s.differs(before_drag, s.screenshot("slider-dragged", (sx, sy, sw, sh))) > 0, timeout=60,
         interval=0.5)
    log("dragged to replay point %d: the replay starts %s" % (dragged, jumped))

    # The replay moves the slider on and ends at the file's end by itself.
    # Before F2 is handled the pane still says "connect": the end is the
    # slider at the file's end with the run over, not the pane alone.
    seen = []
    s.key(wid, "F2")
    def ended():
        position, maximum = value(slider)
        seen.append(position)
        return position == maximum and connection_pane(s, bar) == CONNECT_TIP
    try:
        poll("the replay to end by itself at the file's end", ended, timeout=300, interval=0.2)
    except DesktopError:
        raise DesktopError("the replay did not end at the file's end: slider at %d of %d, seen %s"
                           % (value(slider) + (sorted(set(seen)),)))
    end_text = poll("the replay time moved on",
                    lambda: seconds_of(text_of(shown)) != seconds_of(jumped) and text_of(shown), timeout=60)
    final, maximum = value(slider)
    s.screenshot("replay-ended")
    log("slider positions seen: %s; ended at %d of %d, time %s" % (sorted(set(seen)), final, maximum, end_text))

    # Exit saves the settings.
    saved = [os.path.join(main.data, name) for name in ("default.qai", "velmorantix.def")]
    before = {p: os.stat(p).st_mtime_ns if os.path.exists(p) else None for p in saved}
    time.sleep(0.05)
    main.exit()
    for p in saved:
        if not os.path.exists(p) or os.stat(p).st_mtime_ns == before[p]:
            raise DesktopError("Exit did not save %s" % os.path.basename(p))
    log("settings saved")
