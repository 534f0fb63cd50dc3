"""The game as a desktop program: what `make install` puts in place.
Usage: python3 test_installation.py path/to/build path/to/tavrenel"""
import configparser
import os
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = PROGRAM = None


class StagedInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = tempfile.TemporaryDirectory()
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/usr"], check=True,
                       env=dict(os.environ, DESTDIR=cls.stage.name), stdout=subprocess.DEVNULL)
        cls.root = os.path.join(cls.stage.name, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.stage.cleanup()

    def installed(self, path):
        return os.path.join(self.root, path)

    def test_program_desktop_entry_and_icon(self):
        self.assertTrue(os.access(self.installed("bin/tavrenel"), os.X_OK))
        self.assertTrue(os.path.isfile(self.installed("share/icons/hicolor/scalable/apps/org.tavrenel.tavrenel.svg")))
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.installed("share/applications/org.tavrenel.tavrenel.desktop"))
        desktop = entry["Desktop Entry"]
        self.assertEqual(desktop["Name"], "Tavrenel")
        self.assertEqual(desktop["Exec"], "tavrenel")
        self.assertEqual(desktop["Icon"], "org.tavrenel.tavrenel")
        self.assertIn("Game", desktop["Categories"].split(";"))

    def test_desktop_entry_validates(self):
        result = subprocess.run(["desktop-file-validate",
                                 self.installed("share/applications/org.tavrenel.tavrenel.desktop")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")


if __name__ == "__main__":
    BUILD_DIR, PROGRAM = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
