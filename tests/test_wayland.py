# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program on Wayland with no X display at all: natively there,
with no GL driver; and on GNOME's compositor, whose keyboard types as fast as
a player keeps a game going. What holds on every desktop alike is in
test_desktops.py."""
import re
import tempfile
import time

import pyatspi
import pytest

from desktop.fixtures import WAYLAND, on
from desktop.game import MESSAGE
from desktop.play import past_the_first_tick
from desktop.processes import main_thread_kept_waiting, wait_for
from expected import SIZE

# A GL driver, as opposed to the dispatch libraries (libEGL.so.1, libOpenGL.so.0,
# libGLdispatch.so.0), which Qt links on every platform and which load nothing
# by themselves: Mesa's and the vendors' EGL and GLX, DRI and Gallium drivers,
# LLVM for the software ones, NVIDIA's.
GL_DRIVER = re.compile(r"/lib(?:EGL|GLX)_\w+\.so|_dri\.so|/libgallium|/libLLVM|/libnvidia")


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[5] for line in maps if len(line.split()) > 5}


def qt_version(files):
    """The version of the Qt Wayland client library among a process's files."""
    for path in files:
        found = re.search(r"libQt6WaylandClient\.so\.(\d+)\.(\d+)", path)
        if found:
            return tuple(int(part) for part in found.groups())
    return None


@pytest.mark.parametrize("desktop", WAYLAND, indirect=True)
def test_the_window_natively_on_wayland(start_game):
    protocol = tempfile.TemporaryFile(mode="w+")
    game = start_game(stderr=protocol, WAYLAND_DEBUG="client")
    libraries = "\n".join(mapped_files(game.process.pid))
    assert "libqwayland" in libraries
    assert "libqxcb" not in libraries
    # A fixed size: the compositor offers neither to resize nor to maximise it.
    game.stop()
    protocol.seek(0)
    requests = protocol.read()
    assert "set_min_size({}, {})".format(*SIZE) in requests
    assert "set_max_size({}, {})".format(*SIZE) in requests


# xdg-decoration's mode where the compositor draws the title bar.
SERVER_SIDE = "2"


@pytest.mark.parametrize("desktop", on("kde"), indirect=True)
def test_kwin_draws_the_title_bar(start_game):
    """KWin draws the title bar around the window, as on a Plasma desktop:
    a KWin with no decoration leaves it to the program, and the window at
    its fixed size would be no window a player on KDE sees."""
    mode = re.compile(r"zxdg_toplevel_decoration_v1[@#]\d+\.configure\((\d+)\)")
    # Read through a description of its own: the game writes through another.
    with tempfile.NamedTemporaryFile("w") as protocol, open(protocol.name) as log:
        game = start_game(stderr=protocol, WAYLAND_DEBUG="client")
        read = []

        def modes():
            read.append(log.read())
            return mode.findall("".join(read))
        offered = wait_for(modes, what="KWin's decoration mode", working=game.process.pid)
    assert set(offered) == {SERVER_SIDE}, "KWin left the title bar to the game: is Breeze there?"


@pytest.mark.parametrize("desktop", on("weston"), indirect=True)
def test_no_gl_driver_is_loaded(game):
    """The window is drawn into shared memory by Qt's raster engine: a GL
    driver would only cost tens of MiB, loaded at start-up."""
    files = mapped_files(game.process.pid)
    if qt_version(files) < (6, 5):
        pytest.skip("Qt before 6.5 loads an EGL driver for any window whose title bar it draws "
                    "itself, as on Weston and GNOME")
    assert sorted(path for path in files if GL_DRIVER.search(path)) == []


# Games kept going with Space on Go, pressed faster than a wait runs out on
# GNOME's compositor: the Press action clicks only 100 ms after it, longer
# than a whole wait lasts on a fast machine.
on_gnome = pytest.mark.parametrize("desktop", on("gnome"), indirect=True)


@pytest.fixture
def on_go(desktop, game):
    """A game with the focus on Go."""
    desktop.keyboard.tab_to(game, "cmdGo")
    return game


def keep_going(desktop, pace, seconds):
    """Space on Go for `seconds`; returns when the last press is typed."""
    desktop.keyboard.type("space", *pace.over(seconds))


@on_gnome
def test_presses_during_a_game_nest_and_keep_it_alive(desktop, pace, on_go):
    game = on_go
    started = time.monotonic()
    kept_waiting = main_thread_kept_waiting(game.process.pid)
    keep_going(desktop, pace, 2)
    pressed_for = time.monotonic() - started
    assert game.text("lblStatus") != MESSAGE
    assert game.enabled("cmdGo")
    game.wait_for_the_end()
    assert not game.enabled("cmdGo")
    # A tick every 100 ms of the game, which lasted at least as long as the
    # presses; but a tick due while the game waited for a processor comes
    # late, and the ticks after it keep that delay.
    pressed_for -= main_thread_kept_waiting(game.process.pid) - kept_waiting
    assert int(game.text("time")) >= int(pressed_for * 10) - 3


@on_gnome
def test_a_screen_reader_hears_the_end_of_a_game(desktop, on_go, heard):
    # Heard from the Tabs to Go on.
    game = on_go
    assert game.window.accessible.getRole() == pyatspi.ROLE_FRAME
    # Past the first tick, so that there is a score to hear.
    past_the_first_tick(game, lambda: desktop.keyboard.type("space"))
    game.wait_for_the_end()
    # The message shows with the score; Clear Score then shows nothing.
    message = ("shows", pyatspi.ROLE_NOTIFICATION, MESSAGE, f"Score: {game.text('time')}.")
    assert heard.wait_for(message) == [message]
    # The waits further out finish quietly first: when one runs out after
    # Clear Score, the message shows again.
    game.wait_until_idle()
    since = len(heard.events)
    game.press("cmdClear")
    go_enabled = ("enabled", pyatspi.ROLE_PUSH_BUTTON, "Go", "")
    assert heard.wait_for(go_enabled, since) == [go_enabled]


@on_gnome
def test_exit_in_the_middle_of_a_game(desktop, pace, on_go):
    # Many nested waits: the enclosing ones go on well after the innermost runs out.
    keep_going(desktop, pace, 0.5)
    on_go.press("cmdExit")
    assert on_go.exit_code(timeout=3) == 0
