"""What Orca says while the game is played, with no key pressed for it.
Usage: unshare --user --map-root-user --pid --fork --mount-proc dbus-run-session -- \
       python3 test_speech.py path/to/tavrenel"""
import sys
import unittest

from desktop import MESSAGE, XDesktop, XGame, wait_for
from screen_reader import ScreenReader

PROGRAM = None
NOTIFICATION = "notification " + MESSAGE


def setUpModule():
    global orca
    unittest.enterModuleContext(XDesktop())
    orca = unittest.enterModuleContext(ScreenReader())


class Speech(unittest.TestCase):
    def setUp(self):
        self.game = XGame(PROGRAM)
        self.addCleanup(self.game.stop)
        since = orca.mark()
        self.game.focus()
        orca.wait_until_spoken("Exit push button.", since)

    def say_after(self, key, text):
        """What Orca says after `key`, up to and including `text`. Orca
        presents the events in the order the program sends them, so anything
        the program had it say before `text` is in this list."""
        since = orca.mark()
        self.game.key(key)
        return orca.wait_until_spoken(text, since)

    def test_speak_the_title(self):
        since = orca.mark()
        # Orca's command in the desktop layout: Orca (Insert) + keypad Enter.
        self.game.xdotool("keydown", "Insert", "key", "KP_Enter", "keyup", "Insert")
        self.assertEqual(orca.wait_until_spoken("Tavrenel", since), ["Tavrenel"])

    def test_the_end_of_a_game_before_the_focus_moves_and_nothing_on_clear(self):
        self.assertEqual(self.say_after("Tab", "Go push button."), ["Go push button."])
        # Nothing while the score counts; the message and the score, then the focus.
        self.assertEqual(self.say_after("space", "Clear Score push button."),
                         [NOTIFICATION, f"Score: {self.game.text('time')}.",
                          "Clear Score push button."])
        since = orca.mark()
        self.game.key("space")
        wait_for(lambda: self.game.text("lblStatus") == "", what="Clear Score")
        self.game.key("Tab")
        self.assertEqual(orca.wait_until_spoken("Exit push button.", since), ["Exit push button."])

    def test_the_message_is_heard_again_when_an_enclosing_wait_runs_out(self):
        since = orca.mark()
        # Hundreds of nested waits: the enclosing ones run out one by one long after.
        self.game.click("cmdGo", times=300)
        orca.wait_until_spoken("Clear Score push button.", since)
        since = orca.mark()
        self.game.click("cmdClear")
        # Once, without the score, which Clear Score emptied.
        orca.wait_until_spoken(NOTIFICATION, since)
        self.game.key("Tab")
        self.assertEqual(orca.wait_until_spoken("Exit push button.", since),
                         [NOTIFICATION, "Exit push button."])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
