# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The player's input: real X events through xdotool, keys typed as GNOME's
compositor's own through its remote desktop service, and the actions an
assistive technology takes through the accessibility bus."""
import subprocess
import time

from gi.repository import Gio, GLib

from .processes import wait_for
from .session import session_bus


def xdotool(*args, **options):
    return subprocess.run(["xdotool", *args], check=True, **options)


def find_window(pid, env=None):
    """The X window of the game run by process `pid`, once it is shown. With
    accessibility on, Qt makes a second, unmapped window of the same title."""
    return subprocess.run(
        ["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", str(pid),
         "--name", "^Tavrenel$"],
        env=env, check=True, capture_output=True, text=True, timeout=20).stdout.split()[0]


def aim(window, place):
    """xdotool arguments that put the pointer on the middle of `place` (x,
    y, width, height) in the X window."""
    x, y, width, height = place
    return ["mousemove", "--window", window, str(x + width // 2), str(y + height // 2)]


def clicks(times, delay_ms):
    """xdotool arguments for a series of clicks where the pointer stands. A
    plain `click` sleeps 100 ms after it, longer than a whole wait of the
    game on a fast machine: every click has its delay."""
    return ["click", "--repeat", str(times), "--delay", str(delay_ms), "1"]


def press(control):
    """The button's Press action, on a Locator. On Qt 6.4 it is an animated
    click: the action answers at once, the click comes about 100 ms later,
    and a further press on the button before then postpones it."""
    control.accessible.queryAction().doAction(0)


def press_until_clicked(control, process):
    """A Press whose click has reached the program when this returns, or has
    ended it: the program `process`, gone, answers no more."""
    press(control)

    def clicked():
        try:
            return not control.has("pressed")
        except GLib.Error:
            # Its exit closes its connection a moment before it is seen to end.
            return wait_for(lambda: process.poll() is not None, timeout=5,
                            what=f"the program to end after {control}")
    wait_for(clicked, what=f"the click on {control}", working=process.pid)


class RemoteDesktopKeyboard:
    """The keyboard of GNOME's compositor, through its remote desktop service:
    the one way here for another program to type into a Wayland window."""

    # Linux's key codes.
    KEYS = {"Tab": 15, "space": 57, "Shift": 42}
    SERVICE = "org.gnome.Mutter.RemoteDesktop"

    def __init__(self, compositor):
        bus = session_bus()
        service = wait_for(lambda: self._proxy(bus, "/org/gnome/Mutter/RemoteDesktop", ""),
                           what="the remote desktop service", working=compositor.pid)
        path = service.call_sync("CreateSession", None, 0, -1, None).unpack()[0]
        self.session = self._proxy(bus, path, ".Session")
        self.session.call_sync("Start", None, 0, -1, None)
        # The session's first key goes nowhere, however long after a window
        # has the focus: a Shift, which no window takes for anything.
        self.type("Shift")

    def _proxy(self, bus, path, interface):
        proxy = Gio.DBusProxy.new_sync(bus, 0, None, self.SERVICE, path,
                                       self.SERVICE + interface, None)
        return proxy if proxy.get_name_owner() else None

    def type(self, key, times=1, delay_ms=0):
        """Presses and releases a key, `times` times, `delay_ms` apart; the
        compositor has taken them all when this returns. Keys with no time
        between them are sent without waiting for each answer: the bus keeps
        their order, and the last one's answer comes after all of theirs."""
        events = [(time_, pressed) for time_ in range(times) for pressed in (True, False)]
        for number, (time_, pressed) in enumerate(events):
            if time_ and pressed:
                time.sleep(delay_ms / 1000)
            arguments = ("NotifyKeyboardKeycode", GLib.Variant("(ub)", (self.KEYS[key], pressed)),
                         0, -1, None)
            if delay_ms or number == len(events) - 1:
                self.session.call_sync(*arguments)
            else:
                self.session.call(*arguments, None, None)

    def tab_to(self, game, control):
        """Tabs until `control` of the game has the focus, each Tab waited
        for: on a busy machine one may come late, and a second meanwhile
        would take the focus past the control once both had come."""
        game.window.wait_until(active=True)
        for _ in range(len(game.controls)):
            if game.focused(control):
                return
            before = game.focus_owner()
            self.type("Tab")
            wait_for(lambda: game.focus_owner() != before, what="the focus to move on Tab",
                     working=game.working)
        raise AssertionError(f"Tab never brought the focus to {control}")

    def close(self):
        self.session.call_sync("Stop", None, 0, -1, None)
