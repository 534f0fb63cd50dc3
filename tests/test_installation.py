"""The game as people on Debian meet it: the package that `make deb` builds,
what `make install` puts in place, and the program that `make build` leaves.
Usage: dbus-run-session -- python3 test_installation.py source-dir build-dir version desktop-id"""
import configparser
import glob
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from desktop.accessibility import AccessibilityBus
from desktop.displays import Weston, Xvfb
from desktop.game import XGame
from desktop.processes import wait_for
from desktop.session import Session
from desktop.startup import StartupNotification
from expected import AT_START

SOURCE_DIR = BUILD_DIR = VERSION = DESKTOP_ID = None


def hardening_not_found():
    """What hardening-check cannot find in the game's program here, and why."""
    not_found = {
        # It looks for the probes of frames larger than a page, and the game has none.
        "Stack clash protection": "unknown, no -fstack-clash-protection instructions found",
    }
    # The linker marks a program protected only where every object it links
    # is, the C library's start files too. Debian 13's hardening-check asks
    # for arm64's branch protection on every processor.
    start_files_carry = processor_features(start_file())
    for feature, mark in (("Control flow integrity", "IBT"), ("Branch Protection", "BTI")):
        if mark not in start_files_carry:
            not_found[feature] = "no, not found!"
    return not_found


def languages():
    """The languages the game speaks besides English."""
    with open(os.path.join(SOURCE_DIR, "translations/LINGUAS")) as linguas:
        return [line.strip() for line in linguas if line.strip() and not line.startswith("#")]


def language_and_region(tag):
    """pt_BR, pt-BR and zh-Hant-TW alike: gettext 0.23 writes BCP 47 tags
    with the script, gettext 0.21 the catalogues' own names."""
    return tuple(part for part in tag.replace("_", "-").split("-") if len(part) != 4)


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def owner(path):
    """The Debian package that installed a file."""
    return run("dpkg-query", "--search", os.path.realpath(path),
               check=True).stdout.split(":")[0]


def host_architecture():
    """The processor the game is built for: another's where it is cross-built."""
    return (os.environ.get("TAVRENEL_HOST_ARCH")
            or run("dpkg", "--print-architecture", check=True).stdout.strip())


def start_file():
    """The C library's start file that every program built for the game's
    processor links first."""
    gnu_type = run("dpkg-architecture", "--host-arch", host_architecture(),
                   "--query", "DEB_HOST_GNU_TYPE", check=True).stdout.strip()
    return run(f"{gnu_type}-gcc", "-print-file-name=Scrt1.o", check=True).stdout.strip()


def processor_features(path):
    """The protections an ELF file says its code has (x86's IBT and SHSTK,
    arm64's BTI and PAC), from its property notes."""
    notes = run("readelf", "--notes", path, check=True).stdout
    return {feature.strip() for line in notes.splitlines() if " feature: " in line
            for feature in line.split(" feature: ", 1)[1].split(",")}


def executables_under(root):
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path) and os.access(path, os.X_OK):
                with open(path, "rb") as file:
                    if file.read(4) == b"\x7fELF":
                        yield path


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def setUpModule():
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())


class DebianPackage(unittest.TestCase):
    """Built once, with Debian's own tools, and unpacked into a scratch folder."""

    @classmethod
    def setUpClass(cls):
        subprocess.run([os.path.join(SOURCE_DIR, "tools/build-deb"), BUILD_DIR], check=True)
        cls.deb = os.path.join(BUILD_DIR, f"tavrenel_{VERSION}-1_{host_architecture()}.deb")
        cls.unpacked = tempfile.TemporaryDirectory()
        cls.root = cls.unpacked.name
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.staged = tempfile.TemporaryDirectory()
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/opt/tavrenel"],
                       check=True, env=dict(os.environ, DESTDIR=cls.staged.name),
                       stdout=subprocess.DEVNULL)
        cls.installed = os.path.join(cls.staged.name, "opt/tavrenel")
        cls.programs = {"built": os.path.join(BUILD_DIR, "tavrenel"),
                        "installed": os.path.join(cls.installed, "bin/tavrenel"),
                        "packaged": os.path.join(cls.root, "usr/games/tavrenel")}

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()
        cls.staged.cleanup()

    def path(self, name):
        return os.path.join(self.root, name.format(id=DESKTOP_ID))

    def desktop_entry(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.path("usr/share/applications/{id}.desktop"))
        return entry["Desktop Entry"]

    def assertNoErrorOrWarning(self, result):
        said = result.stdout + result.stderr
        self.assertEqual([line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")],
                         [], said)
        self.assertEqual(result.returncode, 0, said)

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
            *(f"usr/share/tavrenel/translations/tavrenel_{language}.qm"
              for language in [*languages(), "en"]),
        })
        self.assertTrue(os.access(self.path("usr/games/tavrenel"), os.X_OK))

    def test_control_fields(self):
        fields = run("dpkg-deb", "--field", self.deb, "Version", "Section", "Homepage", "Depends",
                     check=True).stdout
        self.assertIn(f"Version: {VERSION}-1\n", fields)
        self.assertIn("Section: games\n", fields)
        metainfo = ElementTree.parse(self.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
        homepage = metainfo.findtext("url[@type='homepage']")
        self.assertIn(f"Homepage: {homepage}\n", fields)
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
        entry = self.desktop_entry()
        self.assertEqual((entry["Exec"], entry["Icon"]), ("tavrenel", DESKTOP_ID))
        metainfo = ElementTree.parse(self.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
        self.assertEqual(metainfo.findtext("id"), DESKTOP_ID)
        self.assertEqual(metainfo.findtext("launchable"), DESKTOP_ID + ".desktop")
        self.assertEqual(metainfo.find("releases/release").get("version"), VERSION)
        manual = run("man", "-l", self.path("usr/share/man/man6/tavrenel.6.gz"),
                     env=dict(os.environ, MANWIDTH="80"), check=True).stdout
        self.assertIn(f"Tavrenel {VERSION}", manual.splitlines()[-1])
        self.assertEqual(metainfo.findtext("project_license"), "GPL-3.0-or-later")
        with open(self.path("usr/share/doc/tavrenel/copyright")) as copyright:
            self.assertIn("\nFiles: *\nCopyright: 2026 Tavrenel maintainers\nLicense: GPL-3+\n",
                          copyright.read())

    def test_the_entry_and_the_metadata_in_every_language(self):
        entry = self.desktop_entry()
        for key in ("GenericName", "Comment", "Keywords"):
            with self.subTest(key):
                self.assertEqual([language for language in languages()
                                  if not entry.get(f"{key}[{language}]")], [])
        self.assertNotIn("Name[de]", entry)
        metainfo = ElementTree.parse(self.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
        # The summary and each paragraph, followed by their translations.
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        translated = {}
        for elements in (metainfo.findall("summary"), metainfo.find("description")):
            for element in elements:
                if element.get(lang) is None:
                    english = element.text.strip()
                    translated[english] = set()
                else:
                    translated[english].add(language_and_region(element.get(lang)))
        self.assertEqual(len(translated), 4)
        for english, in_languages in translated.items():
            with self.subTest(english):
                self.assertEqual(in_languages, set(map(language_and_region, languages())))
        # Where software centres count the window's translations.
        self.assertEqual(metainfo.findtext("translation[@type='qt']"),
                         "tavrenel/translations/tavrenel")

    def test_the_packaged_window_belongs_to_the_packaged_entry(self):
        """A desktop tells from the window alone which entry it belongs to: on
        X11 by its class, on Wayland by its id. A launcher's start-up
        notification, and with it the busy cursor, ends when the window shows."""
        entry = self.desktop_entry()
        program = self.path("usr/games/tavrenel")
        with Xvfb():
            launcher = StartupNotification()
            game = XGame(program, DESKTOP_STARTUP_ID=launcher.id)
            try:
                self.assertEqual(game.title(), "Tavrenel")
                self.assertEqual(game.controls_shown(), AT_START)
                self.assertEqual(game.wm_class()[1], entry["StartupWMClass"])
                self.assertEqual(entry["StartupNotify"], "true")
                self.assertTrue(launcher.ended(timeout=10))
            finally:
                game.stop()
                launcher.close()
            # This process has one accessibility bus, the X desktop's: each
            # program finds its own translations here too, started from another
            # folder with no data folder that holds them: the one make build
            # leaves, the one installed under a prefix staged elsewhere (as a
            # DESTDIR later moved into place is), and the packaged one.
            with tempfile.TemporaryDirectory() as elsewhere:
                for how, each in self.programs.items():
                    with self.subTest(how):
                        hindi = XGame(each, cwd=elsewhere, LANGUAGE="hi",
                                      XDG_DATA_HOME=elsewhere, XDG_DATA_DIRS=elsewhere)
                        try:
                            self.assertEqual(hindi.text("cmdClear"), "अंक साफ़ करें")
                        finally:
                            hindi.stop()
        # This process's accessibility bus was the X desktop's: here the log
        # of what the program asks of the compositor tells.
        with Weston(), tempfile.NamedTemporaryFile() as protocol:
            def requests():
                with open(protocol.name) as log:
                    return log.read()
            game = subprocess.Popen([program], stderr=protocol,
                                    env=dict(os.environ, WAYLAND_DEBUG="client"))
            try:
                wait_for(lambda: "set_app_id(" in requests(), what="the window's id")
            finally:
                game.kill()
                game.wait()
            self.assertIn(f'set_app_id("{DESKTOP_ID}")', requests())

    def test_apt_installs_what_the_game_loads(self):
        # As on a system of the game's processor with nothing installed, with
        # and without recommends: the packages that hold the font and the
        # icon's plugin here come too.
        loaded = {owner(file) for file in (
            run("fc-match", "-f", "%{file}", "Liberation Sans", check=True).stdout,
            *glob.glob("/usr/lib/*/qt6/plugins/imageformats/libqsvg.so"))}
        self.assertEqual(len(loaded), 2, loaded)
        # And with recommends, what Hindi, Telugu and Thai load: their fonts, libthai.
        recommended = {owner(file) for file in (
            *(run("fc-match", "-f", "%{file}", family, check=True).stdout
              for family in ("Lohit Devanagari", "Noto Sans Telugu UI")),
            *glob.glob("/usr/lib/*/libthai.so.0"))}
        self.assertEqual(len(recommended), 3, recommended)
        for recommends in ("--no-install-recommends", "--install-recommends"):
            with self.subTest(recommends), tempfile.NamedTemporaryFile() as nothing_installed:
                result = run("apt-get", "install", "--simulate", recommends,
                             "-o", "Dir::State::status=" + nothing_installed.name,
                             "-o", "APT::Architecture=" + host_architecture(), self.deb)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                installs = {line.split()[1] for line in result.stdout.splitlines()
                            if line.startswith("Inst ")}
                self.assertLessEqual({"tavrenel", "qt6-wayland", *loaded}, installs)
                if recommends == "--install-recommends":
                    self.assertLessEqual(recommended, installs)

    def test_make_install_puts_the_same_files_under_its_prefix(self):
        packaged = {path.removeprefix("usr/").replace("games/", "bin/").removesuffix(".gz")
                    for path in files_under(self.root)
                    if not path.startswith(("usr/share/doc/", "usr/share/lintian/"))}
        self.assertEqual(files_under(self.installed), packaged)

    def test_no_binary_searches_a_path_of_its_own_for_libraries(self):
        # An empty entry would be the current folder.
        for binary in [*executables_under(BUILD_DIR), *self.programs.values()]:
            with self.subTest(binary):
                dynamic = run("readelf", "--dynamic", binary, check=True).stdout
                self.assertNotIn("RPATH", dynamic)
                self.assertNotIn("RUNPATH", dynamic)

    def test_the_program_people_run_is_hardened(self):
        not_found = hardening_not_found()
        for how, program in self.programs.items():
            with self.subTest(how):
                said = run("hardening-check", program).stdout
                features = dict(line.strip().split(": ", 1) for line in said.splitlines()[1:])
                self.assertEqual({feature: found for feature, found in features.items()
                                  if not found.startswith("yes")
                                  and not_found.get(feature) != found}, {}, said)


class BuiltProgram(unittest.TestCase):
    def test_it_has_every_protection_the_start_files_have(self):
        program = os.path.join(BUILD_DIR, "tavrenel")
        self.assertLessEqual(processor_features(start_file()), processor_features(program),
                             run("readelf", "--notes", program).stdout)


if __name__ == "__main__":
    SOURCE_DIR, BUILD_DIR, VERSION, DESKTOP_ID = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
