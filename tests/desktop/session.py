# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A session of the run's own, as a desktop gives a user's programs one: a
runtime folder and a session bus, with the environment that names them, and
none of the desktop's, or of another test's, that this process was started
in. What the session starts ends with it, and is waited for."""
import contextlib
import os
import shutil
import signal
import subprocess
import tempfile

from gi.repository import Gio, GLib

from . import first_process
from .processes import descendants

# What names another session's buses, displays and desktop: its programs
# would meet the user's desktop, or another test's.
ANOTHER_SESSIONS = ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SESSION_BUS_PID", "AT_SPI_BUS_ADDRESS",
                    "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                    "XDG_SESSION_TYPE", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                    "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID")


def session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION)


def bus_call(method, arguments=None):
    """A call of the session bus's own interface; gives the answer's values."""
    return session_bus().call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        arguments, None, 0, -1, None).unpack()


def mount_points():
    """Where something is mounted, as this process sees it."""
    with open("/proc/self/mounts") as mounts:
        return [line.split()[1] for line in mounts]


def unmount_beneath(folder):
    """Unmounts the FUSE file systems beneath `folder`, lazily: the helper
    that mounted one may have been ended before it unmounted, or be
    unmounting it meanwhile, so that only a look afterwards tells."""
    def beneath():
        return {place for place in mount_points()
                if place == folder or place.startswith(folder + os.sep)}
    for place in beneath():
        subprocess.run(["fusermount3", "-u", "-z", "-q", place])
    left = beneath()
    assert not left, f"still mounted: {', '.join(sorted(left))}"


def end_beneath_this_process():
    """Ends every process beneath this one and reaps them: this process is the
    first of its session, and what its children left came to it."""
    while left := descendants(os.getpid()):
        for pid in reversed(left):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        for pid in left:
            with contextlib.suppress(ChildProcessError):
                os.waitpid(pid, 0)


class Session:
    """The run's session. Its runtime folder is its own, for it and what its
    bus starts: at-spi-bus-launcher puts the accessibility bus in the runtime
    folder, or in ~/.cache where there is none, under one name for every
    session of the user, and two runs side by side took the bus from each
    other. The bus runs under a first process of its own (first_process),
    and this process is the first of everything else it starts: at the end,
    whatever is left beneath is ended and reaped."""

    def __enter__(self):
        self.environment = dict(os.environ)
        first_process.prctl(first_process.PR_SET_CHILD_SUBREAPER, 1)
        self.runtime_dir = tempfile.mkdtemp(prefix="tavrenel-runtime-")
        for name in ANOTHER_SESSIONS:
            os.environ.pop(name, None)
        os.environ["XDG_RUNTIME_DIR"] = self.runtime_dir
        reader, writer = os.pipe()
        try:
            self.bus = first_process.start(
                ["dbus-daemon", "--session", "--nofork", f"--print-address={writer}"],
                pass_fds=(writer,))
        finally:
            os.close(writer)
        with os.fdopen(reader) as address:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = address.readline().strip()
        if not os.environ["DBUS_SESSION_BUS_ADDRESS"]:
            self.__exit__()
            raise RuntimeError("the session bus did not start")
        # GLib would end this process as the bus goes, at the session's end.
        session_bus().set_exit_on_close(False)
        return self

    def __exit__(self, *exc):
        os.environ.clear()
        os.environ.update(self.environment)
        try:
            self.bus.terminate()
            self.bus.wait()
            end_beneath_this_process()
            unmount_beneath(self.runtime_dir)
        finally:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            first_process.prctl(first_process.PR_SET_CHILD_SUBREAPER, 0)

    @staticmethod
    def tell_the_bus(**environment):
        """What the bus starts from now on runs with these variables too."""
        bus_call("UpdateActivationEnvironment", GLib.Variant("(a{ss})", (environment,)))
