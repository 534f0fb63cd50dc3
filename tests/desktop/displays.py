# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The displays the game runs on, each behind one interface: Xvfb for X11;
Weston, GNOME's compositor (mutter) and KDE's (KWin), headless, for Wayland.
A display lasts for its `with` block, the environment naming it meanwhile,
and every display starts the session's settings portal before anything is
measured (portals.SettingsPortal)."""
import os
import shutil
import subprocess
import tempfile

from Xlib import X, Xatom, display

from .capture import weston_screen_picture, x_window_picture
from .game import Game, KeyboardGame, XGame
from .input import RemoteDesktopKeyboard
from .portals import SettingsPortal
from .processes import wait_for


def start_xvfb():
    """Xvfb on a free display; returns the process and the display's name.
    Without -noreset it resets whenever its last client leaves, and refuses
    whoever connects meanwhile."""
    reader, writer = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(writer,), stderr=subprocess.DEVNULL)
    os.close(writer)
    with os.fdopen(reader) as name:
        return xvfb, ":" + name.readline().strip()


class Display:
    """A display server, the environment naming it, and the settings portal."""

    # "x11" or "wayland": what Qt's platform plugin is there.
    PLATFORM = None

    def __enter__(self):
        self.environment = dict(os.environ)
        self.server = None
        try:
            self.start()
            self.portal = SettingsPortal().__enter__()
        except BaseException:
            self._stop()
            raise
        return self

    def start(self):
        """Starts the server as self.server, and names it in the environment."""
        raise NotImplementedError

    def game(self, program, **options):
        """The game on this display, played as a player plays it here."""
        return Game(program, servers=(self.server.pid,), **options)

    def screenshot(self, game):
        """What the game's window shows, in the display's pixels."""
        raise NotImplementedError(f"no screenshots on {type(self).__name__}")

    def crash(self):
        """The display's server goes away at once."""
        self.server.kill()
        self.server.wait()

    def __exit__(self, *exc):
        # The server ends whatever fails before: left running, it would hold
        # the test's output open, and the test with it.
        try:
            self.portal.__exit__(*exc)
        finally:
            self._stop()

    def _stop(self):
        if self.server:
            self.server.terminate()
            self.server.wait()
        os.environ.clear()
        os.environ.update(self.environment)


class Xvfb(Display):
    """An X display with no window manager: a window has the keyboard focus
    only once given it, and closing it is a client message."""

    PLATFORM = "x11"

    def start(self):
        os.environ.pop("WAYLAND_DISPLAY", None)
        self.server, os.environ["DISPLAY"] = start_xvfb()

    def game(self, program, **options):
        return XGame(program, servers=(self.server.pid,), **options)

    def screenshot(self, game):
        return x_window_picture(game.x_id)

    def set_text_size(self, scale):
        """The text size as GNOME's settings daemon hands it to X11 programs,
        which read it when they start: Xft.dpi among the X resources."""
        connection = display.Display()
        try:
            connection.screen().root.change_property(
                connection.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                f"Xft.dpi:\t{round(96 * scale)}\n".encode(), X.PropModeReplace)
            connection.sync()
        finally:
            connection.close()


class Wayland(Display):
    """A headless Wayland compositor, and no X display at all, with a
    runtime folder of its own, where its socket is."""

    PLATFORM = "wayland"
    SOCKET = "tavrenel-test"

    def compositor(self):
        """The compositor's command."""
        raise NotImplementedError

    def compositor_environment(self):
        """What the compositor alone runs with, beside the session's."""
        return {}

    def start(self):
        os.environ.pop("DISPLAY", None)
        self.runtime_dir = tempfile.mkdtemp(prefix="tavrenel-wayland-")
        os.environ.update(XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.SOCKET)
        self.server = subprocess.Popen(self.compositor(), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL,
                                       env={**os.environ, **self.compositor_environment()})
        wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir, self.SOCKET)),
                 what="the compositor's socket", working=self.server.pid)

    def _stop(self):
        try:
            super()._stop()
        finally:
            if hasattr(self, "runtime_dir"):
                shutil.rmtree(self.runtime_dir)


class Weston(Wayland):
    """Weston, which draws nothing."""

    def compositor(self):
        return ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET,
                "--width=1280", "--height=1024", "--idle-time=0", *self.options()]

    def options(self):
        return ["--no-config"]


class DrawnWeston(Weston):
    """Weston drawing what it shows, on a background of one colour and with
    no panel, and taking screenshots; the games there draw no title bar of
    their own, so that a window is the one thing on the screen that differs
    from the background."""

    BACKGROUND = (255, 0, 255)

    def options(self):
        config = os.path.join(self.runtime_dir, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n"
                      % self.BACKGROUND)
        os.environ["QT_WAYLAND_DISABLE_WINDOWDECORATION"] = "1"
        return ["--use-pixman", "--debug", "--config=" + config]

    def screenshot(self, game):
        """The part of the screen that differs from the background, with the
        game's window alone on it."""
        screen = weston_screen_picture()
        return screen.crop(*screen.bounds_apart_from(self.BACKGROUND))


class Mutter(Wayland):
    """GNOME's compositor, with a keyboard: its remote desktop service types
    keys as the compositor's own input. It draws no decorations for its
    clients: Qt draws its own."""

    def compositor(self):
        return ["mutter", "--wayland", "--headless", "--no-x11", "--virtual-monitor", "400x300",
                "--wayland-display=" + self.SOCKET]

    def start(self):
        super().start()
        self.keyboard = RemoteDesktopKeyboard(self.server)

    def game(self, program, **options):
        return KeyboardGame(self.keyboard, program, servers=(self.server.pid,), **options)

    def _stop(self):
        if hasattr(self, "keyboard") and self.server.poll() is None:
            self.keyboard.close()
        super()._stop()


class KWin(Wayland):
    """KDE's compositor, which decorates its clients itself, with Breeze as
    on every Plasma desktop. KWin 6 alone has no decoration: it leaves the
    title bar to the program, and Qt 6.8 then draws its own within the
    window's fixed size, over the bottom of the controls. The installed
    program carries a file capability that these machines refuse to run, and
    KWin loads its platform plugin only into a program named kwin_wayland:
    a copy of it, under that name, in a folder of its own."""

    def compositor(self):
        self.folder = os.path.join(self.runtime_dir, "kwin")
        os.mkdir(self.folder)
        program = shutil.copy(shutil.which("kwin_wayland"), self.folder)
        return [program, "--virtual", "--socket", self.SOCKET, "--width", "1280",
                "--height", "1024"]

    def compositor_environment(self):
        # Settings and caches of its own, and none of its own accessibility.
        return {"XDG_CONFIG_HOME": self.folder, "XDG_CACHE_HOME": self.folder,
                "NO_AT_BRIDGE": "1", "QT_ACCESSIBILITY": "0"}
