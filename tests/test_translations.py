"""The translations as Qt's and Debian's tools see them: lrelease builds every
.ts file without a warning and with nothing left out, every translation keeps
the score's place in what a screen reader says, and i18nspector finds nothing
in any .po file.
Usage: python3 test_translations.py path/to/lrelease source-dir"""
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

LRELEASE = SOURCE_DIR = None


def translations(name):
    """The file `name` (with LANGUAGE in it) of every language in LINGUAS;
    not English's, which is empty: the source texts are English."""
    folder = os.path.join(SOURCE_DIR, "translations")
    with open(os.path.join(folder, "LINGUAS")) as linguas:
        languages = [line.strip() for line in linguas if line.strip() and line[0] != "#"]
    return [os.path.join(folder, name.replace("LANGUAGE", language)) for language in languages]


class Translations(unittest.TestCase):
    def test_lrelease_builds_every_ts_file_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            for ts in translations("tavrenel_LANGUAGE.ts"):
                with self.subTest(os.path.basename(ts)):
                    said = subprocess.run([LRELEASE, ts, "-qm", os.path.join(folder, "out.qm")],
                                          capture_output=True, text=True, check=True)
                    lines = [line.strip() for line in (said.stdout + said.stderr).splitlines()]
                    self.assertEqual([line for line in lines if not line.startswith(
                        ("Updating ", "Generated "))], [])
                    self.assertRegex(said.stdout, r"\(\d+ finished and 0 unfinished\)")

    def test_what_a_screen_reader_hears_keeps_the_score(self):
        for ts in translations("tavrenel_LANGUAGE.ts"):
            for message in ElementTree.parse(ts).getroot().iter("message"):
                source, translation = message.findtext("source"), message.findtext("translation")
                with self.subTest(os.path.basename(ts), source=source):
                    if "%1" in source:
                        self.assertEqual(translation.count("%1"), 1, translation)
                    if source == "Tavrenel":
                        self.assertEqual(translation, "Tavrenel")

    def test_i18nspector_finds_nothing_in_any_po_file(self):
        said = subprocess.run(["i18nspector", *translations("LANGUAGE.po")],
                              capture_output=True, text=True, check=True)
        findings = [line for line in said.stdout.splitlines()
                    if line[:2] in ("E:", "W:") and not self.is_the_projects_placeholder(line)]
        self.assertEqual(findings, [], said.stdout + said.stderr)

    @staticmethod
    def is_the_projects_placeholder(finding):
        """The project's own address is in a domain kept for examples, which
        i18nspector takes for no address at all; any other finding counts."""
        return ("invalid-last-translator" in finding
                and finding.rstrip("'>").endswith(".example"))


if __name__ == "__main__":
    LRELEASE, SOURCE_DIR = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
