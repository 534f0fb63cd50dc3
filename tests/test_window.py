"""The built program in a real window: what a player does and what a screen
reader sees. Usage: dbus-run-session -- python3 test_window.py path/to/tavrenel"""
import subprocess
import sys
import time
import unittest

import pyatspi

from desktop import accessibility
from desktop.displays import Xvfb
from desktop.game import MESSAGE, XGame
from desktop.input import clicks
from desktop.play import Pace
from desktop.processes import main_thread_kept_waiting, wait_for
from desktop.screen_reader import Heard
from desktop.session import Session
from expected import AT_START

PROGRAM = PACE = None


def setUpModule():
    global PACE
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(accessibility.AccessibilityBus())
    unittest.enterModuleContext(Xvfb())
    PACE = Pace(lambda: XGame(PROGRAM))


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.game = XGame(PROGRAM)
        self.addCleanup(self.game.stop)

    def assertEndsAtOnce(self):
        self.assertEqual(self.game.exit_code(timeout=3), 0)

    def play(self, *actions, game=None, timeout=10.0):
        """Runs the player's actions (xdotool's arguments) and waits for the
        end of the game. Returns the seconds from the start of the actions to
        their end, and to the end of the game as first seen: before their end
        where the game ended before the player's last click."""
        game = game or self.game
        started = time.monotonic()
        player = subprocess.Popen(["xdotool", *actions])
        seen = {}

        def both_ended():
            for what, ended in (("sent", lambda: player.poll() is not None),
                                ("lasted", lambda: game.text("lblStatus") == MESSAGE)):
                if what not in seen and ended():
                    seen[what] = time.monotonic() - started
            return len(seen) == 2
        wait_for(both_ended, timeout, "the end of the game", working=game.process.pid)
        self.assertEqual(player.returncode, 0)
        return seen["sent"], seen["lasted"]

    def start_long_game(self):
        """Nests a few hundred waits, then lets the innermost one run out: the
        enclosing waits go on making their remaining passes for a long while."""
        self.game.click("cmdGo", times=300)
        self.game.wait_for_the_end()
        self.assertTrue(self.game.busy())


class AtStart(WindowTest):
    def test_layout_texts_and_states(self):
        self.assertEqual(self.game.title(), "Tavrenel")
        self.assertEqual(self.game.size(), (322, 213))
        self.assertEqual(self.game.controls_shown(), AT_START)
        # What a screen reader presents them as: "speak the title" needs a
        # frame, and a notification is spoken as soon as it is shown.
        self.assertEqual(self.game.window.accessible.getRole(), pyatspi.ROLE_FRAME)
        self.assertEqual(self.game["lblStatus"].accessible.getRole(), pyatspi.ROLE_NOTIFICATION)
        self.game.focus()
        wait_for(lambda: self.game.focused("cmdExit"), what="Exit to have the focus")
        # No tick comes before the first game.
        time.sleep(0.3)
        self.assertEqual(self.game.text("time"), "")

    def test_a_frame_of_fixed_size(self):
        # Moved, minimised and closed, but neither resized nor maximised.
        move, minimise, close = 4, 8, 32
        border, title, menu, minimise_button = 2, 8, 16, 32
        self.assertEqual(self.game.property("_MOTIF_WM_HINTS")[1:3],
                         [move | minimise | close, border | title | menu | minimise_button])
        self.assertEqual(self.game.size_range(), ((322, 213), (322, 213)))

    def test_the_window_carries_the_game_icon(self):
        wait_for(self.game.icon_sizes, what="the window icon")
        self.assertIn((128, 128), self.game.icon_sizes())

    def test_space_presses_exit(self):
        self.game.focus()
        self.game.key("space")
        self.assertEndsAtOnce()

    def test_qt_options_on_the_command_line_reach_qt(self):
        placed = XGame(PROGRAM, arguments=["-qwindowgeometry", "+123+45", "-style", "fusion"])
        self.addCleanup(placed.stop)
        self.assertEqual(placed.geometry(), (123, 45, 322, 213))

    def test_twice_the_size_at_scale_factor_two(self):
        scaled = XGame(PROGRAM, QT_SCALE_FACTOR="2")
        self.addCleanup(scaled.stop)
        self.assertEqual(scaled.size(), (644, 426))


class Keyboard(WindowTest):
    def press(self, key, then_focused):
        self.game.key(key)
        wait_for(lambda: self.game.focused(then_focused), what=f"{then_focused} to have the focus")

    def test_tab_order(self):
        self.game.focus()
        for key, control in [("Tab", "cmdGo"), ("Tab", "cmdClear"), ("Tab", "cmdExit"),
                             ("shift+Tab", "cmdClear"), ("shift+Tab", "cmdGo")]:
            with self.subTest(key=key, control=control):
                self.press(key, control)

    def test_a_game_with_the_keyboard_only(self):
        self.game.focus()
        self.press("Tab", "cmdGo")
        self.game.key("space")
        self.game.wait_for_the_end()
        # "Go" is disabled now; the focus has moved on to "Clear Score".
        wait_for(lambda: self.game.focused("cmdClear"), what="Clear Score to have the focus")
        self.game.key("space")
        wait_for(lambda: self.game.enabled("cmdGo"), what="Go to be enabled")
        self.assertEqual(self.game.text("lblStatus"), "")


class AccessibilityBus(WindowTest):
    def test_the_end_of_a_game_is_heard_before_the_focus_moves(self):
        heard = Heard(self.game)
        self.addCleanup(heard.close)
        self.game.focus()
        self.game.key("Tab")
        since = len(heard.wait_for(("focused", pyatspi.ROLE_PUSH_BUTTON, "Go", "")))
        # Past the first tick, so that there is a score: clicks, as a press of
        # Space taken in after the end would clear the game before it is heard.
        self.game.click_past_the_first_tick()
        clear_score = ("focused", pyatspi.ROLE_PUSH_BUTTON, "Clear Score", "")
        # Nothing while the score counts; at the end the message shows, with
        # the score, and only then does the focus move on.
        self.assertEqual(heard.wait_for(clear_score, since), [
            ("shows", pyatspi.ROLE_NOTIFICATION, MESSAGE, f"Score: {self.game.text('time')}."),
            clear_score])
        # Clear Score empties the message: nothing shows. Once the waits
        # further out have finished: one that ran out after it would show the
        # message again.
        self.game.wait_until_idle()
        since = len(heard.events)
        self.game.key("space")
        go_enabled = ("enabled", pyatspi.ROLE_PUSH_BUTTON, "Go", "")
        self.assertEqual(heard.wait_for(go_enabled, since), [go_enabled])


class Games(WindowTest):
    def test_one_click_ends_in_the_message_and_exit_ends_the_program(self):
        self.game.click("cmdGo")
        # However long the one wait lasts here: emulated, it takes many seconds.
        wait_for(lambda: self.game.text("lblStatus") == MESSAGE, what="the message",
                 working=self.game.process.pid)
        wait_for(lambda: not self.game.enabled("cmdGo"), what="Go to be disabled")
        self.assertTrue(self.game.enabled("cmdClear"))
        self.assertTrue(self.game.enabled("cmdExit"))
        self.assertFalse(self.game.busy())
        self.game.click("cmdExit")
        self.assertEndsAtOnce()

    def test_exit_while_waits_are_pending(self):
        self.start_long_game()
        self.game.click("cmdExit")
        self.assertEndsAtOnce()

    def test_closing_while_waits_are_pending(self):
        self.start_long_game()
        self.game.close_window()
        self.assertEndsAtOnce()

    def test_twenty_thousand_clicks_at_full_speed(self):
        # The game takes in clicks more slowly than xdotool sends them, at a
        # pace that depends on the machine and the build: a game of a tenth of
        # the clicks, first, tells how long the whole lot takes, give or take
        # a factor of two.
        tenth = XGame(PROGRAM)
        self.addCleanup(tenth.stop)
        _, tenth_lasted = self.play(*tenth.aim("cmdGo"), *clicks(2000, 0), game=tenth)
        tenth.stop()
        # Still answering meanwhile: the innermost wait keeps processing events.
        self.play(*self.game.aim("cmdGo"), *clicks(20000, 0), timeout=2 * 10 * tenth_lasted)
        self.assertIsNone(self.game.process.poll())
        self.game.click("cmdExit")
        self.assertEndsAtOnce()


class Score(WindowTest):
    def play_through(self, actions):
        """Plays actions(game), xdotool's arguments for the player's clicks on
        a game, to its end; returns the seconds to the last click and to the
        end of the game. A machine that holds a click back for longer than a
        wait ends the game before the last click, which tells nothing of the
        score: then a fresh game is played, up to three in all."""
        for attempt in range(3):
            if attempt:
                self.game = XGame(PROGRAM)
                self.addCleanup(self.game.stop)
            self.kept_waiting = main_thread_kept_waiting(self.game.process.pid)
            sent, lasted = self.play(*actions(self.game))
            if lasted >= sent:
                return sent, lasted
            print(f"the game ended {sent - lasted:.2f} s before the last click; a fresh one",
                  file=sys.stderr)
            self.game.stop()
        self.fail("each of three games ended before the last click")

    def assertTicksFor(self, seconds, upper):
        """The score counts a tick every 100 ms of the game's length. The game
        is seen to end up to a tick or so late, and ends between two ticks."""
        score = int(self.game.text("time") or 0)
        # A tick that falls due while the game waits for a processor comes
        # late, and the ticks after it keep that delay.
        seconds -= main_thread_kept_waiting(self.game.process.pid) - self.kept_waiting
        self.assertLessEqual(score, upper * 10 + 1)
        self.assertGreaterEqual(score, seconds * 10 - 3)

    def test_clicks_for_three_seconds(self):
        # The clicks keep turning the timer on; its ticks must keep their pace,
        # for the three seconds of clicks and the wait after the last.
        _, lasted = self.play_through(lambda game: [*game.aim("cmdGo"), *clicks(*PACE.over(3))])
        self.assertGreaterEqual(lasted, 3)
        self.assertTicksFor(lasted, upper=lasted)

    def test_clear_score_mid_game_counts_again_from_one(self):
        # One xdotool run, so that no pause lets the game run out around the
        # clear: a second and a half of clicks before it, and a second after it.
        sent, lasted = self.play_through(lambda game: [
            *game.aim("cmdGo"), *clicks(*PACE.over(1.5)), *game.aim("cmdClear"),
            *clicks(*PACE.over(0)), *game.aim("cmdGo"), *clicks(*PACE.over(1))])
        # The count after the clear only: at least the second of clicks after
        # it and the wait after the last, at most the game less what came before.
        self.assertTicksFor(1 + lasted - sent, upper=lasted - 1.5)

    def test_clear_score_after_a_game(self):
        self.game.click("cmdGo")
        self.game.wait_for_the_end()
        self.assertFalse(self.game.busy())
        self.game.click("cmdClear")
        wait_for(lambda: self.game.enabled("cmdGo"), what="Go to be enabled")
        self.assertEqual(self.game.text("lblStatus"), "")
        self.assertEqual(self.game.text("time"), "")
        time.sleep(0.3)
        self.assertEqual(self.game.text("time"), "")


class PlayersLanguage(unittest.TestCase):
    """The language, as in any Qt program, from LANGUAGE, LC_ALL, LC_MESSAGES
    and LANG; English where the game has no translation."""

    def start(self, **environment):
        game = XGame(PROGRAM, **environment)
        self.addCleanup(game.stop)
        return game

    def test_the_language_comes_from_the_locale(self):
        german = ("Stand:", "Los", "Zurücksetzen", "Beenden")
        english = ("Score:", "Go", "Clear Score", "Exit")
        for environment, texts in [
            ({"LANG": "de_DE.UTF-8"}, german),
            ({"LC_MESSAGES": "de_AT.UTF-8"}, german),
            ({"LANGUAGE": "de:fr", "LANG": "fr_FR.UTF-8"}, german),
            ({"LANGUAGE": "en:de", "LANG": "de_DE.UTF-8"}, english),
            ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, english),
            ({"LC_ALL": "POSIX", "LANG": "de_DE.UTF-8"}, english),
            ({"LANG": "is_IS.UTF-8"}, english),
        ]:
            with self.subTest(**environment):
                game = self.start(**environment)
                self.assertEqual(tuple(game.text(control) for control in
                                       ("Label1", "cmdGo", "cmdClear", "cmdExit")), texts)
                self.assertEqual(game.title(), "Tavrenel")
                game.stop()

    def assertMirrored(self, game):
        width = game.size()[0]
        for control, (_, (x, y, w, h), _) in AT_START.items():
            with self.subTest(control):
                self.assertEqual(game.place(control), (width - x - w, y, w, h))

    def test_right_to_left_a_mirrored_window_played_by_keyboard_as_ever(self):
        game = self.start(LANGUAGE="ar")
        self.assertMirrored(game)
        game.focus()
        wait_for(lambda: game.focused("cmdExit"), what="Exit to have the focus")
        game.key("Tab")
        wait_for(lambda: game.focused("cmdGo"), what="Go to have the focus")
        game.key("space")
        wait_for(lambda: game.focused("cmdClear"), what="Clear Score to have the focus")
        self.assertEqual(game.text("lblStatus"), "لم تنقر بسرعة كافية!")
        self.assertFalse(game.enabled("cmdGo"))

    def test_reverse_mirrors_the_window_in_any_language(self):
        game = self.start(arguments=["-reverse"])
        self.assertMirrored(game)
        self.assertEqual(game.text("cmdGo"), "Go")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
