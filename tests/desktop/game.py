# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""One run of the game, its window read through the accessibility bus, and
played on X11, by the buttons' actions, or with GNOME's keyboard."""
import contextlib
import os
import subprocess

import pyatspi
from Xlib import X, display, protocol

from .accessibility import Locator, application
from .input import aim, clicks, find_window, press, press_until_clicked, xdotool
from .play import nest, past_the_first_tick
from .processes import keeps_a_processor_busy, wait_for

# Each control of the window by its name in the game, and how a screen
# reader finds it: the nth of the window's controls of its role.
CONTROLS = {
    "Label1": (pyatspi.ROLE_LABEL, 0),
    "time": (pyatspi.ROLE_LABEL, 1),
    "lblStatus": (pyatspi.ROLE_NOTIFICATION, 0),
    "cmdGo": (pyatspi.ROLE_PUSH_BUTTON, 0),
    "cmdClear": (pyatspi.ROLE_PUSH_BUTTON, 1),
    "cmdExit": (pyatspi.ROLE_PUSH_BUTTON, 2),
}
# The player's language, unless a test names another: English, whatever the
# machine's locale.
ENGLISH = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C.UTF-8"}
MESSAGE = "You didn't click fast enough!"


class Game:
    """One run of the program, with its accessible window and controls,
    played as an assistive technology plays it: by the buttons' actions.
    What it is waited for is allowed the work of the game and of `servers`,
    the processes it waits on (its display's server): where the processors
    are shared, a game held up by a server that waits for one sleeps."""

    def __init__(self, program, stderr=subprocess.DEVNULL, arguments=(), cwd=None, servers=(),
                 **environment):
        env = {**os.environ, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **ENGLISH, **environment}
        self.process = subprocess.Popen([program, *arguments], env=env, stderr=stderr, cwd=cwd)
        pid = self.process.pid
        self.working = (pid, *servers)
        self.window = Locator(lambda: application(pid), pyatspi.ROLE_FRAME,
                              working=self.working, what="the window")
        self.controls = {name: self.window.child(role, nth=nth, what=name)
                         for name, (role, nth) in CONTROLS.items()}
        # Found while the game answers: a game stopped for its input cannot.
        for control in self.controls.values():
            control.accessible

    def __getitem__(self, control):
        return self.controls[control]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def exit_code(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    # What the window shows.
    def title(self):
        return self.window.text

    def size(self):
        return self.window.extents()[2:]

    def text(self, control):
        return self.controls[control].text

    def place(self, control):
        return self.controls[control].extents()

    def enabled(self, control):
        return self.controls[control].has("enabled")

    def focused(self, control):
        return self.controls[control].has("focused")

    def controls_shown(self):
        """Each control's text, place and whether it is enabled."""
        return {control: (self.text(control), self.place(control), self.enabled(control))
                for control in self.controls}

    def focus_owner(self):
        return next((control for control in self.controls if self.focused(control)), None)

    def busy(self):
        """Whether the game keeps a processor busy, as a pending wait does."""
        return keeps_a_processor_busy(self.process.pid)

    def wait_until_idle(self):
        """Waits until the waits further out have finished, however long the
        game works at them."""
        wait_for(lambda: not self.busy(), what="the waits further out to finish",
                 working=self.working)

    def ended(self):
        """Whether the message of a game's end shows."""
        return self.text("lblStatus") == MESSAGE

    def wait_for_the_end(self, timeout=10.0):
        self["lblStatus"].wait_until(timeout, text=MESSAGE)

    # The player's input.
    def press(self, control):
        press(self.controls[control])

    def press_until_clicked(self, control):
        press_until_clicked(self.controls[control], self.process)

    def click(self, control):
        """A click that has reached the program when this returns."""
        self.press_until_clicked(control)


class KeyboardGame(Game):
    """The game on GNOME's compositor, clicked with the keyboard: Tab to the
    control, then Space."""

    def __init__(self, keyboard, program, **options):
        super().__init__(program, **options)
        self.keyboard = keyboard

    def click(self, control, times=1, delay_ms=0):
        self.keyboard.tab_to(self, control)
        self.keyboard.type("space", times, delay_ms)

    def nest(self, times):
        """Space on Go `times` times, each nesting a wait. The compositor
        ends the connection of a client that falls behind with its input by
        some hundred events."""
        self.keyboard.tab_to(self, "cmdGo")
        return nest(self, lambda count: self.keyboard.type("space", count), times, batch=50)


class XGame(Game):
    """The game on an X display, played with real X input events."""

    def __init__(self, program, **options):
        super().__init__(program, **options)
        self.x_id = find_window(self.process.pid)

    def geometry(self):
        """The window's place on the screen and its size."""
        out = xdotool("getwindowgeometry", "--shell", self.x_id, capture_output=True,
                            text=True).stdout
        values = dict(line.split("=") for line in out.split())
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def size(self):
        return self.geometry()[2:]

    def title(self):
        return xdotool("getwindowname", self.x_id, capture_output=True,
                             text=True).stdout.strip()

    @contextlib.contextmanager
    def x_window(self):
        """The game's window, over a connection of its own to the X server."""
        connection = display.Display()
        try:
            yield connection, connection.create_resource_object("window", int(self.x_id))
        finally:
            connection.close()

    def property(self, name):
        """A property the window hands to the window manager, as a list of numbers."""
        with self.x_window() as (connection, window):
            value = window.get_full_property(connection.intern_atom(name), X.AnyPropertyType)
        return list(value.value) if value else []

    def wm_class(self):
        with self.x_window() as (_, window):
            return window.get_wm_class()

    def size_range(self):
        """The least and the greatest size the window manager may give the window."""
        hints = self.property("WM_NORMAL_HINTS")
        return (hints[5], hints[6]), (hints[7], hints[8])

    def icon_sizes(self):
        """The sizes of the icon the window hands to the window manager."""
        data = self.property("_NET_WM_ICON")
        sizes = []
        while data:
            width, height = data[0], data[1]
            sizes.append((width, height))
            data = data[2 + width * height:]
        return sizes

    def aim(self, control):
        """xdotool arguments that put the pointer on the middle of a control."""
        return aim(self.x_id, self.place(control))

    def click(self, control, times=1, delay_ms=0):
        xdotool(*self.aim(control), *clicks(times, delay_ms))

    def click_past_the_first_tick(self):
        """Clicks on Go past the first tick, aimed before the game is
        stopped: a stopped game cannot say where Go is."""
        xdotool(*self.aim("cmdGo"))
        past_the_first_tick(self, lambda: xdotool(*clicks(1, 0)))

    def nest(self, times):
        """Clicks on Go `times` times, each nesting a wait: real button events,
        since keys as fast would read as the repeats of a key held down."""
        xdotool(*self.aim("cmdGo"))
        return nest(self, lambda count: xdotool(*clicks(count, 0)), times, batch=1000)

    def focus(self):
        """Gives the window the keyboard focus, as a window manager would:
        there is none."""
        xdotool("windowfocus", "--sync", self.x_id)
        wait_for(self.focus_owner, what="the window to take the focus")

    def key(self, name, times=1, delay_ms=0):
        xdotool("key", "--window", self.x_id, "--repeat", str(times),
                      "--delay", str(delay_ms), name)

    def close_window(self):
        """What the window system's close control does: WM_DELETE_WINDOW."""
        with self.x_window() as (connection, window):
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=protocols,
                data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask)
            # The server drops what it has not read yet from a connection that closes.
            connection.sync()
