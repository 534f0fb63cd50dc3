"""What the program answers before it needs a display (--help, --version, a
mistake on its command line), and how it fails where it cannot start or go
on, for want of a display or of memory for its stack: one line on standard
error, exit code 1, nothing left running. A translation of the player's own
that cannot be read is passed by, in one line, for the next that holds.
Usage: dbus-run-session -- python3 test_failures.py path/to/tavrenel version"""
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

from desktop.accessibility import AccessibilityBus
from desktop.displays import Mutter, Xvfb, start_xvfb
from desktop.game import Game, XGame
from desktop.play import Pace
from desktop.processes import emulated
from desktop.session import Session

PROGRAM = VERSION = None
# Far less address space than the game's stack takes, and enough for the rest.
SMALL_ADDRESS_SPACE = 1 << 30


def built_with_address_sanitizer():
    needed = subprocess.run(["readelf", "--dynamic", PROGRAM], check=True, capture_output=True,
                            text=True).stdout
    return "libasan" in needed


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


def setUpModule():
    # One for all the displays that come and go here: this process reads
    # windows only through the first it meets.
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())


class CommandLine(unittest.TestCase):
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
    ANSWERED = [
        # arguments, what standard output holds: each without a display
        (["--help"], "Usage: "),
        (["-h"], "  -v, --version "),
        (["--version"], "tavrenel {version}\n"),
        (["-style", "fusion", "--version"], "tavrenel {version}\n"),
    ]
    REFUSED = [
        # arguments, what standard error says
        (["--no-such-option"], "tavrenel: Unknown option 'no-such-option'.\n"),
        (["-x"], "tavrenel: Unknown option 'x'.\n"),
        (["extra"], "tavrenel: unexpected argument 'extra'; the game takes none.\n"),
        ([*QT_OPTIONS, "--no-such-option"], "tavrenel: Unknown option 'no-such-option'.\n"),
    ]

    def run_program(self, *arguments, env=None):
        with tempfile.TemporaryDirectory() as runtime_dir:
            env = env or without_display()
            env["XDG_RUNTIME_DIR"] = runtime_dir
            return subprocess.run([PROGRAM, *arguments], env=env, capture_output=True, text=True,
                                  timeout=60)

    def test_answered_without_a_display(self):
        for arguments, says in self.ANSWERED:
            with self.subTest(arguments=arguments):
                result = self.run_program(*arguments)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn(says.format(version=VERSION), result.stdout)

    def test_help_lists_every_option_of_the_game(self):
        said = self.run_program("--help").stdout
        options = [line.split()[:2] for line in said.splitlines() if line.startswith("  -")]
        self.assertEqual(options, [["-h,", "--help"], ["-v,", "--version"]])

    def test_what_qt_leaves_is_refused_in_one_line(self):
        """On the display that -platform names, in place of any in the
        environment: Qt takes its own options, and the rest is refused."""
        for arguments, complains in self.REFUSED:
            with self.subTest(arguments=arguments):
                result = self.run_program("-platform", "offscreen", *arguments)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, "", complains))

    def test_a_visual_the_x_display_lacks_is_refused(self):
        """Qt 6.4 ends in a segmentation fault on a visual the display lacks."""
        xvfb, display = start_xvfb()
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.kill)
        for visual, complains in [
            ("0xffff", f'the X display "{display}" has no visual 0xffff; -visual takes one of '
                       "the display's, as xdpyinfo lists them"),
            ("0", f'the X display "{display}" has no visual 0;'),
            ("twenty", "-visual takes the number of an X visual, such as 0x21, not 'twenty'"),
        ]:
            with self.subTest(visual=visual):
                result = self.run_program("-display", display, "-visual", visual)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn("tavrenel: " + complains, result.stderr)

    def test_the_x11_plugin_takes_its_options(self):
        """-display alone names the X display; the X11 plugin takes it, and
        its other options, out of the command line."""
        xvfb, display = start_xvfb()
        try:
            result = self.run_program("-display", display, *self.QT_OPTIONS, *self.X11_OPTIONS,
                                      "--no-such-option")
        finally:
            xvfb.kill()
            xvfb.wait()
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, "", "tavrenel: Unknown option 'no-such-option'.\n"))


class BadTranslations(unittest.TestCase):
    """A German player's own translation folder, as a new user would fill it,
    holding a tavrenel_de.qm that cannot be used: the game passes it by in
    one line, and starts in the German that is installed."""

    GERMAN, ENGLISH = "Los", "Go"

    @classmethod
    def setUpClass(cls):
        cls.enterClassContext(Xvfb())
        cls.installed = os.path.join(os.path.dirname(PROGRAM), "share", "tavrenel",
                                     "translations", "tavrenel_de.qm")
        if not os.path.exists(cls.installed):
            raise unittest.SkipTest(f"no German translation beside the program: {cls.installed}")
        with open(cls.installed, "rb") as good:
            cls.good = good.read()
        cls.runtime_dir = cls.enterClassContext(tempfile.TemporaryDirectory())

    def play(self, **environment):
        """Starts the game; gives its Go's text and what it said on standard error."""
        with tempfile.TemporaryFile("w+") as said:
            game = Game(PROGRAM, stderr=said, **environment)
            try:
                text = game.text("cmdGo")
            finally:
                game.stop()
            said.seek(0)
            return text, without_qts_notes(said.read())

    def test_a_file_that_cannot_be_read_is_passed_by_in_one_line(self):
        french = os.path.join(os.path.dirname(self.installed), "tavrenel_fr.qm")
        cases = [
            # what the player's tavrenel_de.qm is: made from the path
            ("empty", lambda path: open(path, "wb").close()),
            # Qt loads it, and it translates nothing.
            ("cut to its first 100 bytes", lambda path: self.write(path, self.good[:100])),
            # Qt loads it, as a translation of nothing at all.
            ("cut to its first 16 bytes", lambda path: self.write(path, self.good[:16])),
            ("random bytes", lambda path: self.write(
                path, random.Random(1).randbytes(len(self.good)))),
            ("a folder", os.mkdir),
            # Read, it would turn the game French.
            ("unreadable", lambda path: (shutil.copy(french, path), os.chmod(path, 0))),
        ]
        for what, make in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as home:
                if what == "unreadable" and os.geteuid() == 0:
                    self.skipTest("root reads a file of mode 000: unreadable it cannot be here")
                folder = os.path.join(home, ".local", "share", "tavrenel", "translations")
                os.makedirs(folder)
                path = os.path.join(folder, "tavrenel_de.qm")
                make(path)
                text, said = self.play(HOME=home, XDG_DATA_HOME="", LANGUAGE="de",
                                       XDG_RUNTIME_DIR=self.runtime_dir)
                self.assertEqual(text, self.GERMAN)
                self.assertEqual(said, f"tavrenel: the translation {path} cannot be read; "
                                       "the game passes it by.\n")

    def test_a_locale_or_a_data_folder_that_is_none(self):
        """The game says nothing; Fontconfig may say a line of its own about
        a locale name that is not one."""
        for environment, text in [
            ({"LANGUAGE": "xx_YY"}, self.ENGLISH),
            ({"LANGUAGE": "", "LANG": "not a locale"}, self.ENGLISH),
            # The German beside the program.
            ({"LANGUAGE": "de", "XDG_DATA_HOME": "/nonexistent/tavrenel",
              "XDG_DATA_DIRS": "/nonexistent/tavrenel"}, self.GERMAN),
        ]:
            with self.subTest(**environment):
                shown, said = self.play(XDG_RUNTIME_DIR=self.runtime_dir, **environment)
                self.assertEqual(shown, text)
                self.assertLessEqual(len(said.splitlines()), 1, said)
                self.assertNotIn("tavrenel:", said)

    @staticmethod
    def write(path, data):
        with open(path, "wb") as file:
            file.write(data)


class CannotStartOrGoOn(unittest.TestCase):
    CASES = [
        # environment, what the one line says
        ({}, "the game needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set"),
        ({"DISPLAY": ":987"},
         'cannot open the X display ":987"; the game needs a graphical display'),
        ({"WAYLAND_DISPLAY": "tavrenel-none"},
         'cannot open the Wayland display "tavrenel-none"; the game needs a graphical display'),
        ({"WAYLAND_DISPLAY": "tavrenel-none", "DISPLAY": ":987"},
         'cannot open the Wayland display "tavrenel-none" or the X display ":987"; '
         'the game needs a graphical display'),
        ({"DISPLAY": ":987", "address space": SMALL_ADDRESS_SPACE},
         "tavrenel: cannot reserve the game's stack: Cannot allocate memory."),
    ]

    def test_one_line_and_exit_code_one(self):
        for case, says in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as runtime_dir:
                env = without_display()
                env["XDG_RUNTIME_DIR"] = runtime_dir
                code, stderr = self.run_with(env, **case)
                self.assertEqual(code, 1, stderr)
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                self.assertIn(says, stderr)

    def run_with(self, env, **case):
        limit = case.pop("address space", None)
        if limit and built_with_address_sanitizer():
            self.skipTest("AddressSanitizer needs far more address space than any limit leaves")
        if limit and emulated(PROGRAM) == 1:
            self.skipTest("qemu-user takes a 32-bit program's whole 4 GiB when it starts, and "
                          "keeps the program's own limits from it: no limit reaches the game")
        env.update(case)
        result = subprocess.run(
            [PROGRAM], env=env, capture_output=True, text=True, timeout=20,
            preexec_fn=limit and (lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))))
        self.assertEqual(result.stdout, "")
        return result.returncode, result.stderr


class TheDisplayGoesAway(unittest.TestCase):
    """The X server or the Wayland compositor ends in the middle of a game:
    the program says so in one line and ends at once, with code 1, however
    many waits are pending. Left to finish, those waits would take a while."""

    WAITS = 300
    CASES = [
        # the desktop, the game on it, and how the line begins
        (Xvfb, XGame, "The X11 connection broke"),
        (Mutter, Game, "The Wayland connection broke"),
    ]

    def test_one_line_and_exit_code_one(self):
        for desktop_class, game_class, says in self.CASES:
            allowance = None
            for waits in (self.WAITS, 0):
                with self.subTest(desktop=desktop_class.__name__, waits=waits), \
                        desktop_class() as desktop, tempfile.TemporaryFile("w+") as stderr:
                    if allowance is None:
                        # Far less than the pending waits take to run out, and
                        # far more than ending at once takes.
                        allowance = self.WAITS * Pace(lambda: game_class(PROGRAM)).gap_ms / 1000
                    game = game_class(PROGRAM, stderr=stderr)
                    self.addCleanup(game.stop)
                    self.click_go(desktop, game, waits)
                    # Only what it says from the display's end on.
                    said_before = os.fstat(stderr.fileno()).st_size
                    desktop.crash()
                    self.assertEqual(game.exit_code(timeout=allowance), 1)
                    stderr.seek(said_before)
                    said = without_qts_notes(stderr.read())
                    self.assertEqual(len(said.splitlines()), 1, said)
                    self.assertTrue(said.startswith(says), said)

    @staticmethod
    def click_go(desktop, game, times):
        if not times:
            return
        if isinstance(desktop, Mutter):
            desktop.keyboard.tab_to(game, "cmdGo")
            desktop.keyboard.type("space", times=times)
        else:
            game.click("cmdGo", times=times)


if __name__ == "__main__":
    PROGRAM, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
