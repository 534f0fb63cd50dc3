# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The deepest nesting the game promises: a game kept going by 100,000
clicks on Go, each nesting one more wait, does not crash, and Exit ends the
program there with code 0.

Every click that comes while the game runs nests a wait, and the clicks come
so that no wait can run out between two of them (desktop.play.nest). On X11
they are the X server's; on Wayland presses of Space on Go by GNOME's
keyboard, where one that came after the end of the game would press Clear
Score, which has the focus then, and empty the score."""
import sys
import tempfile
import time

import pytest

from desktop.fixtures import on
from desktop.processes import emulated

DEEPEST = 100_000

# The clicks take minutes of the processors' time, and many more minutes
# where other work shares them (535 s on two cores beside CI's other rows):
# longer than the suites' usual guard against a hang, and within CTest's for
# these tests, which ends them if pytest does not.
pytestmark = pytest.mark.timeout(1700)


@pytest.fixture(scope="module", autouse=True)
def not_emulated(program):
    if emulated(program):
        pytest.skip("emulated, the game takes in clicks many times more slowly than the desktop "
                    "sends them: a Wayland compositor ends its connection, and on X11 the "
                    "100,000 of them would take many minutes of CI's time")


@pytest.mark.parametrize("desktop", on("x11", "gnome"), indirect=True)
def test_the_deepest_nesting_and_exit_there(start_game):
    errors = tempfile.TemporaryFile("w+")
    game = start_game(stderr=errors)
    started = time.monotonic()
    longest = game.nest(DEEPEST)
    print(f"{DEEPEST} clicks in {time.monotonic() - started:.0f} s; between two batches the "
          f"game ran for {longest * 1000:.1f} ms at most", file=sys.stderr)
    errors.seek(0)
    assert game.process.poll() is None, errors.read()
    # A pass deep down takes far longer than at the top: the last wait,
    # 100,000 deep, lasts about a hundred times as long as the first.
    game.wait_for_the_end(timeout=60)
    assert game.text("time") != "", "a click came after the end of the game"
    assert not game.enabled("cmdGo")
    game.press("cmdExit")
    assert game.exit_code(timeout=60) == 0
