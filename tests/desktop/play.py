# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ways to play a game that hold on any machine, however fast or busy: the
pace of a player's clicks, a game kept past its first tick, waits nested deep
by clicks sent while the game is stopped."""
import os
import signal
import time

from .processes import main_thread_seconds, wait_for


class Pace:
    """How fast a player must click here to keep a game going: a quarter of
    one wait apart. The machine, the build and the release set a wait's
    length, from tens of milliseconds to seconds under emulation. It is
    measured as the processor time the program's main thread takes for the
    shortest of three games of one click each, on a game that start() gives:
    the time it takes on a core of its own, which other work on the machine
    only makes longer."""

    def __init__(self, start):
        game = start()
        try:
            lasted = [self._one_wait(game) for _ in range(3)]
        finally:
            game.stop()
        self.gap_ms = max(1, int(min(lasted) * 1000 / 4))

    @staticmethod
    def _one_wait(game):
        before = main_thread_seconds(game.process.pid)
        game.click("cmdGo")
        game.wait_for_the_end()
        lasted = main_thread_seconds(game.process.pid) - before
        game.click("cmdClear")
        game["cmdGo"].wait_until(enabled=True)
        return lasted

    def over(self, seconds):
        """How many clicks, and how many milliseconds apart, keep a game going
        for `seconds`."""
        return int(seconds * 1000 / self.gap_ms) + 1, self.gap_ms


def past_the_first_tick(game, press):
    """Has press() start a game and keep it going past its first tick, on a
    machine however fast or busy. The game is stopped once it has worked a
    while in its first wait, which outlasts that on any machine, and kept
    stopped until the tick has fallen due; the second press is sent
    meanwhile, and taken in with the tick once the game goes on. Presses at
    a player's pace promise no tick where a wait is shorter than a tick, or
    where the machine holds them back for longer than a wait. press must not
    wait on the game, which is stopped while it runs."""
    pid = game.process.pid
    idle = main_thread_seconds(pid)
    press()
    # A wait keeps the main thread working; a game that waits for events does not.
    wait_for(lambda: main_thread_seconds(pid) - idle >= 0.01, what="the game to start its wait",
             working=game.working, every=0.001)
    os.kill(pid, signal.SIGSTOP)
    try:
        time.sleep(0.15)
        press()
    finally:
        os.kill(pid, signal.SIGCONT)
    wait_for(lambda: game.text("time"), what="the first tick", working=game.working)


def nest(game, send, times, batch):
    """Has send(count) click Go `times` times, a batch at a time, each sent
    while the game is stopped and taken in once it has answered after them:
    its innermost wait runs only between that answer and the next stop, far
    less than a wait takes, however busy the machine. Returns the longest
    processor time the game took between two stops; fails, with it, where
    the game ended before the last click."""
    pid = game.process.pid
    longest = 0
    started = main_thread_seconds(pid)
    for done in range(0, times, batch):
        os.kill(pid, signal.SIGSTOP)
        longest = max(longest, main_thread_seconds(pid) - started)
        try:
            send(min(batch, times - done))
        finally:
            started = main_thread_seconds(pid)
            os.kill(pid, signal.SIGCONT)
        if game.ended():
            raise AssertionError(f"the game ended before click {min(done + batch, times)} of "
                                 f"{times}; between two stops it ran for {longest * 1000:.1f} ms "
                                 "at most")
    return longest
