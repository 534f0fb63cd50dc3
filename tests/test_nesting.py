"""The deepest nesting the game promises: a game kept going by 100,000
presses of Space on Go, each nesting one more wait, does not crash, and Exit
ends the program there with code 0.

Every press that comes while the game runs nests a wait; one that came after
its end would press Clear Score, which has the focus then, and empty the
score. So a score at the end shows that all of them nested. A Wayland
compositor ends the connection of a client that falls behind with its input
by some hundred events: there the presses come one by one, as the game takes
them.
Usage: dbus-run-session -- python3 test_nesting.py path/to/tavrenel OnX11|OnWayland"""
import sys
import tempfile
import time
import unittest

from desktop import Game, GnomeDesktop, XDesktop, XGame, emulated, wait_for

PROGRAM = None
DEEPEST = 100_000


class Nesting:
    def setUp(self):
        if emulated(PROGRAM):
            self.skipTest("emulated, the game takes in presses many times more slowly than the "
                          "desktop sends them: a Wayland compositor ends its connection, and "
                          "on X11 the 100,000 of them take many minutes of CI's time")

    def test_the_deepest_nesting_and_exit_there(self):
        game = self.start_with_the_focus_on_go()
        started = time.monotonic()
        self.nest(DEEPEST)
        print(f"{DEEPEST} presses in {time.monotonic() - started:.0f} s", file=sys.stderr)
        self.assertIsNone(game.process.poll(), self.said())
        game.wait_for_the_end()
        self.assertNotEqual(game.text("time"), "", "a press came after the end of the game")
        self.assertFalse(game.enabled("cmdGo"))
        game.press("cmdExit")
        self.assertEqual(game.exit_code(timeout=60), 0)

    def said(self):
        """What the program said on standard error."""
        self.errors.seek(0)
        return self.errors.read()


class OnX11(Nesting, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(XDesktop())

    def start_with_the_focus_on_go(self):
        self.errors = tempfile.TemporaryFile("w+")
        self.game = XGame(PROGRAM, stderr=self.errors)
        self.addCleanup(self.game.stop)
        self.game.focus()
        self.game.key("Tab")
        wait_for(lambda: self.game.focused("cmdGo"), what="Go to have the focus")
        return self.game

    def nest(self, times):
        self.game.nest(times)


class OnWayland(Nesting, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.enterClassContext(GnomeDesktop())

    def start_with_the_focus_on_go(self):
        self.errors = tempfile.TemporaryFile("w+")
        self.game = Game(PROGRAM, stderr=self.errors)
        self.addCleanup(self.game.stop)
        self.desktop.tab_to(self.game, "cmdGo")
        return self.game

    def nest(self, times):
        self.desktop.type("space", times)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
