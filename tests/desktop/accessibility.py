# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility tree, read the way a screen reader reads it: a program's
window and its controls found by role, and by name where one is given, on the
session's accessibility bus, with locators that wait for what they look for."""
import subprocess

# pyatspi asks for Atspi 2.0 as it is imported.
import pyatspi
from gi.repository import Atspi, GLib

from . import first_process
from .processes import wait_for
from .session import bus_call

# The states a locator waits for, by the names it takes them by.
STATES = {"enabled": pyatspi.STATE_SENSITIVE, "focused": pyatspi.STATE_FOCUSED,
          "pressed": pyatspi.STATE_PRESSED, "active": pyatspi.STATE_ACTIVE}


class AccessibilityBus:
    """The session's accessibility bus, started unless one runs. This process
    reads the windows through the first it meets for as long as it runs:
    start it before any display, as one started under a display ends with it.
    The launcher runs under a first process of its own, with the registry
    that its bus starts."""

    # What libdbus takes for no time limit at all.
    NO_TIME_LIMIT = 0x7fffffff

    def __enter__(self):
        # Once a program has run for 15 s, libatspi gives up on its answer
        # after 800 ms and returns an empty text or state as if it had been
        # answered. A game deep in its waits on a busy machine can take
        # longer: wait for the answer, and leave slowness to the tests' own
        # allowances.
        Atspi.set_timeout(self.NO_TIME_LIMIT, self.NO_TIME_LIMIT)
        running = bus_call("NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)))[0]
        self.launcher = None if running else first_process.start(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        if self.launcher:
            self.launcher.terminate()
            self.launcher.wait()


def application(pid):
    """The accessible application of process `pid`, once it shows a window."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid and app.childCount:
            return app
    return None


class Locator:
    """A control of a window, as a screen reader finds it: the `nth` (from 0)
    of its parent's children with that role, and that name where one is given.
    It is looked for when first asked about, and waited for meanwhile, within
    an allowance that grows with the work of the processes `working` (the
    program, and the servers it waits on); the tree of the game's window
    never changes once shown."""

    def __init__(self, parent, role, name=None, nth=0, working=(), what=None):
        self.parent, self.role, self.name, self.nth = parent, role, name, nth
        self.working = working
        self.what = what or (name or f"{role.value_nick} {nth}")
        self._found = None

    def __repr__(self):
        return self.what

    def _find(self):
        parent = self.parent() if callable(self.parent) else self.parent.accessible
        if parent is None:
            return None
        matching = [child for child in parent if child.getRole() == self.role
                    and (self.name is None or child.name == self.name)]
        return matching[self.nth] if len(matching) > self.nth else None

    @property
    def accessible(self):
        if self._found is None:
            self._found = wait_for(self._find, timeout=20, what=f"{self} on the accessibility bus",
                                   working=self.working)
        return self._found

    def child(self, role, name=None, nth=0, what=None):
        """A locator of one of this control's children."""
        return Locator(self, role, name, nth, self.working, what)

    # What the control shows.
    @property
    def text(self):
        """Its accessible name: a label's or a button's text, the empty text
        and one blank as they are."""
        return self.accessible.name

    @property
    def description(self):
        return self.accessible.description

    def extents(self):
        """Its place (x, y, width, height) in its window, in logical pixels."""
        box = self.accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return (box.x, box.y, box.width, box.height)

    def has(self, state):
        """Whether it is in a state of STATES."""
        return self.accessible.getState().contains(STATES[state])

    def wait_until(self, timeout=10.0, **wanted):
        """Waits until it shows all of `wanted`: text="...", or a state of
        STATES by its name, enabled=True...; within an allowance that grows
        with the program's work."""
        def shown():
            return all((self.text if what == "text" else self.has(what)) == value
                       for what, value in wanted.items())
        described = ", ".join(f"{what} {value!r}" for what, value in wanted.items())
        wait_for(shown, timeout, f"{self} to show {described}", working=self.working)
