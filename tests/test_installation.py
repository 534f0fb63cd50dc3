"""The game as people on Debian meet it: the package that `make deb` builds,
and what `make install` puts in place.
Usage: dbus-run-session -- python3 test_installation.py source-dir build-dir version desktop-id"""
import configparser
import glob
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from desktop import AT_START, XDesktop, XGame

SOURCE_DIR = BUILD_DIR = VERSION = DESKTOP_ID = None


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def owner(path):
    """The Debian package that installed a file."""
    return run("dpkg-query", "--search", os.path.realpath(path),
               check=True).stdout.split(":")[0]


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


class DebianPackage(unittest.TestCase):
    """Built once, with Debian's own tools, and unpacked into a scratch folder."""

    @classmethod
    def setUpClass(cls):
        subprocess.run([os.path.join(SOURCE_DIR, "tools/build-deb"), BUILD_DIR], check=True)
        architecture = run("dpkg", "--print-architecture", check=True).stdout.strip()
        cls.deb = os.path.join(BUILD_DIR, f"tavrenel_{VERSION}-1_{architecture}.deb")
        cls.unpacked = tempfile.TemporaryDirectory()
        cls.root = cls.unpacked.name
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()

    def path(self, name):
        return os.path.join(self.root, name.format(id=DESKTOP_ID))

    def assertNoErrorOrWarning(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        findings = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [])

    def test_lintian_is_clean(self):
        self.assertNoErrorOrWarning(run("lintian", "--fail-on", "error,warning", self.deb))

    def test_the_files_it_holds(self):
        self.assertEqual(files_under(self.root), {
            "usr/games/tavrenel",
            f"usr/share/applications/{DESKTOP_ID}.desktop",
            f"usr/share/icons/hicolor/scalable/apps/{DESKTOP_ID}.svg",
            f"usr/share/metainfo/{DESKTOP_ID}.metainfo.xml",
            "usr/share/man/man6/tavrenel.6.gz",
            "usr/share/doc/tavrenel/copyright",
            "usr/share/doc/tavrenel/changelog.Debian.gz",
            "usr/share/lintian/overrides/tavrenel",
        })
        self.assertTrue(os.access(self.path("usr/games/tavrenel"), os.X_OK))

    def test_control_fields(self):
        fields = run("dpkg-deb", "--field", self.deb, "Version", "Section", "Depends",
                     check=True).stdout
        self.assertIn(f"Version: {VERSION}-1\n", fields)
        self.assertIn("Section: games\n", fields)
        depends = {relation.strip() for relation in
                   fields.split("Depends:")[1].replace("\n", " ").split(",")}
        # Loaded at run time, where each release keeps them: the font, the SVG
        # icon's plugins, the Wayland platform.
        self.assertLessEqual({"fonts-liberation (>= 1:2.1) | fonts-liberation2",
                              "qt6-svg-plugins | libqt6svg6 (<< 6.7.2-5~)", "qt6-wayland"},
                             depends)

    def test_metadata_validates_and_the_manual_renders(self):
        checks = {
            "desktop entry": ["desktop-file-validate",
                              self.path("usr/share/applications/{id}.desktop")],
            "metainfo": ["appstreamcli", "validate", "--no-net",
                         self.path("usr/share/metainfo/{id}.metainfo.xml")],
            "manual page": ["man", "--warnings", "-l", self.path("usr/share/man/man6/tavrenel.6.gz")],
        }
        for what, command in checks.items():
            with self.subTest(what):
                result = run(*command, env=dict(os.environ, MANWIDTH="80"))
                self.assertNoErrorOrWarning(result)
                self.assertEqual(result.stderr, "")

    def test_one_id_one_version_one_licence(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.path("usr/share/applications/{id}.desktop"))
        self.assertEqual((entry["Desktop Entry"]["Exec"], entry["Desktop Entry"]["Icon"]),
                         ("tavrenel", DESKTOP_ID))
        metainfo = ElementTree.parse(self.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
        self.assertEqual(metainfo.findtext("id"), DESKTOP_ID)
        self.assertEqual(metainfo.findtext("launchable"), DESKTOP_ID + ".desktop")
        self.assertEqual(metainfo.find("releases/release").get("version"), VERSION)
        self.assertEqual(metainfo.findtext("project_license"), "GPL-3.0-or-later")
        with open(self.path("usr/share/doc/tavrenel/copyright")) as copyright:
            self.assertIn("\nFiles: *\nCopyright: 2026 Tavrenel maintainers\nLicense: GPL-3+\n",
                          copyright.read())

    def test_the_packaged_program_opens_its_window(self):
        with XDesktop():
            game = XGame(self.path("usr/games/tavrenel"))
            try:
                self.assertEqual(game.title(), "Tavrenel")
                self.assertEqual(game.controls_shown(), AT_START)
            finally:
                game.stop()

    def test_apt_installs_what_the_game_loads(self):
        # As on a system with nothing installed, with and without recommends:
        # the packages that hold the font and the icon's plugin here come too.
        loaded = {owner(file) for file in (
            run("fc-match", "-f", "%{file}", "Liberation Sans", check=True).stdout,
            *glob.glob("/usr/lib/*/qt6/plugins/imageformats/libqsvg.so"))}
        self.assertEqual(len(loaded), 2, loaded)
        for recommends in ("--no-install-recommends", "--install-recommends"):
            with self.subTest(recommends), tempfile.NamedTemporaryFile() as nothing_installed:
                result = run("apt-get", "install", "--simulate", recommends,
                             "-o", "Dir::State::status=" + nothing_installed.name, self.deb)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                installs = {line.split()[1] for line in result.stdout.splitlines()
                            if line.startswith("Inst ")}
                self.assertLessEqual({"tavrenel", "qt6-wayland", *loaded}, installs)

    def test_make_install_puts_the_same_files_under_its_prefix(self):
        with tempfile.TemporaryDirectory() as stage:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/opt/tavrenel"],
                           check=True, env=dict(os.environ, DESTDIR=stage),
                           stdout=subprocess.DEVNULL)
            installed = files_under(os.path.join(stage, "opt/tavrenel"))
        packaged = {path.removeprefix("usr/").replace("games/", "bin/").removesuffix(".gz")
                    for path in files_under(self.root)
                    if not path.startswith(("usr/share/doc/", "usr/share/lintian/"))}
        self.assertEqual(installed, packaged)


if __name__ == "__main__":
    SOURCE_DIR, BUILD_DIR, VERSION, DESKTOP_ID = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
