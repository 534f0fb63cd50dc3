# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What holds of the game on every desktop alike, X11's and Wayland's, each
played as a player plays it there: with real X input, with GNOME's keyboard,
by the buttons' actions elsewhere."""
import time

import pyatspi
import pytest

from desktop.fixtures import EVERY_DESKTOP
from expected import AT_START, SIZE

pytestmark = pytest.mark.parametrize("desktop", EVERY_DESKTOP, indirect=True)


def test_the_window_at_start(game):
    assert game.title() == "Tavrenel"
    assert game.size() == SIZE
    assert game.controls_shown() == AT_START
    # What a screen reader presents them as: "speak the title" needs a frame,
    # and a notification is spoken as soon as it is shown.
    assert game.window.accessible.getRole() == pyatspi.ROLE_FRAME
    assert game["lblStatus"].accessible.getRole() == pyatspi.ROLE_NOTIFICATION
    # No tick comes before the first game.
    time.sleep(0.3)
    assert game.text("time") == ""


def test_one_click_ends_in_the_message_and_exit_ends_the_program(game):
    game.click("cmdGo")
    # However long the one wait lasts here: emulated, it takes many seconds.
    game.wait_for_the_end()
    game["cmdGo"].wait_until(enabled=False)
    assert game.enabled("cmdClear")
    assert game.enabled("cmdExit")
    assert not game.busy()
    game.click("cmdExit")
    assert game.exit_code(timeout=3) == 0


def test_clear_score_after_a_game(game):
    game.click("cmdGo")
    game.wait_for_the_end()
    assert not game.busy()
    game.click("cmdClear")
    game["cmdGo"].wait_until(enabled=True)
    assert (game.text("lblStatus"), game.text("time")) == ("", "")
    time.sleep(0.3)
    assert game.text("time") == ""
