"""Ending the window program by a signal: SIGTERM during a capture that
records to a file ends the program as "Exit" does. The record file is closed
whole (its trailer and end-time words are there), the log holds the run's
end, the settings are stored; the exit code is 0. A second run, with a
question box open, ends by SIGINT the same way."""

import glob
import os
import signal
import struct

from desktop_session import DesktopError, poll
from program_steps import MainDialog, log

ELEM_META = 0xF1
META_END_TIME = (4, 5, 6, 7)
LOG_ENTRY_SIZE = 24
LOG_LOGSTART = 0x1
LOG_LOGEND = 0x80000000


def record_files(folder):
    return {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(folder, "*.qar"))}


def log_types(path):
    """The type of every entry of the log file."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    return [struct.unpack_from("<I", data, i + 8)[0] for i in range(0, len(data) - LOG_ENTRY_SIZE + 1, LOG_ENTRY_SIZE)]


def mtimes(paths):
    return {p: os.stat(p).st_mtime_ns if os.path.exists(p) else None for p in paths}


def end_by(s, main, signo):
    os.kill(s.app.pid, signo)
    poll("the program to end after %s" % signal.Signals(signo).name, s.program_exited, timeout=90)
    if s.app.returncode != 0:
        raise DesktopError("the program ended with code %s after %s" % (s.app.returncode, signal.Signals(signo).name))
    log("ended by %s with code 0" % signal.Signals(signo).name)


def new_record_file(folder, before, size):
    """The one record file written since before, once it holds more than size bytes."""
    new = [p for p, t in record_files(folder).items() if before.get(p) != t]
    return new[0] if len(new) == 1 and os.path.getsize(new[0]) > size else None


def recording_capture(s, velmorantix, ignored_signals=()):
    main = MainDialog(s, velmorantix, ignored_signals=ignored_signals)
    online = s.find(main.window, "radio_button", "Online")
    if not s.state(online, "CHECKED"):
        s.click(online)
        poll("online mode", lambda: s.state(online, "CHECKED"))
    record = s.find(main.window, "check_box", "Record")
    if not s.state(record, "CHECKED"):
        s.click(record)
        poll("Record checked", lambda: s.state(record, "CHECKED"))
    return main


def run(s, velmorantix):
    main = recording_capture(s, velmorantix)
    saved = [os.path.join(main.data, name) for name in ("default.qai", "velmorantix.def")]
    log_file = os.path.join(main.data, "log.qal")
    files_before = record_files(main.data)
    main.connect()
    recorded = poll("the record file to grow", lambda: new_record_file(main.data, files_before, 64 * 1024),
                    timeout=60, interval=0.5)
    settings_before = mtimes(saved)
    end_by(s, main, signal.SIGTERM)

    data = open(recorded, "rb").read()
    tail = [struct.unpack_from("<BBH", data, len(data) - 16 + 4 * i) for i in range(4)]
    if [(code, sub) for code, sub, _ in tail] != [(ELEM_META, sub) for sub in META_END_TIME]:
        raise DesktopError("the record file %s has no end-time words at its end: %r" % (recorded, tail))
    log("record file %s closed whole (%d bytes)" % (os.path.basename(recorded), len(data)))
    types = log_types(log_file)
    if LOG_LOGSTART not in types or types[-1] != LOG_LOGEND:
        raise DesktopError("the log does not end with the run's end: types %s" % [hex(t) for t in types[-5:]])
    log("the log holds the run's end (%d entries)" % len(types))
    for p, before in settings_before.items():
        if not os.path.exists(p) or os.stat(p).st_mtime_ns == before:
            raise DesktopError("the end by a signal did not store %s" % os.path.basename(p))
    log("settings stored")

    # Again, with a question open (the fingerprint window's): SIGINT closes
    # it unanswered and ends the run and the program.
    main = recording_capture(s, velmorantix)
    main.connect()
    s.click(s.find(main.window, "check_box", "Fingerprint"))
    s.find(main.app, "label", match=lambda n: n.startswith("Can not start Fingerprint"), timeout=30)
    count = len(log_types(log_file))
    end_by(s, main, signal.SIGINT)
    types = log_types(log_file)
    if len(types) <= count or types[-1] != LOG_LOGEND:
        raise DesktopError("the second run's end is not in the log")
    log("ended by SIGINT with a question open; the run's end logged")
