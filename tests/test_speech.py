"""What Orca says while the game is played, with no key pressed for it: in
English, or with --locale=de_DE or --locale=hi_IN the game and Orca in German
or Hindi.
Usage: tests/own_processes dbus-run-session -- python3 test_speech.py path/to/tavrenel [--locale=de_DE]"""
import sys
import unittest

from desktop import screen_reader
from desktop.accessibility import AccessibilityBus
from desktop.displays import Xvfb
from desktop.game import MESSAGE, XGame
from desktop.input import xdotool
from desktop.play import past_the_first_tick
from desktop.processes import wait_for
from desktop.session import Session

PROGRAM = None
LOCALE = None
# What the game says, and Orca's word for a notification, in each language.
WORDS = {
    None: {"Go": "Go", "Clear Score": "Clear Score", "Exit": "Exit", "message": MESSAGE,
           "score": "Score: {}.", "notification": "notification"},
    "de_DE": {"Go": "Los", "Clear Score": "Zurücksetzen", "Exit": "Beenden",
              "message": "Nicht schnell genug geklickt!", "score": "Punktestand: {}.",
              "notification": "Benachrichtigung"},
    "hi_IN": {"Go": "चलें", "Clear Score": "अंक साफ़ करें", "Exit": "बाहर जाएँ",
              "message": "आपने तेज़ी से क्लिक नहीं किया!", "score": "अंक: {}.",
              "notification": "अधिसूचना"},
}
# Orca 43 presents events in the order they come. Orca 47 and later present
# a change of focus before the other events that came with it: there the
# message follows the button that takes the focus.
FOCUS_FIRST = screen_reader.version() >= 47


def setUpModule():
    global said
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())
    unittest.enterModuleContext(Xvfb())
    said = WORDS[LOCALE]


class Speech(unittest.TestCase):
    def setUp(self):
        # An Orca for each game: Orca 48 remembers the objects it found dead
        # by their proxies' addresses, and takes a program that starts after
        # one has ended for dead too where its proxy comes to such an address.
        self.orca = self.enterContext(screen_reader.ScreenReader(LOCALE))
        self.game = XGame(PROGRAM, **({"LANG": LOCALE + ".UTF-8"} if LOCALE else {}))
        self.addCleanup(self.game.stop)
        since = self.orca.mark()
        self.game.focus()
        # How this Orca speaks a push button: "push button.", "button.", "Druckknopf.".
        exit_caption = said["Exit"] + " "
        spoken = self.orca.wait_until_said(exit_caption, since=since)
        self.button = spoken[spoken.index(exit_caption) + len(exit_caption) - 1:]

    def test_speak_the_title(self):
        since = self.orca.mark()
        # Orca's command in the desktop layout: Orca (Insert) + keypad Enter.
        xdotool("keydown", "Insert", "key", "KP_Enter", "keyup", "Insert")
        spoken = self.orca.wait_until_said(since=since)
        if spoken.rstrip(".") == (said["Exit"] + self.button).rstrip("."):
            # Keypad Enter alone is "where am I", which says the focus.
            self.skipTest(f"this Orca takes keypad Enter without its modifier Insert held "
                          f"(it said {spoken!r}): its commands cannot be given here")
        self.assertEqual(spoken, "Tavrenel")

    def test_the_end_of_a_game_and_nothing_on_clear(self):
        since = self.orca.mark()
        self.game.key("Tab")
        self.assertEqual(self.orca.wait_until_said(said["Go"], since=since),
                         said["Go"] + self.button)
        since = self.orca.mark()
        # Past the first tick, so that there is a score.
        past_the_first_tick(self.game, lambda: self.game.key("space"))
        # Nothing while the score counts; at the end the message and the score.
        focus = said["Clear Score"] + self.button
        spoken = self.orca.wait_until_said(focus, said["score"].split("{}")[0], since=since,
                                           working=[self.game.process.pid])
        message = (f"{said['notification']} {said['message']} "
                   + said["score"].format(self.game.text("time")))
        print(f"Orca {screen_reader.version()} said: {spoken}", flush=True)
        self.assertEqual(spoken, f"{focus} {message}" if FOCUS_FIRST else f"{message} {focus}")
        # Clear Score empties the message, and nothing is said; once the waits
        # further out have finished, as one that ran out after it would show
        # the message again.
        self.game.wait_until_idle()
        since = self.orca.mark()
        self.game.key("space")
        wait_for(lambda: self.game.text("lblStatus") == "", what="Clear Score")
        self.game.key("Tab")
        self.assertEqual(self.orca.wait_until_said(said["Exit"], since=since),
                         said["Exit"] + self.button)

    def test_the_message_is_heard_again_when_an_enclosing_wait_runs_out(self):
        since = self.orca.mark()
        # Hundreds of nested waits: the enclosing ones run out one by one long after.
        self.game.click("cmdGo", times=300)
        # The end of the game, once Orca has presented all of it. Orca 43 says
        # the message before the focus, but a burst of clicks this fast can
        # flood its event queue, and in a flood it drops all but the focus.
        end = (said["Clear Score"], said["message"]) if FOCUS_FIRST else (said["Clear Score"],)
        self.orca.wait_until_said(*end, since=since, working=[self.game.process.pid])
        since = self.orca.mark()
        self.game.click("cmdClear")
        # Once, without the score, which Clear Score emptied.
        self.orca.wait_until_said(said["message"], since=since)
        self.game.key("Tab")
        self.assertEqual(self.orca.wait_until_said(said["Exit"], since=since),
                         f"{said['notification']} {said['message']} {said['Exit']}{self.button}")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if sys.argv[1:2] and sys.argv[1].startswith("--locale="):
        LOCALE = sys.argv.pop(1).split("=", 1)[1]
    unittest.main(verbosity=2)
