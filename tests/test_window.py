# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program in a real window on X11, played with real X input:
what a player does and what a screen reader sees. What holds on every
desktop alike is in test_desktops.py."""
import subprocess
import sys
import time

import pyatspi
import pytest

from desktop.fixtures import named_by_environment, on
from desktop.game import MESSAGE
from desktop.input import clicks
from desktop.processes import main_thread_kept_waiting, wait_for
from expected import AT_START, SIZE

pytestmark = pytest.mark.parametrize("desktop", on("x11"), indirect=True)


def assert_ends_at_once(game):
    assert game.exit_code(timeout=3) == 0


def play(game, *actions, timeout=10.0):
    """Runs the player's actions (xdotool's arguments) and waits for the end
    of the game. Returns the seconds from the start of the actions to their
    end, and to the end of the game as first seen: before their end where the
    game ended before the player's last click."""
    started = time.monotonic()
    player = subprocess.Popen(["xdotool", *actions])
    seen = {}

    def both_ended():
        for what, ended in (("sent", lambda: player.poll() is not None),
                            ("lasted", game.ended)):
            if what not in seen and ended():
                seen[what] = time.monotonic() - started
        return len(seen) == 2
    wait_for(both_ended, timeout, "the end of the game", working=game.process.pid)
    assert player.returncode == 0
    return seen["sent"], seen["lasted"]


def start_long_game(game):
    """Nests a few hundred waits, then lets the innermost one run out: the
    enclosing waits go on making their remaining passes for a long while."""
    game.click("cmdGo", times=300)
    game.wait_for_the_end()
    assert game.busy()


# At start.
def test_the_focus_starts_on_exit(game):
    game.focus()
    game["cmdExit"].wait_until(focused=True)


def test_a_frame_of_fixed_size(game):
    # Moved, minimised and closed, but neither resized nor maximised.
    move, minimise, close = 4, 8, 32
    border, title, menu, minimise_button = 2, 8, 16, 32
    assert game.property("_MOTIF_WM_HINTS")[1:3] == [move | minimise | close,
                                                     border | title | menu | minimise_button]
    assert game.size_range() == (SIZE, SIZE)


def test_the_window_carries_the_game_icon(game):
    wait_for(game.icon_sizes, what="the window icon")
    assert (128, 128) in game.icon_sizes()


def test_space_presses_exit(game):
    game.focus()
    game.key("space")
    assert_ends_at_once(game)


def test_qt_options_on_the_command_line_reach_qt(start_game):
    placed = start_game(arguments=["-qwindowgeometry", "+123+45", "-style", "fusion"])
    assert placed.geometry() == (123, 45, *SIZE)


def test_twice_the_size_at_scale_factor_two(start_game):
    scaled = start_game(QT_SCALE_FACTOR="2")
    assert scaled.size() == (2 * SIZE[0], 2 * SIZE[1])


# The keyboard.
def press(game, key, then_focused):
    game.key(key)
    game[then_focused].wait_until(focused=True)


def test_tab_order(game):
    game.focus()
    for key, control in [("Tab", "cmdGo"), ("Tab", "cmdClear"), ("Tab", "cmdExit"),
                         ("shift+Tab", "cmdClear"), ("shift+Tab", "cmdGo")]:
        press(game, key, control)


def test_a_game_with_the_keyboard_only(game):
    game.focus()
    press(game, "Tab", "cmdGo")
    game.key("space")
    game.wait_for_the_end()
    # "Go" is disabled now; the focus has moved on to "Clear Score".
    game["cmdClear"].wait_until(focused=True)
    game.key("space")
    game["cmdGo"].wait_until(enabled=True)
    assert game.text("lblStatus") == ""


# What a screen reader hears.
def test_the_end_of_a_game_is_heard_before_the_focus_moves(game, heard):
    game.focus()
    game.key("Tab")
    since = len(heard.wait_for(("focused", pyatspi.ROLE_PUSH_BUTTON, "Go", "")))
    # Past the first tick, so that there is a score: clicks, as a press of
    # Space taken in after the end would clear the game before it is heard.
    game.click_past_the_first_tick()
    clear_score = ("focused", pyatspi.ROLE_PUSH_BUTTON, "Clear Score", "")
    # Nothing while the score counts; at the end the message shows, with
    # the score, and only then does the focus move on.
    assert heard.wait_for(clear_score, since) == [
        ("shows", pyatspi.ROLE_NOTIFICATION, MESSAGE, f"Score: {game.text('time')}."),
        clear_score]
    # Clear Score empties the message: nothing shows. Once the waits further
    # out have finished: one that ran out after it would show the message again.
    game.wait_until_idle()
    since = len(heard.events)
    game.key("space")
    go_enabled = ("enabled", pyatspi.ROLE_PUSH_BUTTON, "Go", "")
    assert heard.wait_for(go_enabled, since) == [go_enabled]


# Games.
def test_exit_while_waits_are_pending(game):
    start_long_game(game)
    game.click("cmdExit")
    assert_ends_at_once(game)


def test_closing_while_waits_are_pending(game):
    start_long_game(game)
    game.close_window()
    assert_ends_at_once(game)


def test_twenty_thousand_clicks_at_full_speed(start_game, game):
    # The game takes in clicks more slowly than xdotool sends them, at a
    # pace that depends on the machine and the build: a game of a tenth of
    # the clicks, first, tells how long the whole lot takes, give or take
    # a factor of two.
    tenth = start_game()
    _, tenth_lasted = play(tenth, *tenth.aim("cmdGo"), *clicks(2000, 0))
    tenth.stop()
    # Still answering meanwhile: the innermost wait keeps processing events.
    play(game, *game.aim("cmdGo"), *clicks(20000, 0), timeout=2 * 10 * tenth_lasted)
    assert game.process.poll() is None
    game.click("cmdExit")
    assert_ends_at_once(game)


# The score.
def play_through(start_game, actions):
    """Plays actions(game), xdotool's arguments for the player's clicks on a
    game, to its end; returns the game, the seconds to the last click and to
    its end, and the time its main thread had been kept waiting before. A
    machine that holds a click back for longer than a wait ends the game
    before the last click, which tells nothing of the score: then a fresh
    game is played, up to three in all."""
    for _ in range(3):
        game = start_game()
        kept_waiting = main_thread_kept_waiting(game.process.pid)
        sent, lasted = play(game, *actions(game))
        if lasted >= sent:
            return game, sent, lasted, kept_waiting
        print(f"the game ended {sent - lasted:.2f} s before the last click; a fresh one",
              file=sys.stderr)
        game.stop()
    pytest.fail("each of three games ended before the last click")


def assert_ticks_for(game, kept_waiting, seconds, upper):
    """The score counts a tick every 100 ms of the game's length. The game
    is seen to end up to a tick or so late, and ends between two ticks."""
    score = int(game.text("time") or 0)
    # A tick that falls due while the game waits for a processor comes late,
    # and the ticks after it keep that delay.
    seconds -= main_thread_kept_waiting(game.process.pid) - kept_waiting
    assert score <= upper * 10 + 1
    assert score >= seconds * 10 - 3


def test_clicks_for_three_seconds(start_game, pace):
    # The clicks keep turning the timer on; its ticks must keep their pace,
    # for the three seconds of clicks and the wait after the last.
    game, _, lasted, kept_waiting = play_through(
        start_game, lambda game: [*game.aim("cmdGo"), *clicks(*pace.over(3))])
    assert lasted >= 3
    assert_ticks_for(game, kept_waiting, lasted, upper=lasted)


def test_clear_score_mid_game_counts_again_from_one(start_game, pace):
    # One xdotool run, so that no pause lets the game run out around the
    # clear: a second and a half of clicks before it, and a second after it.
    game, sent, lasted, kept_waiting = play_through(start_game, lambda game: [
        *game.aim("cmdGo"), *clicks(*pace.over(1.5)), *game.aim("cmdClear"),
        *clicks(*pace.over(0)), *game.aim("cmdGo"), *clicks(*pace.over(1))])
    # The count after the clear only: at least the second of clicks after
    # it and the wait after the last, at most the game less what came before.
    assert_ticks_for(game, kept_waiting, 1 + lasted - sent, upper=lasted - 1.5)


# The player's language, as in any Qt program, from LANGUAGE, LC_ALL,
# LC_MESSAGES and LANG; English where the game has no translation.
GERMAN = ("Stand:", "Los", "Zurücksetzen", "Beenden")
ENGLISH = ("Score:", "Go", "Clear Score", "Exit")


LANGUAGES = [
    ({"LANG": "de_DE.UTF-8"}, GERMAN),
    ({"LC_MESSAGES": "de_AT.UTF-8"}, GERMAN),
    ({"LANGUAGE": "de:fr", "LANG": "fr_FR.UTF-8"}, GERMAN),
    ({"LANGUAGE": "en:de", "LANG": "de_DE.UTF-8"}, ENGLISH),
    ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, ENGLISH),
    ({"LC_ALL": "POSIX", "LANG": "de_DE.UTF-8"}, ENGLISH),
    ({"LANG": "fo_FO.UTF-8"}, ENGLISH),
]


@pytest.mark.parametrize("environment, texts", LANGUAGES, ids=named_by_environment(LANGUAGES))
def test_the_language_comes_from_the_locale(start_game, environment, texts):
    game = start_game(**environment)
    assert tuple(game.text(control)
                 for control in ("Label1", "cmdGo", "cmdClear", "cmdExit")) == texts
    assert game.title() == "Tavrenel"


def assert_mirrored(game):
    width = game.size()[0]
    assert {control: game.place(control) for control in AT_START} == {
        control: (width - x - w, y, w, h) for control, (_, (x, y, w, h), _) in AT_START.items()}


def test_right_to_left_a_mirrored_window_played_by_keyboard_as_ever(start_game):
    game = start_game(LANGUAGE="ar")
    assert_mirrored(game)
    game.focus()
    game["cmdExit"].wait_until(focused=True)
    game.key("Tab")
    game["cmdGo"].wait_until(focused=True)
    game.key("space")
    game["cmdClear"].wait_until(focused=True)
    assert game.text("lblStatus") == "لم تنقر بسرعة كافية!"
    assert not game.enabled("cmdGo")


def test_reverse_mirrors_the_window_in_any_language(start_game):
    game = start_game(arguments=["-reverse"])
    assert_mirrored(game)
    assert game.text("cmdGo") == "Go"
