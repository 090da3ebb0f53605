"""A signal ignored when the window program starts (nohup's SIGHUP) stays
ignored: sent during a capture that records to a file, it leaves the run
going; SIGTERM then ends the program as "Exit" does, the record file closed
whole."""

import os
import signal

from desktop_session import DesktopError, poll
from program_steps import DISCONNECT_TIP, check_record_file_whole, load_scenario, log


end_by_signal = load_scenario("end_by_signal")


def run(s, velmorantix):
    main = end_by_signal.recording_capture(s, velmorantix, ignored_signals=(signal.SIGHUP,))
    before = end_by_signal.record_files(main.data)
    main.connect()
    recorded = poll("the record file to grow", lambda: end_by_signal.new_record_file(main.data, before, 64 * 1024),
                    timeout=60, interval=0.5)
    os.kill(s.app.pid, signal.SIGHUP)
    size = os.path.getsize(recorded)

    # The run goes on: the file grows on by more than a block, the program
    # still runs and still shows the run.
    def going_on():
        if s.program_exited():
            return "ended"
        return os.path.getsize(recorded) > size + 1024 * 1024 and "going"
    if poll("the capture to go on after SIGHUP", going_on, timeout=60, interval=0.5) == "ended":
        raise DesktopError("the program ended with code %s after SIGHUP, which was ignored at its start"
                           % s.app.returncode)
    s.find(s.find(main.window, "status_bar"), "push_button", DISCONNECT_TIP, timeout=30)
    log("SIGHUP ignored: the capture goes on (%d bytes recorded)" % os.path.getsize(recorded))

    end_by_signal.end_by(s, main, signal.SIGTERM)
    check_record_file_whole(s, velmorantix, recorded)
