"""How the program fails where it finds no display to use: one line on
standard error, exit code 1, nothing left running.
Usage: python3 test_displays.py path/to/tavrenel"""
import os
import subprocess
import sys
import tempfile
import unittest

from desktop import clicks, find_window, start_xvfb

PROGRAM = None
X_SERVER_GOES_AWAY = "a live X server, killed in the middle of a game"


class DisplayCannotBeUsed(unittest.TestCase):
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
    ]

    def test_one_line_and_exit_code_one(self):
        for displays, says in self.CASES:
            with self.subTest(displays=displays), tempfile.TemporaryDirectory() as runtime_dir:
                env = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
                env["XDG_RUNTIME_DIR"] = runtime_dir
                if displays == X_SERVER_GOES_AWAY:
                    code, stderr = self.run_until_the_server_goes_away(env)
                else:
                    env.update(displays)
                    result = subprocess.run([PROGRAM], env=env, capture_output=True, text=True,
                                            timeout=20)
                    self.assertEqual(result.stdout, "")
                    code, stderr = result.returncode, result.stderr
                self.assertEqual(code, 1, stderr)
                self.assertEqual(len(stderr.splitlines()), 1, stderr)
                self.assertIn(says, stderr)

    def run_until_the_server_goes_away(self, env):
        xvfb, env["DISPLAY"] = start_xvfb()
        game = subprocess.Popen([PROGRAM], env=env, stderr=subprocess.PIPE, text=True)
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
