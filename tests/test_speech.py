# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca says while the game is played, with no key pressed for it: in
English, or with --locale=de_DE, --locale=hi_IN or --locale=ne_NP the game
and Orca in German, Hindi or Nepali. Run with processes of its own: tests/own_processes python3 -m pytest ..."""
import types

import pytest

from desktop import screen_reader
from desktop.fixtures import on
from desktop.game import MESSAGE
from desktop.input import xdotool
from desktop.play import past_the_first_tick

pytestmark = pytest.mark.parametrize("desktop", on("x11"), indirect=True)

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
    "ne_NP": {"Go": "सुरु", "Clear Score": "खाली गर्नुहोस्", "Exit": "अन्त्य गर्नुहोस्",
              "message": "तपाईंले छिटो क्लिक गर्नुभएन!", "score": "प्राप्ताङ्क: {}।",
              "notification": "सूचना"},
}


@pytest.fixture(scope="module")
def focus_first():
    """Whether Orca presents a change of focus before the other events that
    came with it, as Orca 47 and later do: there the message follows the
    button that takes the focus. Orca 43 presents events in the order they
    come."""
    return screen_reader.version() >= 47


@pytest.fixture
def said(request):
    return WORDS[request.config.getoption("locale")]


@pytest.fixture
def reading(request, start_game, orca, said):
    """A game in the test's language, focused, and what Orca calls a button
    there, as Orca has said it of Exit: "push button.", "button.",
    "Druckknopf.". An Orca for each game: Orca 48 remembers the objects it
    found dead by their proxies' addresses, and takes a program that starts
    after one has ended for dead too where its proxy comes to such an address."""
    locale = request.config.getoption("locale")
    game = start_game(**({"LANG": locale + ".UTF-8"} if locale else {}))
    since = orca.mark()
    game.focus()
    exit_caption = said["Exit"] + " "
    spoken = orca.wait_until_said(exit_caption, since=since)
    return types.SimpleNamespace(game=game, orca=orca,
                                 button=spoken[spoken.index(exit_caption) + len(exit_caption) - 1:])


def test_speak_the_title(reading, said):
    since = reading.orca.mark()
    # Orca's command in the desktop layout: Orca (Insert) + keypad Enter.
    xdotool("keydown", "Insert", "key", "KP_Enter", "keyup", "Insert")
    spoken = reading.orca.wait_until_said(since=since)
    if spoken.rstrip(".") == (said["Exit"] + reading.button).rstrip("."):
        # Keypad Enter alone is "where am I", which says the focus.
        pytest.skip(f"this Orca takes keypad Enter without its modifier Insert held (it said "
                    f"{spoken!r}): its commands cannot be given here")
    assert spoken == "Tavrenel"


def test_the_end_of_a_game_and_nothing_on_clear(reading, said, focus_first):
    game, orca = reading.game, reading.orca
    since = orca.mark()
    game.key("Tab")
    assert orca.wait_until_said(said["Go"], since=since) == said["Go"] + reading.button
    since = orca.mark()
    # Past the first tick, so that there is a score.
    past_the_first_tick(game, lambda: game.key("space"))
    # Nothing while the score counts; at the end the message and the score.
    focus = said["Clear Score"] + reading.button
    spoken = orca.wait_until_said(focus, said["score"].split("{}")[0], since=since,
                                  working=[game.process.pid])
    message = f"{said['notification']} {said['message']} " + said["score"].format(game.text("time"))
    print(f"Orca {screen_reader.version()} said: {spoken}", flush=True)
    assert spoken == (f"{focus} {message}" if focus_first else f"{message} {focus}")
    # Clear Score empties the message, and nothing is said; once the waits
    # further out have finished, as one that ran out after it would show the
    # message again.
    game.wait_until_idle()
    since = orca.mark()
    game.key("space")
    game["lblStatus"].wait_until(text="")
    game.key("Tab")
    assert orca.wait_until_said(said["Exit"], since=since) == said["Exit"] + reading.button


def test_the_message_is_heard_again_when_an_enclosing_wait_runs_out(reading, said, focus_first):
    game, orca = reading.game, reading.orca
    since = orca.mark()
    # Hundreds of nested waits: the enclosing ones run out one by one long after.
    game.click("cmdGo", times=300)
    # The end of the game, once Orca has presented all of it. Orca 43 says
    # the message before the focus, but a burst of clicks this fast can
    # flood its event queue, and in a flood it drops all but the focus.
    end = (said["Clear Score"], said["message"]) if focus_first else (said["Clear Score"],)
    orca.wait_until_said(*end, since=since, working=[game.process.pid])
    since = orca.mark()
    game.click("cmdClear")
    # Once, without the score, which Clear Score emptied.
    orca.wait_until_said(said["message"], since=since)
    game.key("Tab")
    assert orca.wait_until_said(said["Exit"], since=since) == \
        f"{said['notification']} {said['message']} {said['Exit']}{reading.button}"
