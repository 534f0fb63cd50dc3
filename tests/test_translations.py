# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The translations as Qt's and Debian's tools see them: the English source
lists every text of the sources, as lupdate finds them, lrelease builds every
.ts file without a warning and with nothing left out, every translation keeps
the score's place in what a screen reader says, and i18nspector finds nothing
in any .po file."""
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

import pytest

from desktop.fixtures import option


@pytest.fixture(scope="module")
def translations(request):
    """The file `name` (with LANGUAGE in it) of every language in LINGUAS;
    not English's, which is empty: the source texts are English."""
    folder = os.path.join(option(request, "source_dir"), "translations")
    with open(os.path.join(folder, "LINGUAS")) as linguas:
        languages = [line.strip() for line in linguas if line.strip() and line[0] != "#"]
    return lambda name: [os.path.join(folder, name.replace("LANGUAGE", language))
                         for language in languages]


def messages(ts):
    """Each message of a .ts file: its context, source text and comment."""
    return {(context.findtext("name"), message.findtext("source"), message.findtext("comment"))
            for context in ElementTree.parse(ts).getroot().iter("context")
            for message in context.iter("message")}


def test_the_english_source_lists_every_text_of_the_sources(request):
    """The program knows a translation that leaves a text out by this list:
    a text missing from it would go untranslated everywhere, and one that
    lupdate no longer finds would be dropped from every translation."""
    source_dir = option(request, "source_dir")
    lupdate = os.path.join(os.path.dirname(option(request, "lrelease")), "lupdate")
    english = os.path.join(source_dir, "translations", "tavrenel_en.ts")
    with tempfile.TemporaryDirectory() as folder:
        found = os.path.join(folder, "tavrenel_en.ts")
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none",
                        os.path.join(source_dir, "window"), os.path.join(source_dir, "rules"),
                        "-ts", found], check=True)
        assert messages(found) == messages(english)


def test_lrelease_builds_every_ts_file_whole(request, translations):
    lrelease = option(request, "lrelease")
    said_of = {}
    with tempfile.TemporaryDirectory() as folder:
        for ts in translations("tavrenel_LANGUAGE.ts"):
            said = subprocess.run([lrelease, ts, "-qm", os.path.join(folder, "out.qm")],
                                  capture_output=True, text=True, check=True)
            lines = [line.strip() for line in (said.stdout + said.stderr).splitlines()]
            said_of[os.path.basename(ts)] = (
                [line for line in lines if not line.startswith(("Updating ", "Generated "))],
                bool(re.search(r"\(\d+ finished and 0 unfinished\)", said.stdout)))
    assert said_of == {name: ([], True) for name in said_of}


def test_what_a_screen_reader_hears_keeps_the_score(translations):
    wrong = []
    for ts in translations("tavrenel_LANGUAGE.ts"):
        for message in ElementTree.parse(ts).getroot().iter("message"):
            source, translation = message.findtext("source"), message.findtext("translation")
            if ("%1" in source and translation.count("%1") != 1
                    or source == "Tavrenel" and translation != "Tavrenel"):
                wrong.append((os.path.basename(ts), source, translation))
    assert wrong == []


def is_the_projects_placeholder(finding):
    """The project's own address is in a domain kept for examples, which
    i18nspector takes for no address at all; any other finding counts."""
    return "invalid-last-translator" in finding and finding.rstrip("'>").endswith(".example")


def test_i18nspector_finds_nothing_in_any_po_file(translations):
    said = subprocess.run(["i18nspector", *translations("LANGUAGE.po")],
                          capture_output=True, text=True, check=True)
    findings = [line for line in said.stdout.splitlines()
                if line[:2] in ("E:", "W:") and not is_the_projects_placeholder(line)]
    assert findings == [], said.stdout + said.stderr
