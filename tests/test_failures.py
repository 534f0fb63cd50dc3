"""What the program answers before it needs a display (--help, --version, a
mistake on its command line), and how it fails where it cannot start or go
on, for want of a display or of memory for its stack: one line on standard
error, exit code 1, nothing left running.
Usage: python3 test_failures.py path/to/tavrenel"""
import os
import resource
import subprocess
import sys
import tempfile
import unittest

from desktop import clicks, emulated, find_window, start_xvfb

PROGRAM = None
X_SERVER_GOES_AWAY = "a live X server, killed in the middle of a game"
# Far less address space than the game's stack takes, and enough for the rest.
SMALL_ADDRESS_SPACE = 1 << 30


def built_with_address_sanitizer():
    needed = subprocess.run(["readelf", "--dynamic", PROGRAM], check=True, capture_output=True,
                            text=True).stdout
    return "libasan" in needed


def without_display():
    return {name: value for name, value in os.environ.items()
            if name not in ("DISPLAY", "WAYLAND_DISPLAY")}


class CommandLine(unittest.TestCase):
    CASES = [
        # arguments, exit code, what standard output holds, what standard error says
        (["--help"], 0, "Usage: ", ""),
        (["-h"], 0, "  -v, --version ", ""),
        (["--version"], 0, "tavrenel 1.00\n", ""),
        (["-style", "fusion", "--no-such-option"], 1, "", "tavrenel: Unknown option 'no-such-option'.\n"),
        (["-x"], 1, "", "tavrenel: Unknown option 'x'.\n"),
        (["extra"], 1, "", "tavrenel: unexpected argument 'extra'; the game takes none.\n"),
    ]

    def test_answered_without_a_display(self):
        for arguments, code, says, complains in self.CASES:
            with self.subTest(arguments=arguments):
                result = subprocess.run([PROGRAM, *arguments], env=without_display(),
                                        capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(says, result.stdout)
                self.assertEqual(result.stderr, complains)

    def test_help_lists_every_option_of_the_game(self):
        said = subprocess.run([PROGRAM, "--help"], env=without_display(), capture_output=True,
                              text=True, check=True).stdout
        options = [line.split()[:2] for line in said.splitlines() if line.startswith("  -")]
        self.assertEqual(options, [["-h,", "--help"], ["-v,", "--version"]])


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
        (X_SERVER_GOES_AWAY, "The X11 connection broke (error 1). Did the X11 server die?"),
        ({"DISPLAY": ":987", "address space": SMALL_ADDRESS_SPACE},
         "tavrenel: cannot reserve the game's stack: Cannot allocate memory."),
    ]

    def test_one_line_and_exit_code_one(self):
        for case, says in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as runtime_dir:
                env = without_display()
                env["XDG_RUNTIME_DIR"] = runtime_dir
                if case == X_SERVER_GOES_AWAY:
                    code, stderr = self.run_until_the_server_goes_away(env)
                else:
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

    def run_until_the_server_goes_away(self, env):
        xvfb, env["DISPLAY"] = start_xvfb()
        with subprocess.Popen([PROGRAM], env=env, stderr=subprocess.PIPE, text=True) as game:
            try:
                window = find_window(game.pid, env)
                # A few clicks on "Go", so that the server goes away during a wait.
                subprocess.run(["xdotool", "mousemove", "--window", window, "56", "168",
                                *clicks(5, 50)], env=env, check=True)
            finally:
                xvfb.kill()
                xvfb.wait()
            try:
                return game.wait(timeout=10), game.stderr.read()
            finally:
                game.kill()


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
