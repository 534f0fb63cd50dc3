# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the program answers before it needs a display (--help, --version, a
mistake on its command line), and how it fails where it cannot start or go
on, for want of a display or of memory for its stack: one line on standard
error, exit code 1, nothing left running. A translation of the player's own
that cannot be read is passed by, in one line, for the next that holds."""
import os
import random
import re
import resource
import shutil
import subprocess
import tempfile

import pytest

from desktop.fixtures import DISPLAYS, named_by_environment, on, option
from desktop.displays import start_xvfb
from desktop.play import Pace
from desktop.processes import emulated

# Far less address space than the game's stack takes, and enough for the rest.
SMALL_ADDRESS_SPACE = 1 << 30


@pytest.fixture(scope="module")
def version(request):
    return option(request, "program_version")


def without_display():
    return {name: value for name, value in os.environ.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY")}


def without_qts_notes(said):
    """What the game said, without Qt's own notes: a line of one of Qt's
    logging categories (Qt 6.11 writes one where the tests' libatspi 2.62, on
    forky, asks the window for what Qt does not implement), and its note that
    it took C.UTF-8 for a locale that is none (Qt 6.8 and later)."""
    said = re.sub(r"Detected locale .*?for more information\.\n", "", said, flags=re.S)
    return "".join(line for line in said.splitlines(keepends=True)
                   if not re.match(r"qt(\.\w+)+: ", line))


@pytest.fixture
def run_program(program):
    """Runs the program with a runtime folder of its own, and by default no
    display; gives what it did."""
    def run(*arguments, env=None):
        with tempfile.TemporaryDirectory() as runtime_dir:
            env = env or without_display()
            env["XDG_RUNTIME_DIR"] = runtime_dir
            return subprocess.run([program, *arguments], env=env, capture_output=True,
                                  text=True, timeout=60)
    return run


@pytest.fixture
def xvfb():
    """An X display of its own, with nothing else: its name."""
    server, name = start_xvfb()
    yield name
    server.kill()
    server.wait()


# The command line.
# Options of Qt's application classes, on any platform, and of its X11
# plugin: the game leaves each to Qt.
QT_OPTIONS = [
    "-qwindowtitle", "T", "-qwindowgeometry", "200x100+0+0", "-qwindowicon", "none.png",
    "-style", "fusion", "-style=fusion", "-stylesheet=/dev/null", "-reverse", "-session", "s",
    "-platformtheme", "none", "-platformpluginpath", "/nonexistent",
]
X11_OPTIONS = [
    "-name", "tavrenel-test", "-title", "T", "-icon", "none.png", "-visual", "0x21",
    "-nograb", "-dograb", "-geometry", "200x100",
]


@pytest.mark.parametrize("arguments, says", [
    # what standard output holds: each without a display
    (["--help"], "Usage: "),
    (["-h"], "  -v, --version "),
    (["--version"], "tavrenel {version}\n"),
    (["-style", "fusion", "--version"], "tavrenel {version}\n"),
], ids=" ".join)
def test_answered_without_a_display(run_program, version, arguments, says):
    result = run_program(*arguments)
    assert (result.returncode, result.stderr) == (0, "")
    assert says.format(version=version) in result.stdout


def test_help_lists_every_option_of_the_game(run_program):
    said = run_program("--help").stdout
    options = [line.split()[:2] for line in said.splitlines() if line.startswith("  -")]
    assert options == [["-h,", "--help"], ["-v,", "--version"]]


@pytest.mark.parametrize("arguments, complains", [
    # what standard error says
    (["--no-such-option"], "tavrenel: Unknown option 'no-such-option'.\n"),
    (["-x"], "tavrenel: Unknown option 'x'.\n"),
    (["extra"], "tavrenel: unexpected argument 'extra'; the game takes none.\n"),
    ([*QT_OPTIONS, "--no-such-option"], "tavrenel: Unknown option 'no-such-option'.\n"),
], ids=["--no-such-option", "-x", "extra", "Qt's options, then --no-such-option"])
def test_what_qt_leaves_is_refused_in_one_line(run_program, arguments, complains):
    """On the display that -platform names, in place of any in the
    environment: Qt takes its own options, and the rest is refused."""
    result = run_program("-platform", "offscreen", *arguments)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", complains)


@pytest.mark.parametrize("visual, complains", [
    ("0xffff", 'the X display "{display}" has no visual 0xffff; -visual takes one of the '
               "display's, as xdpyinfo lists them"),
    ("0", 'the X display "{display}" has no visual 0;'),
])
def test_a_visual_the_x_display_lacks_is_refused(run_program, xvfb, visual, complains):
    """Qt 6.4 ends in a segmentation fault on a visual the display lacks."""
    result = run_program("-display", xvfb, "-visual", visual)
    assert (result.returncode, result.stdout) == (1, "")
    assert len(result.stderr.splitlines()) == 1, result.stderr
    assert "tavrenel: " + complains.format(display=xvfb) in result.stderr


def test_the_x11_plugin_takes_its_options(run_program, xvfb):
    """-display alone names the X display; the X11 plugin takes it, and its
    other options, out of the command line."""
    result = run_program("-display", xvfb, *QT_OPTIONS, *X11_OPTIONS, "--no-such-option")
    assert (result.returncode, result.stdout, result.stderr) == (
        1, "", "tavrenel: Unknown option 'no-such-option'.\n")


# A German player's own translation folder, as a new user would fill it,
# holding a tavrenel_de.qm that cannot be used: the game passes it by in one
# line, and starts in the German that is installed.
GERMAN, ENGLISH = "Los", "Go"


@pytest.fixture(scope="module")
def installed_german(program):
    """The German translation beside the program, and what it holds."""
    installed = os.path.join(os.path.dirname(program), "share", "tavrenel", "translations",
                             "tavrenel_de.qm")
    if not os.path.exists(installed):
        pytest.skip(f"no German translation beside the program: {installed}")
    with open(installed, "rb") as good:
        return installed, good.read()


@pytest.fixture(scope="module")
def runtime_dir():
    with tempfile.TemporaryDirectory() as folder:
        yield folder


@pytest.fixture
def play(start_game, runtime_dir):
    """Starts the game; gives its Go's text and what it said on standard error."""
    def play(**environment):
        with tempfile.TemporaryFile("w+") as said:
            game = start_game(stderr=said, XDG_RUNTIME_DIR=runtime_dir, **environment)
            text = game.text("cmdGo")
            game.stop()
            said.seek(0)
            return text, without_qts_notes(said.read())
    return play


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


# What the player's tavrenel_de.qm is: made from its path, and the installed
# German translation's path and bytes.
BAD_TRANSLATIONS = {
    "empty": lambda path, installed, good: write(path, b""),
    # Qt loads it, and it translates nothing.
    "cut to its first 100 bytes": lambda path, installed, good: write(path, good[:100]),
    # Qt loads it, as a translation of nothing at all.
    "cut to its first 16 bytes": lambda path, installed, good: write(path, good[:16]),
    "random bytes": lambda path, installed, good: write(
        path, random.Random(1).randbytes(len(good))),
    "a folder": lambda path, installed, good: os.mkdir(path),
    # Read, it would turn the game French.
    "unreadable": lambda path, installed, good: (
        shutil.copy(os.path.join(os.path.dirname(installed), "tavrenel_fr.qm"), path),
        os.chmod(path, 0)),
}


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
@pytest.mark.parametrize("what", BAD_TRANSLATIONS)
def test_a_file_that_cannot_be_read_is_passed_by_in_one_line(installed_german, play, what):
    installed, good = installed_german
    if what == "unreadable" and os.geteuid() == 0:
        pytest.skip("root reads a file of mode 000: unreadable it cannot be here")
    with tempfile.TemporaryDirectory() as home:
        folder = os.path.join(home, ".local", "share", "tavrenel", "translations")
        os.makedirs(folder)
        path = os.path.join(folder, "tavrenel_de.qm")
        BAD_TRANSLATIONS[what](path, installed, good)
        text, said = play(HOME=home, XDG_DATA_HOME="", LANGUAGE="de")
    assert text == GERMAN
    assert said == f"tavrenel: the translation {path} cannot be read; the game passes it by.\n"


NONE_THERE = [
    ({"LANGUAGE": "xx_YY"}, ENGLISH),
    ({"LANGUAGE": "", "LANG": "not a locale"}, ENGLISH),
    # The German beside the program.
    ({"LANGUAGE": "de", "XDG_DATA_HOME": "/nonexistent/tavrenel",
      "XDG_DATA_DIRS": "/nonexistent/tavrenel"}, GERMAN),
]


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
@pytest.mark.parametrize("environment, text", NONE_THERE, ids=named_by_environment(NONE_THERE))
def test_a_locale_or_a_data_folder_that_is_none(installed_german, play, environment, text):
    """The game says nothing; Fontconfig may say a line of its own about a
    locale name that is not one."""
    shown, said = play(**environment)
    assert shown == text
    assert len(said.splitlines()) <= 1, said
    assert "tavrenel:" not in said


def built_with_address_sanitizer(program):
    needed = subprocess.run(["readelf", "--dynamic", program], check=True, capture_output=True,
                            text=True).stdout
    return "libasan" in needed


CANNOT_START = [
    # environment, what the one line says
    ({}, "the game needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set"),
    ({"DISPLAY": ":987"}, 'cannot open the X display ":987"; the game needs a graphical display'),
    ({"WAYLAND_DISPLAY": "tavrenel-none"},
     'cannot open the Wayland display "tavrenel-none"; the game needs a graphical display'),
    ({"WAYLAND_DISPLAY": "tavrenel-none", "DISPLAY": ":987"},
     'cannot open the Wayland display "tavrenel-none" or the X display ":987"; '
     'the game needs a graphical display'),
    ({"DISPLAY": ":987", "address space": SMALL_ADDRESS_SPACE},
     "tavrenel: cannot reserve the game's stack: Cannot allocate memory."),
]


@pytest.mark.parametrize("case, says", CANNOT_START, ids=named_by_environment(CANNOT_START))
def test_it_cannot_start_in_one_line_and_exit_code_one(program, case, says):
    case = dict(case)
    limit = case.pop("address space", None)
    if limit and built_with_address_sanitizer(program):
        pytest.skip("AddressSanitizer needs far more address space than any limit leaves")
    if limit and emulated(program) == 1:
        pytest.skip("qemu-user takes a 32-bit program's whole 4 GiB when it starts, and keeps "
                    "the program's own limits from it: no limit reaches the game")
    with tempfile.TemporaryDirectory() as runtime_dir:
        env = {**without_display(), "XDG_RUNTIME_DIR": runtime_dir, **case}
        result = subprocess.run(
            [program], env=env, capture_output=True, text=True, timeout=20,
            preexec_fn=limit and (lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))))
    assert result.stdout == ""
    assert result.returncode == 1, result.stderr
    assert len(result.stderr.splitlines()) == 1, result.stderr
    assert says in result.stderr


# The X server or the Wayland compositor ends in the middle of a game: the
# program says so in one line and ends at once, with code 1, however many
# waits are pending. Left to finish, those waits would take a while.
WAITS = 300


@pytest.mark.parametrize("name, says", [
    # the desktop, and how the line begins
    ("x11", "The X11 connection broke"),
    ("gnome", "The Wayland connection broke"),
], ids=["x11", "gnome"])
@pytest.mark.parametrize("waits", [WAITS, 0], ids=[f"{WAITS} waits", "no wait"])
def test_the_display_goes_away(accessibility, program, name, says, waits):
    with DISPLAYS[name]() as display, tempfile.TemporaryFile("w+") as stderr:
        # Far less than the pending waits take to run out, and far more than
        # ending at once takes.
        allowance = WAITS * Pace(lambda: display.game(program)).gap_ms / 1000
        game = display.game(program, stderr=stderr)
        try:
            if waits:
                game.click("cmdGo", times=waits)
            # Only what it says from the display's end on.
            said_before = os.fstat(stderr.fileno()).st_size
            display.crash()
            assert game.exit_code(timeout=allowance) == 1
        finally:
            game.stop()
        stderr.seek(said_before)
        said = without_qts_notes(stderr.read())
    assert len(said.splitlines()) == 1, said
    assert said.startswith(says), said
