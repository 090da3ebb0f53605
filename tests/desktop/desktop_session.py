"""A private desktop for one test: an X server (Xvfb) of its own, a session
bus, the accessibility bus, private home and XDG folders, and the program
under test started in it. Everything started here is ended by its process id.

Widgets are found on the accessibility bus by role and name; keys go through
xdotool, each once its window holds the keyboard focus; screenshots are taken
with ImageMagick's `import` into the test's own folder (inside the build
folder). Every wait is a bounded poll; a step that times out saves a
screenshot and the accessibility tree of what was there (NN-timeout-*.png and
NN-timeout-*.a11y.txt beside the logs).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class DesktopError(AssertionError):
    pass


# The sessions open now: a step that times out has each save what it shows.
_open_sessions = []
# Polls running now: one inside another's predicate (a short look that may
# well time out) leaves the saving to the outer one.
_polls_running = 0


def poll(what, predicate, timeout=30.0, interval=0.2, diagnose=True):
    """Calls predicate until it returns something true; fails after timeout
    seconds, having saved a screenshot and the accessibility tree (unless
    diagnose is false: a timeout the caller expects and answers)."""
    global _polls_running
    deadline = time.monotonic() + timeout
    last_error = None
    outermost = _polls_running == 0
    _polls_running += 1
    try:
        while time.monotonic() < deadline:
            try:
                value = predicate()
                if value:
                    return value
            except Exception as error:  # the widget tree changes under us
                last_error = error
            time.sleep(interval)
    finally:
        _polls_running -= 1
    message = "timed out waiting for %s%s" % (what, " (%s)" % last_error if last_error else "")
    if diagnose and outermost:
        saved = [path for s in list(_open_sessions) for path in s.save_what_is_seen("timeout " + what)]
        if saved:
            message += "; saved " + ", ".join(os.path.basename(p) for p in saved)
    raise DesktopError(message)


def _slug(text, length=48):
    return "".join(c if c.isalnum() else "-" for c in text.lower()).strip("-")[:length].strip("-")


class DesktopSession:
    def __init__(self, work_dir, log=print, window_manager=False):
        """window_manager: run openbox in the X server, for scenarios that depend
        on frames, placement, focus or stacking."""
        self.work_dir = os.path.abspath(work_dir)
        self.window_manager = window_manager
        self.log = log
        self.processes = []  # (name, Popen) in start order
        self.env = None
        self.display = None
        self.dbus_pid = None
        self.app = None
        self.shot_count = 0
        self.runtime = None
        self.diagnoses = 0

    # -- set-up ------------------------------------------------------------
    def __enter__(self):
        if os.path.exists(self.work_dir):
            shutil.rmtree(self.work_dir)
        os.makedirs(self.work_dir)
        home = os.path.join(self.work_dir, "home")
        os.makedirs(home)
        # Socket paths are short: the runtime folder lives in /tmp.
        runtime = tempfile.mkdtemp(prefix="vx-desktop-")
        os.chmod(runtime, 0o700)
        self.runtime = runtime
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "TZ": "Europe/Zurich",
            "NO_AT_BRIDGE": "0",
        }
        for d in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[d], exist_ok=True)
        self.env = env
        _open_sessions.append(self)
        try:
            self._start_x()
            self._start_buses()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, name, args, **kwargs):
        log = open(os.path.join(self.work_dir, name + ".log"), "wb")
        process = subprocess.Popen(args, env=kwargs.pop("env", self.env), stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset", "+extension", "XTEST"],
            env=self.env, pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work_dir, "xvfb.log"), "wb"), start_new_session=True)
        self.processes.append(("xvfb", xvfb))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise DesktopError("Xvfb did not start (see %s/xvfb.log)" % self.work_dir)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self.log("display %s" % self.display)

    def _start_buses(self):
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True, text=True,
                             timeout=30, check=True).stdout
        for line in out.splitlines():
            if line.startswith("DBUS_SESSION_BUS_ADDRESS="):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1].rstrip(";").strip("'")
            elif line.startswith("DBUS_SESSION_BUS_PID="):
                self.dbus_pid = int(line.split("=", 1)[1].rstrip(";"))
        if "DBUS_SESSION_BUS_ADDRESS" not in self.env or not self.dbus_pid:
            raise DesktopError("dbus-launch gave no session bus: %r" % out)
        self._spawn("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # pyatspi reads the bus address from this process's environment.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"):
            os.environ[key] = self.env[key]
        poll("the accessibility bus", self._a11y_bus_address, timeout=30)

    def _start_window_manager(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        poll("the window manager", self._window_manager_running, timeout=30)

    def _window_manager_running(self):
        # A running window manager names itself on the root window.
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "window id" in result.stdout

    def _a11y_bus_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True, timeout=10)
        return result.returncode == 0 and "unix:" in result.stdout

    # -- the program -------------------------------------------------------
    def start_program(self, args, cwd, extra_env=None, ignored_signals=()):
        """Starts the program; with ignored_signals those signals are ignored
        when it starts (as nohup or a script's background job start it)."""
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "VELMORANTIX_EMULATOR": "usb",
        })
        env.update(extra_env or {})
        os.makedirs(cwd, exist_ok=True)
        if ignored_signals:
            # The shell ignores them and execs the program in its place, which
            # finds them ignored (the process id stays the program's).
            traps = "trap '' %s; " % " ".join(signal.Signals(n).name[3:] for n in ignored_signals)
            args = ["/bin/sh", "-c", traps + 'exec "$0" "$@"'] + list(args)
        self.app = self._spawn("program", args, env=env, cwd=cwd)
        return self.app

    def program_exited(self):
        return self.app is not None and self.app.poll() is not None

    # -- accessibility -----------------------------------------------------
    @staticmethod
    def _atspi():
        import pyatspi  # imported once the session's bus is known
        return pyatspi

    def application(self, name_part, timeout=60):
        pyatspi = self._atspi()

        def find():
            if self.program_exited():
                raise DesktopError("the program ended (code %s)" % self.app.returncode)
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and name_part.lower() in (app.name or "").lower():
                    return app
            return None

        return poll("application %r on the accessibility bus" % name_part, find, timeout)

    def find(self, root, role, name=None, timeout=30, match=None, showing=True, diagnose=True):
        """The first accessible below root with the role and name (exact, or a
        predicate given as match) that is showing."""
        pyatspi = self._atspi()
        role_values = [getattr(pyatspi, "ROLE_" + r.upper()) for r in role.split("|")]

        def wanted(acc):
            if acc.getRole() not in role_values:
                return False
            if name is not None and acc.name != name:
                return False
            if match is not None and not match(acc.name or ""):
                return False
            if showing and not acc.getState().contains(pyatspi.STATE_SHOWING):
                return False
            return True

        def search():
            return pyatspi.findDescendant(root, wanted, breadth_first=True) if not wanted(root) else root

        return poll("%s %r" % (role, name if name is not None else "(any)"), search, timeout, diagnose=diagnose)

    def find_all(self, root, role):
        pyatspi = self._atspi()
        role_value = getattr(pyatspi, "ROLE_" + role.upper())
        return pyatspi.findAllDescendants(root, lambda a: a.getRole() == role_value)

    def press(self, acc, prefer=("press", "click", "toggle", "activate")):
        """Presses a button or toggles a check box or radio button through its
        first fitting accessible action (names compared without case)."""
        action = acc.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        for wanted in prefer:
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        raise DesktopError("%r has no press or toggle action (%s)" % (acc.name, names))

    def toggle(self, acc):
        """Toggles a check box or radio button (its "Toggle" action first)."""
        self.press(acc, prefer=("toggle", "press", "click"))

    def state(self, acc, name):
        """Whether the accessible has the state STATE_<name> (CHECKED, ENABLED, ...)."""
        return acc.getState().contains(getattr(self._atspi(), "STATE_" + name))

    def click(self, acc):
        """A mouse click in the middle of a control, as a person would (also for
        one that opens a modal dialog: an accessibility action would wait for
        the dialog to end)."""
        x, y, w, h = self.extents(acc)
        self.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        self.xdotool("click", "1")

    def extents(self, acc):
        pyatspi = self._atspi()
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    # -- X -----------------------------------------------------------------
    def xdotool(self, *args):
        """Runs xdotool. A key or text sent to whatever has the focus waits
        until a window has it; "windowfocus --sync" and "windowactivate
        --sync" wait until their window has it (checked here, not trusted)."""
        args = [str(a) for a in args]
        command = args[0] if args else ""
        if command in ("key", "keydown", "keyup", "type") and "--window" not in args:
            poll("a window with the keyboard focus for %s %s" % (command, " ".join(args[1:])),
                 lambda: self.focused_window() is not None, timeout=30)
        result = self._xdotool(args)
        if command in ("windowfocus", "windowactivate") and "--sync" in args:
            self._wait_for_focus(args[-1])
        return result

    def _xdotool(self, args):
        # --sync waits for the X server and the program: generous on a loaded machine.
        try:
            return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True, text=True,
                                  timeout=120)
        except subprocess.TimeoutExpired:
            saved = self.save_what_is_seen("timeout xdotool " + " ".join(args))
            raise DesktopError("xdotool %s did not return in 120 s; saved %s" % (
                " ".join(args), ", ".join(os.path.basename(p) for p in saved)))

    def focused_window(self):
        """The window holding the keyboard focus (xdotool's decimal id), None
        when no window has it (focus None or PointerRoot)."""
        r = self._xdotool(["getwindowfocus", "-f"])
        value = r.stdout.strip()
        return value if r.returncode == 0 and value.isdigit() and int(value) > 1 else None

    def _wait_for_focus(self, window, timeout=30):
        """Until window holds the keyboard focus, asked for again while it
        does not (a window that went away may have taken it along)."""
        def focused():
            if self.focused_window() == str(window):
                return True
            self._xdotool(["windowfocus", str(window)])
            return False
        poll("the keyboard focus on window %s" % window, focused, timeout=timeout, interval=0.1)

    def window_id(self, title, timeout=30):
        def search():
            r = self._xdotool(["search", "--onlyvisible", "--name", "^%s$" % title])
            ids = r.stdout.split()
            return ids[0] if ids else None
        return poll("window %r mapped" % title, search, timeout)

    def key(self, window, *keys):
        """Sends keys to window once it holds the keyboard focus."""
        self.focus(window)
        self.xdotool("key", "--clearmodifiers", *keys)
        self._note_focus_kept(window, " ".join(keys))

    def type_text(self, window, text):
        """Types text into window's focused control once the window holds the
        keyboard focus."""
        self.focus(window)
        self.xdotool("type", "--delay", "15", text)
        self._note_focus_kept(window, repr(text))

    def _note_focus_kept(self, window, sent):
        # A window that took the focus meanwhile may have had (some of) them.
        now = self.focused_window()
        if now != str(window):
            self.log("the focus went from window %s to %s while %s was sent" % (window, now, sent))

    def focus(self, window):
        self._xdotool(["windowfocus", str(window)])
        self._wait_for_focus(window)

    def save_what_is_seen(self, what):
        """A screenshot and the accessibility tree, for a step that failed;
        their paths (none once a session has saved 25 of them)."""
        if self.display is None or self.diagnoses >= 25:
            return []
        self.diagnoses += 1
        label = _slug(what)
        saved = []
        try:
            saved.append(self.screenshot(label))
        except Exception as error:  # the X server may be what failed
            self.log("no screenshot for %s: %s" % (what, error))
        try:
            saved.append(self.save_accessibility_tree(label))
        except Exception as error:
            self.log("no accessibility tree for %s: %s" % (what, error))
        if saved:
            self.log("%s: saved %s" % (what, ", ".join(saved)))
        return saved

    def save_accessibility_tree(self, label, max_nodes=4000, max_children=80, seconds=60):
        """Writes the keyboard focus, the visible windows and the tree of every
        application on the accessibility bus (role, name, states, extents;
        the children of a node that does not show are left out) into
        NN-label.a11y.txt; bounded in nodes, children per node and time."""
        path = os.path.join(self.work_dir, "%02d-%s.a11y.txt" % (self.shot_count, label))
        pyatspi = self._atspi()
        deadline = time.monotonic() + seconds
        lines = []
        focus = self.focused_window()
        name = self._xdotool(["getwindowname", focus]).stdout.strip() if focus else ""
        lines.append("keyboard focus: %s %r" % (focus or "none", name))
        visible = self._xdotool(["search", "--onlyvisible", "--name", "."]).stdout.split()
        for wid in visible[:60]:
            lines.append("visible window %s %r" % (wid, self._xdotool(["getwindowname", wid]).stdout.strip()))
        states = ("showing", "visible", "active", "focused", "checked", "selected", "modal")
        count = [0]

        def describe(acc):
            state = acc.getState()
            marks = [n for n in states if state.contains(getattr(pyatspi, "STATE_" + n.upper()))]
            if not state.contains(pyatspi.STATE_ENABLED):
                marks.append("disabled")
            try:
                x, y, w, h = self.extents(acc)
                where = " %d,%d %dx%d" % (x, y, w, h)
            except Exception:
                where = ""
            return "%s %r [%s]%s" % (acc.getRoleName(), acc.name, " ".join(marks), where), \
                state.contains(pyatspi.STATE_SHOWING)

        def walk(acc, depth):
            if acc is None or count[0] >= max_nodes or time.monotonic() > deadline:
                return
            count[0] += 1
            try:
                text, showing = describe(acc)
                children = acc.childCount
            except Exception as error:
                lines.append("  " * depth + "(unreadable: %s)" % error)
                return
            lines.append("  " * depth + text)
            if not showing and depth > 1:
                return
            for i in range(min(children, max_children)):
                try:
                    walk(acc.getChildAtIndex(i), depth + 1)
                except Exception as error:
                    lines.append("  " * (depth + 1) + "(unreadable: %s)" % error)
            if children > max_children:
                lines.append("  " * (depth + 1) + "... %d more" % (children - max_children))

        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            walk(desktop.getChildAtIndex(i), 0)
        if count[0] >= max_nodes or time.monotonic() > deadline:
            lines.append("(cut off after %d nodes)" % count[0])
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def screenshot(self, label, region=None):
        """A PNG of the whole screen, or of region (x, y, w, h); returns its path."""
        self.shot_count += 1
        path = os.path.join(self.work_dir, "%02d-%s.png" % (self.shot_count, label))
        args = ["import", "-display", self.display, "-window", "root"]
        if region:
            x, y, w, h = region
            args += ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
        subprocess.run(args + [path], env=self.env, check=True, timeout=120, capture_output=True)
        return path

    def region_stddev(self, path):
        """Standard deviation of the picture's grey levels (0 for a blank one)."""
        out = subprocess.run(["convert", path, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"],
                             capture_output=True, text=True, timeout=120, check=True).stdout
        return float(out.strip() or 0)

    def differs(self, a, b):
        """Number of pixels that differ between two pictures of one size."""
        r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True, timeout=120)
        text = (r.stderr or r.stdout).strip().split()[0]
        return int(float(text))

    def colours(self, path):
        """The distinct colours of a picture."""
        out = subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True,
                             timeout=120, check=True).stdout
        return int(out.strip() or 0)

    # -- the end -----------------------------------------------------------
    def close(self):
        if self in _open_sessions:
            _open_sessions.remove(self)
        for name, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait(timeout=10)
        self.processes = []
        if self.dbus_pid:
            try:
                os.kill(self.dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.dbus_pid = None
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None
