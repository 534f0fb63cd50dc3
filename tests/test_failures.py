# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the program answers before it needs a display (--help, --version, a
mistake on its command line), and how it fails where it cannot start or go
on, for want of a display or of memory for its stack: one line on standard
error, exit code 1, nothing left running. Whatever comes from outside, it
meets so, or starts and plays: the command line as Qt reads it, a
translation of the player's own (passed by, in one line, for the next that
holds), a session bus or a settings portal that does not answer as one, a
display that goes away while the game starts."""
import os
import random
import re
import resource
import shutil
import subprocess
import tempfile
import time

import pytest
from gi.repository import GLib

from desktop.fixtures import DISPLAYS, named_by_environment, on, option
from desktop.displays import start_xvfb
from desktop.capture import x_window_picture
from desktop.game import ENGLISH as ENGLISH_LOCALE
from desktop.game import MESSAGE
from desktop.input import aim, clicks, find_window, xdotool
from desktop.peers import BrokenPeer, OwnBus, accessibility_bus_stand_in, settings_portal
from desktop.play import Pace
from desktop.processes import emulated, wait_for
from desktop.session import session_bus
from expected import AT_START

# Far less address space than the game's stack takes, and enough for the rest.
SMALL_ADDRESS_SPACE = 1 << 30


@pytest.fixture(scope="module")
def version(request):
    return option(request, "program_version")


def arguments_named(value):
    """A test's id from the arguments among its parameters."""
    return " ".join(value) if isinstance(value, list) else None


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
    def run(*arguments, env=None, timeout=60):
        with tempfile.TemporaryDirectory() as runtime_dir:
            env = dict(env or without_display())
            env["XDG_RUNTIME_DIR"] = runtime_dir
            return subprocess.run([program, *arguments], env=env, capture_output=True,
                                  text=True, timeout=timeout)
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
], ids=arguments_named)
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


# A command line as Qt reads it: the last -visual counts, and the
# application's options take their values before the X11 plugin reads its
# own. What Qt takes, the game takes; what it leaves, the game refuses.
REFUSED_AS_QT_READS_IT = [
    # arguments, and the one line said
    (["-visual", "0x21", "-visual", "0xffff"],
     'the X display "{display}" has no visual 0xffff; -visual takes one of the display\'s, as '
     "xdpyinfo lists them."),
    (["-name", "-visual", "0xffff"], "unexpected argument '0xffff'; the game takes none."),
    (["-qwindowtitle", "-visual", "0xffff"], "unexpected argument '0xffff'; the game takes none."),
    (["-platform", "offscreen", "-visual", "0xffff"], "Unknown option 'visual'."),
]
TAKEN_AS_QT_READS_IT = [
    ["-visual", "0xffff", "-visual", "0x21"],
    ["--visual", "0x21"],
    # Qt takes a visual that is no number for none.
    ["-visual", "twenty"],
    # The X display that DISPLAY names.
    ["-display", ""],
]


@pytest.mark.parametrize("arguments, says", REFUSED_AS_QT_READS_IT, ids=arguments_named)
def test_what_qt_leaves_of_the_command_line_is_refused(run_program, xvfb, arguments, says):
    result = run_program(*arguments, env={**without_display(), "DISPLAY": xvfb})
    assert (result.returncode, result.stdout, result.stderr) == (
        1, "", "tavrenel: " + says.format(display=xvfb) + "\n")


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
@pytest.mark.parametrize("arguments", TAKEN_AS_QT_READS_IT, ids=arguments_named)
def test_what_qt_takes_of_the_command_line_is_taken(start_game, arguments):
    with tempfile.TemporaryFile("w+") as said:
        game = start_game(arguments=arguments, stderr=said)
        assert game.text("cmdGo") == "Go"
        game.stop()
        said.seek(0)
        assert "tavrenel:" not in said.read()


@pytest.mark.parametrize("arguments, what", [(["--help"], "help"), (["--version"], "version")],
                         ids=["--help", "--version"])
def test_an_answer_that_cannot_be_written_fails(program, arguments, what):
    with open("/dev/full", "w") as full:
        result = subprocess.run([program, *arguments], env=without_display(), stdout=full,
                                stderr=subprocess.PIPE, text=True, timeout=60)
    assert (result.returncode, result.stderr) == (
        1, f"tavrenel: cannot write the {what}: No space left on device.\n")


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
def installed_german():
    """The German translation the game finds in the data folders, and what it holds."""
    folders = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
    found = [os.path.join(folder, "tavrenel", "translations", "tavrenel_de.qm")
             for folder in folders.split(":")]
    installed = next((path for path in found if os.path.exists(path)), None)
    if installed is None:
        pytest.skip(f"no German translation in the data folders: {folders}")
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
    # Opened, it would wait for a writer for ever.
    "a named pipe": lambda path, installed, good: os.mkfifo(path),
    # Whole, but for "Go", which it translates no more: half German, half English.
    "one text left out": lambda path, installed, good: write(
        path, good.replace(b"\x06\x00\x00\x00\x02Go", b"\x06\x00\x00\x00\x02Gx")),
    # What a screen reader hears would have no score.
    "the score left out": lambda path, installed, good: write(
        path, good.replace("%1".encode("utf-16-be"), "%x".encode("utf-16-be"))),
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


def mutants(good, count):
    """`count` copies of a translation file, each with one byte changed,
    the same ones at every run."""
    chosen = random.Random(2)
    for _ in range(count):
        at = chosen.randrange(len(good))
        yield at, good[:at] + bytes([good[at] ^ chosen.randrange(1, 256)]) + good[at + 1:]


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
def test_a_byte_changed_anywhere_leaves_a_window_in_one_language(installed_german, start_game,
                                                                 runtime_dir):
    """Qt's own reader crashed on some of these, and took others half: the
    game reads each whole, or passes it by for the German installed."""
    _, good = installed_german
    with tempfile.TemporaryDirectory() as home:
        folder = os.path.join(home, ".local", "share", "tavrenel", "translations")
        os.makedirs(folder)
        for at, mutant in mutants(good, 12):
            write(os.path.join(folder, "tavrenel_de.qm"), mutant)
            with tempfile.TemporaryFile("w+") as said:
                game = start_game(stderr=said, HOME=home, XDG_DATA_HOME="", LANGUAGE="de",
                                  XDG_RUNTIME_DIR=runtime_dir)
                game.click("cmdGo")
                wait_for(lambda: game.process.poll() is not None
                         or not game.enabled("cmdGo"), what="the end of the game",
                         working=game.process.pid)
                assert game.process.poll() is None, f"byte {at} changed: ended"
                shown = [game.text(control) for control in ("cmdGo", "cmdClear", "lblStatus")]
                game.stop()
                said.seek(0)
                lines = without_qts_notes(said.read()).splitlines()
            assert not {"Go", "Clear Score", MESSAGE} & set(shown), f"byte {at} changed: {shown}"
            assert len(lines) <= 1, f"byte {at} changed: {lines}"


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


def played_once(game, said):
    """Plays a game to its end; gives what the game said meanwhile, Qt's own
    notes aside."""
    game.click("cmdGo")
    game.wait_for_the_end()
    assert game.process.poll() is None
    game.stop()
    said.seek(0)
    return without_qts_notes(said.read())


# A session bus that accepts the connection and then says nothing, or what no
# bus says, would hold the window back for ever, in Qt's accessibility as in
# the game: the game leaves it out, in one line, and no screen reader reads
# it. One that closes at once it meets as no bus at all.
LEFT_OUT = ("tavrenel: the session bus does not answer as a bus does; the game starts without "
            "it, unread by a screen reader and in its usual look.\n")
SESSION_BUSES = [("silent", LEFT_OUT), ("garbled", LEFT_OUT), ("closing", "")]


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
@pytest.mark.parametrize("kind, says", SESSION_BUSES, ids=[kind for kind, _ in SESSION_BUSES])
def test_a_session_bus_that_answers_not_as_one(desktop, program, tmp_path, kind, says):
    """Read from the X display alone: the window shows, and a click on Go
    shows the message once its wait has run out."""
    bus = BrokenPeer(str(tmp_path / "bus"), kind)
    with tempfile.TemporaryFile("w+") as said:
        game = subprocess.Popen([program], stderr=said, env={
            **os.environ, **ENGLISH_LOCALE, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={bus.path}"})
        try:
            window = find_window(game.pid)
            x, y, width, height = AT_START["lblStatus"][1]
            message = lambda: x_window_picture(window).crop(x, y, width, height).data  # noqa: E731
            before = message()
            xdotool(*aim(window, AT_START["cmdGo"][1]), *clicks(1, 0))
            wait_for(lambda: message() != before, what="the message", working=game.pid)
        finally:
            game.kill()
            game.wait()
            bus.close()
        said.seek(0)
        assert without_qts_notes(said.read()) == says


# Whatever the settings portal answers, or however it does not: the window
# keeps its look, says one line at most, and plays. The game runs on a bus of
# the test's own, with nothing on it but the stand-ins.
PORTAL_ANSWERS = [
    # ReadAll's signature, and the code that makes its answer (python3-dbusmock's)
    ("a{sv}", "ret = {'color-scheme': dbus.UInt32(1, variant_level=1)}"),
    ("a{ss}", "ret = {'color-scheme': 'prefer-dark'}"),
    ("s", "ret = 'dark'"),
    ("a{sa{sv}}", "ret = {'org.freedesktop.appearance': {'color-scheme': dbus.String("
                  "'dark', variant_level=1)}, 'org.kde.kdeglobals.Colors:Window': {"
                  "'ForegroundNormal': dbus.String('999,-1,x', variant_level=1)}}"),
    ("a{sa{sv}}", "raise dbus.exceptions.DBusException('none', "
                  "name='org.freedesktop.portal.Error.NotFound')"),
    # It never answers.
    ("a{sa{sv}}", "time.sleep(3600)"),
]
# SettingChanged in shapes no portal sends, and in one it does, many times.
SIGNALS = [
    ("su", GLib.Variant("s", "org.freedesktop.appearance"), GLib.Variant("u", 7)),
    ("ssv", GLib.Variant("s", "org.freedesktop.appearance"), GLib.Variant("s", "color-scheme"),
     GLib.Variant("v", GLib.Variant("(ii)", (1, 2)))),
    ("ssv", GLib.Variant("s", "org.gnome.desktop.interface"),
     GLib.Variant("s", "text-scaling-factor"), GLib.Variant("v", GLib.Variant("d", 1e308))),
    ("", ),
]


@pytest.fixture
def own_bus(accessibility):
    """A session bus of the test's own, where Qt finds the run's
    accessibility bus: its address."""
    address = session_bus().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, None, 0, -1, None).unpack()[0]
    bus = OwnBus()
    stand_in = accessibility_bus_stand_in(bus.start(), address)
    yield bus.address
    stand_in.close()
    bus.close()


@pytest.mark.parametrize("desktop", on("x11", "weston"), indirect=True)
@pytest.mark.parametrize("signature, code", PORTAL_ANSWERS, ids=[
    f"{signature} {code.split()[0]}" for signature, code in PORTAL_ANSWERS])
def test_whatever_the_settings_portal_says(start_game, own_bus, signature, code):
    portal = settings_portal(own_bus)
    # From another on the bus: the portal may be busy never answering.
    signals = settings_portal(own_bus, "org.tavrenel.Signals")
    try:
        portal.add_method("ReadAll", "as", signature, code)
        portal.add_method("Read", "ss", "v", "ret = dbus.String('large', variant_level=1)")
        with tempfile.TemporaryFile("w+") as said:
            game = start_game(stderr=said, DBUS_SESSION_BUS_ADDRESS=own_bus)
            for shape, *values in SIGNALS * 100:
                signals.emit("SettingChanged", shape, *values)
            assert len(played_once(game, said).splitlines()) <= 1
    finally:
        signals.close()
        portal.close()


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


@pytest.mark.parametrize("desktop", on("x11"), indirect=True)
def test_many_languages_and_data_folders(start_game):
    """The last of ten thousand languages, none of them the game's but it,
    found in none of three hundred data folders but the game's own."""
    game = start_game(LANGUAGE=":".join([f"x{n}_YY" for n in range(9999)] + ["de"]),
                      XDG_DATA_DIRS=":".join(f"/nonexistent/tavrenel/{n}" for n in range(300)))
    assert game.text("cmdGo") == GERMAN


def test_a_platform_with_no_screen(run_program):
    """Qt's framebuffer platform, with no framebuffer to draw on."""
    if os.path.exists("/dev/fb0"):
        pytest.skip("this machine has a framebuffer, which the platform may draw on")
    result = run_program("-platform", "linuxfb")
    assert (result.returncode, result.stdout, result.stderr) == (
        1, "", 'tavrenel: cannot open the platform "linuxfb"; the game needs a graphical '
        "display.\n")


def start_weston(runtime_dir):
    """A headless Weston of nothing but its own in `runtime_dir`: its socket's name."""
    server = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--socket=tavrenel-starting", "--no-config",
         "--idle-time=0"], env={**os.environ, "XDG_RUNTIME_DIR": runtime_dir},
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(os.path.join(runtime_dir, "tavrenel-starting")),
             what="Weston's socket", working=server.pid)
    return server, "tavrenel-starting"


def start_display(name, runtime_dir):
    """The display, and the environment that names it alone."""
    if name == "x11":
        server, display = start_xvfb()
        return server, {"DISPLAY": display}
    server, display = start_weston(runtime_dir)
    return server, {"WAYLAND_DISPLAY": display}


@pytest.mark.parametrize("name", ["x11", "wayland"])
def test_the_display_goes_away_while_the_game_starts(program, name):
    """At moments throughout its start, the same ones at every run: Qt's X11
    plugin crashes where the server goes while it opens the display, and its
    Wayland plugin ends the program itself."""
    moments = random.Random(3)
    for _ in range(12):
        moment = moments.uniform(0, 0.3)
        with tempfile.TemporaryDirectory() as runtime_dir, \
                tempfile.TemporaryFile("w+") as said:
            server, names = start_display(name, runtime_dir)
            game = subprocess.Popen([program], stderr=said, env={
                **without_display(), **names, "XDG_RUNTIME_DIR": runtime_dir})
            time.sleep(moment)
            server.kill()
            server.wait()
            wait_for(lambda: game.poll() is not None, what="the game to end",
                     working=game.pid)
            said.seek(0)
            lines = without_qts_notes(said.read()).splitlines()
        assert (game.returncode, len(lines)) == (1, 1), f"{moment * 1000:.0f} ms: {lines}"


def test_a_wayland_compositor_that_closes_at_once(program, tmp_path):
    compositor = BrokenPeer(str(tmp_path / "wayland-closing"), "closing")
    try:
        result = subprocess.run([program], capture_output=True, text=True, timeout=60, env={
            **without_display(), "XDG_RUNTIME_DIR": str(tmp_path),
            "WAYLAND_DISPLAY": "wayland-closing"})
    finally:
        compositor.close()
    assert (result.returncode, result.stdout) == (1, "")
    # Qt 6.4 finds the connection broken, Qt 6.8 and later the display not
    # to be opened.
    assert without_qts_notes(result.stderr) in (
        "The Wayland connection broke. Did the Wayland compositor die?\n",
        'tavrenel: cannot open the Wayland display "wayland-closing"; the game needs a '
        "graphical display.\n")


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
