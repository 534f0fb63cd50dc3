"""How the game stands against the bare Qt it runs on, on X11 (Xvfb) and on
Wayland (a headless Weston). Prints one `name: value` line for each figure,
its Wayland twin ending in `_wayland`, then a table made from them; exits
with 1, naming them, where figures miss their targets.

Counts of instructions come from valgrind's callgrind: they are the same on
a busy machine as on a quiet one, and the targets are set on them. Times and
memory depend on the machine and on what else it runs.
Usage: dbus-run-session -- python3 bench.py path/to/tavrenel path/to/bench-programs"""
import glob
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from desktop import (ENGLISH, Pace, WaylandDesktop, XDesktop, XGame,  # noqa: E402
                     cpu_seconds, resident_mib, start_until_shown, wait_for)

PASSES = 99_999
# Figure: its test and the target it says, for X11 and Wayland alike.
TARGETS = {
    "pass_ratio": (lambda value: value <= 1.02, "at most 1.02"),
    "startup_ratio": (lambda value: value <= 1.0, "at most 1.0"),
    "idle_cpu_s": (lambda value: value <= 0.05, "at most 0.05"),
    "ticks_60s": (lambda value: abs(value - 600) <= 1, "600, within 1"),
}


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
    return figures


def a_long_game(game):
    """Ticks in the first 60 s of a game kept going by clicks a quarter of a
    wait apart, and the memory of 100,000 pending waits."""
    figures = {}
    pace = Pace(XGame, game)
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
    ("one wait of 99,999 passes", "wait_ms", "ms", True),
    ("start until the first frame", "startup_ms", "ms", True),
    ("idle: processor time in 5 s", "idle_cpu_s", "s", True),
    ("idle: resident memory", "idle_rss_mib", "MiB", True),
    ("ticks in 60 s of one game", "ticks_60s", "", True),
    ("resident memory, 100,000 waits", "rss_mib_at_100000_waits", "MiB", True),
    ("memory per pending wait", "bytes_per_pending_wait", "B", True),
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
    # Only the first display's games are read through the accessibility bus.
    # Both programs start on a desktop whose settings portal runs and answers
    # (desktop.SettingsPortal): the game reads the desktop's look before its
    # first frame.
    for desktop, suffix in ((XDesktop, ""), (WaylandDesktop, "_wayland")):
        print(f"{desktop.__name__}...", file=sys.stderr)
        with desktop():
            figures.update({name + suffix: value
                            for name, value in measure(game, bare, passes).items()})
            if desktop is XDesktop:
                figures.update(a_long_game(game))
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
