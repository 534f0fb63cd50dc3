"""The deepest nesting the game promises: a game kept going by 100,000
clicks on Go, each nesting one more wait, does not crash, and Exit ends the
program there with code 0.

Every click that comes while the game runs nests a wait, and the clicks
come so that no wait can run out between two of them (desktop.nest). On X11
they are the X server's; on Wayland presses of Space on Go, where one that
came after the end of the game would press Clear Score, which has the focus
then, and empty the score.
Usage: dbus-run-session -- python3 test_nesting.py path/to/tavrenel OnX11|OnWayland"""
import sys
import tempfile
import time
import unittest

from desktop.accessibility import AccessibilityBus
from desktop.displays import Mutter, Xvfb
from desktop.game import Game, XGame
from desktop.play import nest
from desktop.processes import emulated
from desktop.session import Session

PROGRAM = None
DEEPEST = 100_000


def setUpModule():
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())


class Nesting:
    """A game of GAME_CLASS, started by `start`, whose Go `nest` clicks."""

    def start(self):
        self.errors = tempfile.TemporaryFile("w+")
        self.game = self.GAME_CLASS(PROGRAM, stderr=self.errors)
        self.addCleanup(self.game.stop)
        return self.game

    def test_the_deepest_nesting_and_exit_there(self):
        game = self.start()
        started = time.monotonic()
        longest = self.nest(DEEPEST)
        print(f"{DEEPEST} clicks in {time.monotonic() - started:.0f} s; between two batches "
              f"the game ran for {longest * 1000:.1f} ms at most", file=sys.stderr)
        self.assertIsNone(game.process.poll(), self.said())
        # A pass deep down takes far longer than at the top: the last wait,
        # 100,000 deep, lasts about a hundred times as long as the first.
        game.wait_for_the_end(timeout=60)
        self.assertNotEqual(game.text("time"), "", "a click came after the end of the game")
        self.assertFalse(game.enabled("cmdGo"))
        game.press("cmdExit")
        self.assertEqual(game.exit_code(timeout=60), 0)

    def said(self):
        """What the program said on standard error."""
        self.errors.seek(0)
        return self.errors.read()


class OnX11(Nesting, unittest.TestCase):
    GAME_CLASS = XGame

    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(Xvfb())

    def nest(self, times):
        return self.game.nest(times)


class OnWayland(Nesting, unittest.TestCase):
    GAME_CLASS = Game

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.enterClassContext(Mutter())

    def start(self):
        game = super().start()
        self.desktop.keyboard.tab_to(game, "cmdGo")
        return game

    def nest(self, times):
        # The compositor ends the connection of a client that falls behind
        # with its input by some hundred events.
        return nest(self.game, lambda count: self.desktop.keyboard.type("space", count), times, batch=50)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if emulated(PROGRAM):
        print("skipped: emulated, the game takes in clicks many times more slowly than the "
              "desktop sends them: a Wayland compositor ends its connection, and on X11 the "
              "100,000 of them would take many minutes of CI's time", file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
