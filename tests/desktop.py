"""The game in a real X window: Xvfb for the display, xdotool for the
player's mouse and keyboard, and the accessibility bus to read the window back
the way a screen reader does.

Run inside `dbus-run-session`, so that each run has an accessibility bus of its own.
"""
import os
import subprocess
import time

CONTROLS = ("Label1", "time", "lblStatus", "cmdGo", "cmdClear", "cmdExit")
MESSAGE = "You didn't click fast enough!"


def wait_for(condition, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def clicks(times, delay_ms):
    """xdotool arguments for a series of clicks where the pointer stands."""
    return ["click", "--repeat", str(times), "--delay", str(delay_ms), "1"]


class Desktop:
    """An X display with an accessibility bus, for the length of a test module."""

    def __enter__(self):
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(writer,), stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as display:
            os.environ["DISPLAY"] = ":" + display.readline().strip()
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        for process in (self.bus, self.xvfb):
            process.terminate()
            process.wait()


class Game:
    """One run of the program, with its window and its accessible controls."""

    def __init__(self, program, **environment):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **environment)
        self.process = subprocess.Popen([program], env=env, stderr=subprocess.DEVNULL)
        self.window = subprocess.run(
            ["xdotool", "search", "--sync", "--all", "--pid", str(self.process.pid), "--name", "^Tavrenel$"],
            check=True, capture_output=True, text=True, timeout=20).stdout.split()[0]
        self.frame = wait_for(self._frame, what="the window on the accessibility bus")
        self.controls = dict(zip(CONTROLS, self.frame))

    def _frame(self):
        import pyatspi
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid and app.childCount:
                return app[0]
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # What the window shows.
    def text(self, control):
        return self.controls[control].name

    def place(self, control):
        import pyatspi
        box = self.controls[control].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return (box.x, box.y, box.width, box.height)

    def has_state(self, control, state):
        return self.controls[control].getState().contains(state)

    def enabled(self, control):
        import pyatspi
        return self.has_state(control, pyatspi.STATE_SENSITIVE)

    def focused(self, control):
        import pyatspi
        return self.has_state(control, pyatspi.STATE_FOCUSED)

    def busy(self, seconds=0.5):
        """Whether the program keeps the processor busy, as a pending wait does."""
        def cpu_seconds():
            with open(f"/proc/{self.process.pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        before = cpu_seconds()
        time.sleep(seconds)
        return cpu_seconds() - before > seconds / 2

    def size(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", self.window],
                             check=True, capture_output=True, text=True).stdout
        return tuple(int(n) for n in out.split("Geometry:")[1].split()[0].split("x"))

    def title(self):
        return subprocess.run(["xdotool", "getwindowname", self.window],
                              check=True, capture_output=True, text=True).stdout.strip()

    def icon_sizes(self):
        """The sizes of the icon the window hands to the window manager."""
        from Xlib import X, display
        connection = display.Display()
        window = connection.create_resource_object("window", int(self.window))
        icon = window.get_full_property(connection.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        connection.close()
        data = list(icon.value) if icon else []
        sizes = []
        while data:
            width, height = data[0], data[1]
            sizes.append((width, height))
            data = data[2 + width * height:]
        return sizes

    # The player's input, as real X events.
    def xdotool(self, *args, **kwargs):
        return subprocess.run(["xdotool", *args], check=True, **kwargs)

    def aim(self, control):
        """xdotool arguments that put the pointer on the middle of a control."""
        x, y, width, height = self.place(control)
        return ["mousemove", "--window", self.window, str(x + width // 2), str(y + height // 2)]

    def click(self, control, times=1, delay_ms=0):
        self.xdotool(*self.aim(control), *clicks(times, delay_ms))

    def focus(self):
        """Gives the window the keyboard focus, as a window manager would."""
        self.xdotool("windowfocus", "--sync", self.window)
        wait_for(lambda: any(self.focused(control) for control in CONTROLS),
                 what="the window to take the focus")

    def key(self, name):
        self.xdotool("key", "--window", self.window, name)

    def close_window(self):
        """What the window system's close control does: WM_DELETE_WINDOW."""
        from Xlib import X, display, protocol
        connection = display.Display()
        window = connection.create_resource_object("window", int(self.window))
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])),
            event_mask=X.NoEventMask)
        connection.close()

    def exit_code(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
