# SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""How the game stands against the bare Qt it runs on, on X11 (Xvfb) and on
Wayland (a headless Weston). Prints one `name: value` line for each figure,
its Wayland twin ending in `_wayland`, then a table made from them; exits
with 1, naming them, where figures miss their targets.

Counts of instructions come from valgrind's callgrind: they are the same on
a busy machine as on a quiet one, and the targets are set on them. Times and
memory depend on the machine and on what else it runs.
Usage: PYTHONPATH=tests python3 bench/bench.py path/to/tavrenel path/to/bench-programs"""
import glob
import os
import platform
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import display

from desktop.accessibility import AccessibilityBus
from desktop.capture import WAYLAND_ID, start_until_shown
from desktop.displays import Mutter, Weston, Xvfb
from desktop.game import ENGLISH, MESSAGE, Game, XGame
from desktop.input import clicks, xdotool
from desktop.peers import BrokenPeer
from desktop.play import Pace
from desktop.processes import cpu_seconds, resident_mib, wait_for
from desktop.session import Session

PASSES = 99_999
# Figure: its test and the target it says, for X11 and Wayland alike.
TARGETS = {
    "pass_ratio": (lambda value: value <= 1.02, "at most 1.02"),
    "startup_ratio": (lambda value: value <= 1.0, "at most 1.0"),
    "idle_cpu_s": (lambda value: value <= 0.05, "at most 0.05"),
    "ticks_60s": (lambda value: abs(value - 600) <= 1, "600, within 1"),
    # Nothing kept per game. The memory allowed is what glibc's malloc, the
    # allocator of the game and of Qt, may keep of what was freed: in each
    # arena up to its trim threshold, 128 KiB, above the highest chunk in use,
    # and each of the game's 4 threads allocates in an arena of its own.
    "soak_rss_kib_growth": (lambda value: value <= 4 * 128, "at most 512 KiB"),
    "soak_fds_growth": (lambda value: value == 0, "0"),
    "soak_x_resources_growth": (lambda value: value == 0, "0"),
    "soak_objects_growth": (lambda value: value == 0, "0"),
}
SOAK_GAMES = 1000
# Nested clicks in each game of the soak, after the first.
SOAK_NESTED = 2


def callgrind(command, *options, language=ENGLISH):
    """Runs `command` under callgrind, in English or in the `language` that
    environment variables give; returns the total instructions of each part
    it dumps, and the process, which has ended or is still running."""
    folder = tempfile.mkdtemp(prefix="tavrenel-callgrind-")
    process = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file="
                                + os.path.join(folder, "out"), *options, *command],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env={**os.environ, **language})
    return process, folder


def instructions(dump):
    """The instructions a finished dump of callgrind counts, or None."""
    with open(dump) as lines:
        for line in lines:
            if line.startswith("totals:"):
                return int(line.split()[1])
    return None


def pass_instructions(passes, subject):
    """Instructions of one pass of event processing with nothing waiting: the
    median of three rounds of 10,000."""
    # Callgrind honours only one of two options that give the same pattern.
    process, folder = callgrind([passes, subject, "3", "10000"], "--collect-atstart=no",
                                "--toggle-collect=*makePasses*",
                                "--dump-after=(anonymous namespace)::makePasses*")
    process.wait()
    rounds = [instructions(dump) for dump in sorted(glob.glob(os.path.join(folder, "out.*")))]
    return statistics.median(rounds) / 10000


def startup_instructions(command, language=ENGLISH):
    """Instructions from the start of the program until it hands its first
    frame to the display."""
    process, folder = callgrind(command, "--dump-before=QBackingStore::flush*",
                                language=language)
    first = os.path.join(folder, "out.1")
    try:
        return wait_for(lambda: os.path.exists(first) and instructions(first),
                        timeout=60, what="the first frame under callgrind", working=process.pid)
    finally:
        process.kill()
        process.wait()


def wait_ms(passes):
    """How long 99,999 passes take, for the game and for the bare program: the
    length of one wait, which a click on Go buys. The medians of fifteen
    rounds each, taken in turns, so that both meet the same load."""
    rounds = {"game": [], "bare": []}
    for _ in range(5):
        for subject, taken in rounds.items():
            out = subprocess.run([passes, subject, "3", str(PASSES)], check=True,
                                 capture_output=True, text=True).stdout
            taken += [float(line) for line in out.split()]
    return statistics.median(rounds["game"]), statistics.median(rounds["bare"])


def startup_ms(command):
    process, seconds = start_until_shown(command)
    process.kill()
    process.wait()
    # The display server tidies up after the process for a while yet; the
    # next start-up measured should not pay for that.
    time.sleep(0.2)
    return seconds * 1000


def idle(command):
    """Processor seconds in 5 s with the window shown and nothing to do, and
    the memory held meanwhile."""
    process, _ = start_until_shown(command)
    try:
        time.sleep(1)
        before = cpu_seconds(process.pid)
        time.sleep(5)
        return cpu_seconds(process.pid) - before, resident_mib(process.pid)
    finally:
        process.kill()
        process.wait()


def measure(game, bare, passes):
    """The figures that the game and the bare program have on this display."""
    figures = {}
    for tail, command, subject in (("", [game], "game"), ("_bare", [bare], "bare")):
        figures["pass_instructions" + tail] = pass_instructions(passes, subject)
        figures["startup_instructions" + tail] = statistics.median(
            startup_instructions(command) for _ in range(3))
        figures["idle_cpu_s" + tail], figures["idle_rss_mib" + tail] = idle(command)
    figures["wait_ms"], figures["wait_ms_bare"] = wait_ms(passes)
    # In turns, so that both meet the same load.
    turns = [(startup_ms([game]), startup_ms([bare])) for _ in range(15)]
    figures["startup_ms"] = statistics.median(game for game, _ in turns)
    figures["startup_ms_bare"] = statistics.median(bare for _, bare in turns)
    figures["pass_ratio"] = figures["pass_instructions"] / figures["pass_instructions_bare"]
    figures["startup_ratio"] = (figures["startup_instructions"]
                                / figures["startup_instructions_bare"])
    # The game in Hindi, with the fonts of its script, against bare Qt's English.
    figures["startup_instructions_hindi"] = statistics.median(
        startup_instructions([game], {**ENGLISH, "LANGUAGE": "hi"}) for _ in range(3))
    figures["startup_ratio_hindi"] = (figures["startup_instructions_hindi"]
                                      / figures["startup_instructions_bare"])
    # In Burmese, whose script takes a font of its own, likewise.
    figures["startup_instructions_burmese"] = statistics.median(
        startup_instructions([game], {**ENGLISH, "LANGUAGE": "my"}) for _ in range(3))
    figures["startup_ratio_burmese"] = (figures["startup_instructions_burmese"]
                                        / figures["startup_instructions_bare"])
    figures["startup_ms_silent_bus"], figures["startup_ms_no_bus"] = startup_with_a_silent_bus(
        game)
    return figures


def startup_with_a_silent_bus(game):
    """Start-up with a session bus that accepts the connection and says
    nothing, which the game waits for a while before it leaves it out, and
    with none at all: the medians of five, taken in turns."""
    with tempfile.TemporaryDirectory() as folder:
        bus = BrokenPeer(os.path.join(folder, "bus"), "silent")
        try:
            turns = [(startup_ms(["env", f"DBUS_SESSION_BUS_ADDRESS=unix:path={bus.path}", game]),
                      startup_ms(["env", "DBUS_SESSION_BUS_ADDRESS=disabled:", game]))
                     for _ in range(5)]
        finally:
            bus.close()
    return (statistics.median(silent for silent, _ in turns),
            statistics.median(none for _, none in turns))


def a_long_game(game):
    """Ticks in the first 60 s of a game kept going by clicks a quarter of a
    wait apart, and the memory of 100,000 pending waits."""
    figures = {}
    pace = Pace(lambda: XGame(game))
    played = XGame(game)
    try:
        clicks, gap_ms = pace.over(62)
        clicking = subprocess.Popen(["xdotool", *played.aim("cmdGo"),
                                     "click", "--repeat", str(clicks), "--delay", str(gap_ms), "1"])
        first_tick = wait_for(lambda: played.text("time") == "1" and time.monotonic(),
                              what="the first tick", every=0.002)
        # Half a tick after the 601st is due.
        time.sleep(first_tick + 60.05 - time.monotonic())
        figures["ticks_60s"] = int(played.text("time")) - 1
        clicking.wait()
        played.wait_for_the_end()
    finally:
        played.stop()
    nested = XGame(game)
    try:
        before = resident_mib(nested.process.pid)
        nested.nest(100_000)
        # The wait 100,000 deep lasts about a hundred times as long as the first.
        nested.wait_for_the_end(timeout=60)
        figures["rss_mib_at_100000_waits"] = resident_mib(nested.process.pid)
        figures["bytes_per_pending_wait"] = (
            (figures["rss_mib_at_100000_waits"] - before) * 2**20 / 100_000)
    finally:
        nested.stop()
    return figures


def until_idle(pid, quiet_s):
    """Waits until the game's main thread has slept for `quiet_s` all along:
    a pending wait runs or is ready to run, but for where it waits on the
    display. Its state is looked at every few milliseconds, and its
    processor time besides, which counts what ran between two looks."""
    def state_and_time():
        with open(f"/proc/{pid}/task/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return fields[0], fields[11:13]
    while True:
        _, before = state_and_time()
        deadline = time.monotonic() + quiet_s
        while time.monotonic() < deadline:
            time.sleep(0.003)
            state, now = state_and_time()
            if state != "S" or now != before:
                break
        else:
            return


def open_fds(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def x_resources(window):
    """The X server's resources of the client that owns `window`, by type,
    as the X-Resource extension counts them: python-xlib knows its requests
    wherever the server has it."""
    connection = display.Display()
    try:
        for client in connection.res_query_clients().clients:
            if int(window) & ~client.resource_mask == client.resource_base:
                counts = connection.res_query_client_resources(client.resource_base).types
                return {connection.get_atom_name(count.resource_type): count.count
                        for count in counts}
    finally:
        connection.close()
    raise AssertionError(f"no X client owns window {window}")


class WaylandObjects:
    """The objects of a Wayland client alive at a moment, from its protocol
    log (WAYLAND_DEBUG=client): each made by a `new id`, and gone when the
    compositor deletes the id the client made it with, or when the client
    destroys or releases one the compositor made."""

    NEW = re.compile(rf"new id \w+{WAYLAND_ID}")
    GONE = re.compile(r"(?:wl_display[@#]1\.delete_id\((\d+)\))"
                      rf"|(?:-> \w+{WAYLAND_ID}\.(?:destroy|release)\(\))")

    def __init__(self, log):
        self.log, self.alive, self.unread = log, set(), ""

    def count(self):
        *lines, self.unread = (self.unread + self.log.read()).split("\n")
        for line in lines:
            for found in self.NEW.finditer(line):
                self.alive.add(int(found[1]))
            gone = self.GONE.search(line)
            if gone:
                made = int(gone[1] or gone[2])
                if gone[1] or made >= 0xff000000:
                    self.alive.discard(made)
        return len(self.alive)


def soak(game_program, gnome=None):
    """1,000 games in one run of the program, each Go with a few clicks
    nested in it, played to its end, then Clear Score: the memory, the open
    files and the X resources or Wayland objects of the program after game
    10 and after the last. Each game's clicks are sent while the game is
    stopped, so that they nest however busy the machine."""
    on_wayland = gnome is not None
    with tempfile.NamedTemporaryFile("w") as log, open(log.name) as reading:
        if on_wayland:
            game = Game(game_program, stderr=log, WAYLAND_DEBUG="client")
            objects = WaylandObjects(reading)
        else:
            game = XGame(game_program)
        pid = game.process.pid
        # Qt's Wayland plugin waits up to 100 ms for the compositor's word
        # that a frame was shown before it draws the next, in a wait too.
        quiet_s = 0.15 if on_wayland else 0.02
        # Where to click, asked while the game answers.
        go, clear = ([] if on_wayland else game.aim(control) for control in ("cmdGo", "cmdClear"))

        def send(keys_or_clicks):
            os.kill(pid, signal.SIGSTOP)
            try:
                keys_or_clicks()
            finally:
                os.kill(pid, signal.SIGCONT)

        def play_one():
            if on_wayland:
                gnome.keyboard.tab_to(game, "cmdGo")
                send(lambda: gnome.keyboard.type("space", times=1 + SOAK_NESTED))
            else:
                send(lambda: xdotool(*go, *clicks(1 + SOAK_NESTED, 0)))
            wait_for(lambda: game.text("lblStatus") == MESSAGE, what="the end of a game",
                     working=pid, every=0.01)
            # The waits further out run out too.
            until_idle(pid, quiet_s)
            if on_wayland:
                gnome.keyboard.tab_to(game, "cmdClear")
                gnome.keyboard.type("space")
            else:
                xdotool(*clear, *clicks(1, 0))
            wait_for(lambda: game.enabled("cmdGo"), what="Go after Clear Score", every=0.01)

        def look():
            until_idle(pid, quiet_s)
            kept = objects.count() if on_wayland else sum(x_resources(game.x_id).values())
            return {"rss_kib": resident_mib(pid) * 1024, "fds": open_fds(pid),
                    "objects" if on_wayland else "x_resources": kept}

        started = time.monotonic()
        try:
            for played in range(1, SOAK_GAMES + 1):
                play_one()
                if played == 10:
                    early = look()
            late = look()
        finally:
            game.stop()
    tail = "_wayland" if on_wayland else ""
    figures = {"soak_s" + tail: time.monotonic() - started}
    for name in early:
        figures[f"soak_{name}_10{tail}"] = early[name]
        figures[f"soak_{name}_{SOAK_GAMES}{tail}"] = late[name]
        figures[f"soak_{name}_growth{tail}"] = late[name] - early[name]
    return figures


def machine():
    with open("/proc/cpuinfo") as cpuinfo:
        model = next((line.split(":", 1)[1].strip() for line in cpuinfo
                      if line.startswith("model name")), platform.machine())
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}"


# The table: a heading, then each figure's name as the lines give it (the
# game's, the bare program's after it), its unit, and whether it depends on
# the machine's load.
ROWS = [
    ("one pass of event processing", "pass_instructions", "instructions", False),
    ("  ratio, game to bare Qt", "pass_ratio", "", False),
    ("start until the first frame", "startup_instructions", "instructions", False),
    ("  ratio, game to bare Qt", "startup_ratio", "", False),
    ("  the game in Hindi", "startup_instructions_hindi", "instructions", False),
    ("  ratio, Hindi to bare Qt", "startup_ratio_hindi", "", False),
    ("  the game in Burmese", "startup_instructions_burmese", "instructions", False),
    ("  ratio, Burmese to bare Qt", "startup_ratio_burmese", "", False),
    ("one wait of 99,999 passes", "wait_ms", "ms", True),
    ("start until the first frame", "startup_ms", "ms", True),
    ("  with a silent session bus", "startup_ms_silent_bus", "ms", True),
    ("  with no session bus", "startup_ms_no_bus", "ms", True),
    ("idle: processor time in 5 s", "idle_cpu_s", "s", True),
    ("idle: resident memory", "idle_rss_mib", "MiB", True),
    ("ticks in 60 s of one game", "ticks_60s", "", True),
    ("resident memory, 100,000 waits", "rss_mib_at_100000_waits", "MiB", True),
    ("memory per pending wait", "bytes_per_pending_wait", "B", True),
    ("soak: resident memory, game 10", "soak_rss_kib_10", "KiB", True),
    ("  after game 1,000", "soak_rss_kib_1000", "KiB", True),
    ("  growth", "soak_rss_kib_growth", "KiB", True),
    ("soak: open files, game 10", "soak_fds_10", "", False),
    ("  after game 1,000", "soak_fds_1000", "", False),
    ("  growth", "soak_fds_growth", "", False),
    ("soak: X resources, game 10", "soak_x_resources_10", "", False),
    ("  after game 1,000", "soak_x_resources_1000", "", False),
    ("  growth", "soak_x_resources_growth", "", False),
    ("soak: Wayland objects, game 10", "soak_objects_10", "", False),
    ("  after game 1,000", "soak_objects_1000", "", False),
    ("  growth", "soak_objects_growth", "", False),
    ("soak: 1,000 games", "soak_s", "s", True),
]


def table(lines):
    """The table made from the `name: value` lines."""
    values = dict(line.split(": ", 1) for line in lines)
    out = [f"{'':32} {'X11: game':>13} {'bare Qt':>13} {'Wayland: game':>14} {'bare Qt':>13}"
           f"  unit          target"]
    for what, name, unit, loaded in ROWS:
        cells = [values.get(name + tail, "") for tail in ("", "_bare", "_wayland", "_bare_wayland")]
        target = TARGETS.get(name, (None, ""))[1]
        unit = unit + (", load-dependent" if loaded else "")
        out.append(f"{what:32} {cells[0]:>13} {cells[1]:>13} {cells[2]:>14} {cells[3]:>13}"
                   f"  {unit:13} {target}".rstrip())
    return "\n".join(out)


def text(name, value):
    if isinstance(value, str):
        return value
    if "ratio" in name:
        return f"{value:.3f}"
    return f"{value:.0f}" if value >= 100 else f"{value:.2f}"


def main():
    game, folder = sys.argv[1], sys.argv[2]
    bare, passes = os.path.join(folder, "bare_window"), os.path.join(folder, "passes")
    figures = {"machine": machine(), "load_average_at_start": os.getloadavg()[0]}
    # Both programs start on a desktop whose settings portal runs and answers
    # (desktop.portals): the game reads the desktop's look before its first
    # frame. One accessibility bus, started before the displays, reads them all.
    with Session(), AccessibilityBus():
        for server, suffix in ((Xvfb, ""), (Weston, "_wayland")):
            print(f"{server.__name__}...", file=sys.stderr)
            with server():
                figures.update({name + suffix: value
                                for name, value in measure(game, bare, passes).items()})
                if server is Xvfb:
                    figures.update(a_long_game(game))
                    figures.update(soak(game))
        # GNOME's compositor types keys as a player keeps a game going.
        print("Mutter...", file=sys.stderr)
        with Mutter() as gnome:
            figures.update(soak(game, gnome))
    figures["load_average_at_end"] = os.getloadavg()[0]
    lines = [f"{name}: {text(name, value)}" for name, value in figures.items()]
    print("\n".join(lines) + "\n\n" + table(lines))
    missed = [name for name, value in figures.items()
              if name.removesuffix("_wayland") in TARGETS
              and not TARGETS[name.removesuffix("_wayland")][0](float(text(name, value)))]
    for name in missed:
        print(f"bench: {name} misses its target, "
              f"{TARGETS[name.removesuffix('_wayland')][1]}", file=sys.stderr)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
