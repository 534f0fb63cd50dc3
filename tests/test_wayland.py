"""The built program on Wayland with no X display at all: a headless Weston,
input through the accessibility bus's actions and output read back from it;
and a headless GNOME, whose keyboard types as fast as a player keeps a game
going. Usage: dbus-run-session -- python3 test_wayland.py path/to/tavrenel"""
import re
import sys
import tempfile
import time
import unittest

import pyatspi

from desktop.accessibility import AccessibilityBus
from desktop.displays import Mutter, Weston
from desktop.game import MESSAGE, Game
from desktop.play import Pace, past_the_first_tick
from desktop.processes import main_thread_kept_waiting, wait_for
from desktop.screen_reader import Heard
from desktop.session import Session
from expected import AT_START

PROGRAM = None
# A GL driver, as opposed to the dispatch libraries (libEGL.so.1, libOpenGL.so.0,
# libGLdispatch.so.0), which Qt links on every platform and which load nothing
# by themselves: Mesa's and the vendors' EGL and GLX, DRI and Gallium drivers,
# LLVM for the software ones, NVIDIA's.
GL_DRIVER = re.compile(r"/lib(?:EGL|GLX)_\w+\.so|_dri\.so|/libgallium|/libLLVM|/libnvidia")


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[5] for line in maps if len(line.split()) > 5}


def qt_version(files):
    """The version of the Qt Wayland client library among a process's files."""
    for path in files:
        found = re.search(r"libQt6WaylandClient\.so\.(\d+)\.(\d+)", path)
        if found:
            return tuple(int(part) for part in found.groups())
    return None


def setUpModule():
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())


class OnWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(Weston())

    def start(self, **options):
        self.game = Game(PROGRAM, **options)
        self.addCleanup(self.game.stop)

    def test_the_window_natively_on_wayland(self):
        protocol = tempfile.TemporaryFile(mode="w+")
        self.start(stderr=protocol, WAYLAND_DEBUG="client")
        self.assertEqual(self.game.title(), "Tavrenel")
        self.assertEqual(self.game.size(), (322, 213))
        self.assertEqual(self.game.controls_shown(), AT_START)
        libraries = "\n".join(mapped_files(self.game.process.pid))
        self.assertIn("libqwayland", libraries)
        self.assertNotIn("libqxcb", libraries)
        # A fixed size: the compositor offers neither to resize nor to maximise it.
        self.game.stop()
        protocol.seek(0)
        requests = protocol.read()
        self.assertIn("set_min_size(322, 213)", requests)
        self.assertIn("set_max_size(322, 213)", requests)

    def test_no_gl_driver_is_loaded(self):
        """The window is drawn into shared memory by Qt's raster engine: a GL
        driver would only cost tens of MiB, loaded at start-up."""
        self.start()
        files = mapped_files(self.game.process.pid)
        if qt_version(files) < (6, 5):
            self.skipTest("Qt before 6.5 loads an EGL driver for any window whose title bar "
                          "it draws itself, as on Weston and GNOME")
        self.assertEqual(sorted(path for path in files if GL_DRIVER.search(path)), [])

    def test_one_press_on_go_ends_in_the_message(self):
        self.start()
        self.game.press_until_clicked("cmdGo")
        self.game.wait_for_the_end()
        self.assertFalse(self.game.enabled("cmdGo"))
        self.assertTrue(self.game.enabled("cmdClear"))

    def test_clear_score_after_a_game(self):
        self.start()
        self.game.press_until_clicked("cmdGo")
        self.game.wait_for_the_end()
        self.game.press_until_clicked("cmdClear")
        wait_for(lambda: self.game.enabled("cmdGo"), what="Go to be enabled")
        self.assertEqual((self.game.text("time"), self.game.text("lblStatus")), ("", ""))



class KeyboardOnGnome(unittest.TestCase):
    """Games kept going with Space on Go, pressed faster than a wait runs out:
    the Press action clicks only 100 ms after it, longer than a whole wait
    lasts on a fast machine."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.enterClassContext(Mutter())
        cls.pace = Pace(lambda: Game(PROGRAM))

    def setUp(self):
        self.game = Game(PROGRAM)
        self.addCleanup(self.game.stop)
        self.desktop.keyboard.tab_to(self.game, "cmdGo")

    def keep_going(self, seconds):
        """Space on Go for `seconds`; returns when the last press is typed."""
        self.desktop.keyboard.type("space", *self.pace.over(seconds))

    def test_presses_during_a_game_nest_and_keep_it_alive(self):
        started = time.monotonic()
        kept_waiting = main_thread_kept_waiting(self.game.process.pid)
        self.keep_going(2)
        pressed_for = time.monotonic() - started
        self.assertNotEqual(self.game.text("lblStatus"), MESSAGE)
        self.assertTrue(self.game.enabled("cmdGo"))
        self.game.wait_for_the_end()
        self.assertFalse(self.game.enabled("cmdGo"))
        # A tick every 100 ms of the game, which lasted at least as long as the
        # presses; but a tick due while the game waited for a processor comes
        # late, and the ticks after it keep that delay.
        pressed_for -= main_thread_kept_waiting(self.game.process.pid) - kept_waiting
        self.assertGreaterEqual(int(self.game.text("time")), int(pressed_for * 10) - 3)

    def test_a_screen_reader_hears_the_end_of_a_game(self):
        heard = Heard(self.game)
        self.addCleanup(heard.close)
        self.assertEqual(self.game.window.accessible.getRole(), pyatspi.ROLE_FRAME)
        # Past the first tick, so that there is a score to hear.
        past_the_first_tick(self.game, lambda: self.desktop.keyboard.type("space"))
        self.game.wait_for_the_end()
        # The message shows with the score; Clear Score then shows nothing.
        message = ("shows", pyatspi.ROLE_NOTIFICATION, MESSAGE,
                   f"Score: {self.game.text('time')}.")
        self.assertEqual(heard.wait_for(message), [message])
        # The waits further out finish quietly first: when one runs out after
        # Clear Score, the message shows again.
        self.game.wait_until_idle()
        since = len(heard.events)
        self.game.press("cmdClear")
        go_enabled = ("enabled", pyatspi.ROLE_PUSH_BUTTON, "Go", "")
        self.assertEqual(heard.wait_for(go_enabled, since), [go_enabled])

    def test_exit_in_the_middle_of_a_game(self):
        # Many nested waits: the enclosing ones go on well after the innermost runs out.
        self.keep_going(0.5)
        self.game.press("cmdExit")
        self.assertEqual(self.game.exit_code(timeout=3), 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
