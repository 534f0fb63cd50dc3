# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game where Qt's Wayland platform is not installed, as the package
installed without its recommends leaves it: on a Wayland desktop alone it
says in one line what to install, and where the desktop has an X server too
it runs there. Skipped where the platform is installed, as it is wherever
the other suites run."""
import glob
import os
import subprocess
import tempfile

import pytest

from desktop.displays import Weston, Xvfb
from desktop.game import ENGLISH, XGame
from desktop.processes import wait_for
from expected import AT_START


@pytest.fixture(scope="module", autouse=True)
def no_wayland_platform():
    # Where the game looks for it: among Qt's platform plugins.
    found = glob.glob("/usr/lib/*/qt6/plugins/platforms/*wayland*")
    if found:
        pytest.skip(f"Qt's Wayland platform is installed here: {found[0]}")


def test_a_wayland_desktop_alone_is_told_what_to_install(session, program):
    with Weston(), tempfile.TemporaryFile("w+") as said:
        game = subprocess.Popen([program], stdout=said, stderr=said,
                                env={**os.environ, **ENGLISH})
        try:
            wait_for(lambda: game.poll() is not None, what="the game's end", working=game.pid)
        finally:
            game.kill()
            game.wait()
        said.seek(0)
        assert (game.returncode, said.read()) == (1, (
            f'tavrenel: cannot open the Wayland display "{Weston.SOCKET}": Qt\'s Wayland '
            "platform is not installed (package qt6-wayland).\n"))


def test_a_wayland_desktop_with_an_x_server_has_the_game_there(accessibility, program):
    with Weston(), Xvfb(), tempfile.TemporaryFile("w+") as said:
        # The X display's block takes the Wayland display out of the
        # environment: the game gets both, as on such a desktop.
        game = XGame(program, WAYLAND_DISPLAY=Weston.SOCKET, stderr=said)
        try:
            assert game.title() == "Tavrenel"
            assert game.controls_shown() == AT_START
        finally:
            game.stop()
        # Qt's own notes on the platform it passed by are Qt's.
        said.seek(0)
        assert "tavrenel:" not in said.read()
