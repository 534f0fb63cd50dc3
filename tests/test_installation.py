# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The game as people on Debian meet it: the package that `make deb` builds,
what `make install` puts in place, and the program that `make build` leaves."""
import configparser
import fnmatch
import glob
import os
import re
import subprocess
import tempfile
import types
import xml.etree.ElementTree as ElementTree

import pytest

from desktop.displays import Weston, Xvfb
from desktop.fixtures import option
from desktop.processes import wait_for
from desktop.startup import StartupNotification
from expected import AT_START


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


def languages(source_dir):
    """The languages the game speaks besides English."""
    with open(os.path.join(source_dir, "translations/LINGUAS")) as linguas:
        return [line.strip() for line in linguas if line.strip() and not line.startswith("#")]


def language_and_region(tag, in_two_scripts=()):
    """pt_BR, pt-BR and zh-Hant-TW alike: gettext 0.23 writes BCP 47 tags
    with the script (bs-Latn, sr-Cyrl), gettext 0.21 the catalogues' own
    names. A language that the game speaks in Latin letters as well as in
    its own keeps the script, as sr@latin and sr-Latn name it."""
    parts = tag.replace("@latin", "-Latn").replace("_", "-").split("-")
    return tuple(part for part in parts
                 if len(part) != 4 or (part == "Latn" and parts[0] in in_two_scripts))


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


@pytest.fixture(scope="module")
def sources(request):
    """The source and build trees, the version and the desktop id."""
    return types.SimpleNamespace(**{name: option(request, name) for name in (
        "source_dir", "build_dir", "program_version", "desktop_id")})


@pytest.fixture(scope="module")
def package(sources):
    """The package, built once with Debian's own tools and unpacked into a
    scratch folder; and the program make install stages elsewhere."""
    build_dir, desktop_id = sources.build_dir, sources.desktop_id
    subprocess.run([os.path.join(sources.source_dir, "tools/build-deb"), build_dir], check=True)
    deb = os.path.join(build_dir,
                       f"tavrenel_{sources.program_version}-1_{host_architecture()}.deb")
    with tempfile.TemporaryDirectory() as root, tempfile.TemporaryDirectory() as staged:
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        subprocess.run(["cmake", "--install", build_dir, "--prefix", "/opt/tavrenel"],
                       check=True, env=dict(os.environ, DESTDIR=staged),
                       stdout=subprocess.DEVNULL)
        installed = os.path.join(staged, "opt/tavrenel")

        def path(name):
            return os.path.join(root, name.format(id=desktop_id))

        def desktop_entry():
            entry = configparser.ConfigParser(interpolation=None)
            entry.optionxform = str
            entry.read(path("usr/share/applications/{id}.desktop"))
            return entry["Desktop Entry"]
        yield types.SimpleNamespace(
            deb=deb, root=root, installed=installed, path=path, desktop_entry=desktop_entry,
            programs={"built": os.path.join(build_dir, "tavrenel"),
                      "installed": os.path.join(installed, "bin/tavrenel"),
                      "packaged": os.path.join(root, "usr/games/tavrenel")})


def assert_no_error_or_warning(result):
    said = result.stdout + result.stderr
    assert [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")] == [], said
    assert result.returncode == 0, said


def test_lintian_is_clean(package):
    assert_no_error_or_warning(run("lintian", "--fail-on", "error,warning", package.deb))


def test_the_files_it_holds(package, sources):
    desktop_id = sources.desktop_id
    assert files_under(package.root) == {
        "usr/games/tavrenel",
        f"usr/share/applications/{desktop_id}.desktop",
        f"usr/share/icons/hicolor/scalable/apps/{desktop_id}.svg",
        f"usr/share/metainfo/{desktop_id}.metainfo.xml",
        "usr/share/man/man6/tavrenel.6.gz",
        "usr/share/doc/tavrenel/copyright",
        "usr/share/doc/tavrenel/changelog.Debian.gz",
        "usr/share/lintian/overrides/tavrenel",
        *(f"usr/share/tavrenel/translations/tavrenel_{language}.qm"
          for language in languages(sources.source_dir)),
    }
    assert os.access(package.path("usr/games/tavrenel"), os.X_OK)


def test_control_fields(package, sources):
    fields = run("dpkg-deb", "--field", package.deb, "Version", "Section", "Homepage", "Depends",
                 "Recommends", check=True).stdout
    assert f"Version: {sources.program_version}-1\n" in fields
    assert "Section: games\n" in fields
    metainfo = ElementTree.parse(package.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
    homepage = metainfo.findtext("url[@type='homepage']")
    assert f"Homepage: {homepage}\n" in fields
    depends, recommends = ({relation.strip() for relation in
                            fields.split(f"\n{name}:")[1].split("\n", 1)[0].split(",")}
                           for name in ("Depends", "Recommends"))
    # Loaded at run time, where each release keeps them: the font and the
    # SVG icon's plugins; the Wayland platform only on Wayland's desktops.
    assert {"fonts-liberation (>= 1:2.1) | fonts-liberation2",
            "qt6-svg-plugins | libqt6svg6 (<< 6.7.2-5~)"} <= depends
    assert "qt6-wayland" in recommends - depends


# Each file's validator: its command, the file last.
VALIDATORS = {
    "desktop entry": ["desktop-file-validate", "usr/share/applications/{id}.desktop"],
    "metainfo": ["appstreamcli", "validate", "--no-net", "usr/share/metainfo/{id}.metainfo.xml"],
    "manual page": ["man", "--warnings", "-l", "usr/share/man/man6/tavrenel.6.gz"],
}


@pytest.mark.parametrize("what", VALIDATORS)
def test_metadata_validates_and_the_manual_renders(package, what):
    *command, name = VALIDATORS[what]
    result = run(*command, package.path(name), env=dict(os.environ, MANWIDTH="80"))
    assert_no_error_or_warning(result)
    assert result.stderr == ""


def test_one_id_one_version_one_licence(package, sources):
    desktop_id, version = sources.desktop_id, sources.program_version
    entry = package.desktop_entry()
    assert (entry["Exec"], entry["Icon"]) == ("tavrenel", desktop_id)
    metainfo = ElementTree.parse(package.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
    assert metainfo.findtext("id") == desktop_id
    assert metainfo.findtext("launchable") == desktop_id + ".desktop"
    assert metainfo.find("releases/release").get("version") == version
    manual = run("man", "-l", package.path("usr/share/man/man6/tavrenel.6.gz"),
                 env=dict(os.environ, MANWIDTH="80"), check=True).stdout
    assert f"Tavrenel {version}" in manual.splitlines()[-1]
    assert metainfo.findtext("project_license") == "GPL-3.0-or-later"


def paragraphs(text):
    """The fields of each paragraph of a Debian control file, continuation
    lines joined to theirs."""
    found = []
    for block in text.split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")):
                fields[name] += "\n" + line.strip()
            elif line and not line.startswith("#"):
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        found.append(fields)
    return found


SPDX_COPYRIGHT = re.compile(r"SPDX-FileCopyrightText: (\d{4})(?:-(\d{4}))? (.+?)(?: -->)?$",
                            re.MULTILINE)
SPDX_LICENCE = re.compile(r"SPDX-License-Identifier: (\S+)")
# The licences' names in the two formats.
DEBIAN_NAMES = {"GPL-3.0-or-later": "GPL-3+", "FSFAP": "FSFAP"}


def stated_copyrights(source_dir):
    """Each tracked file's first and last year, holder and licence, as its
    SPDX lines state them, or .reuse/dep5 for a file that cannot hold one."""
    tracked = run("git", "-C", source_dir, "ls-files", "-z", check=True).stdout.split("\0")
    stated = {}
    with open(os.path.join(source_dir, ".reuse/dep5")) as dep5:
        reuse = [each for each in paragraphs(dep5.read()) if "Files" in each]
    # But the licences' own texts and REUSE's own file, as REUSE has them.
    for path in (each for each in tracked if each and not each.startswith("LICENSES/")
                 and each not in ("LICENSE", ".reuse/dep5")):
        try:
            with open(os.path.join(source_dir, path), encoding="utf-8") as file:
                text = file.read()
        except UnicodeDecodeError:
            text = ""
        copyright, licence = SPDX_COPYRIGHT.search(text), SPDX_LICENCE.search(text)
        if not copyright:
            matching = [each for each in reuse
                        if any(fnmatch.fnmatch(path, pattern) for pattern in each["Files"].split())]
            copyright = SPDX_COPYRIGHT.search("SPDX-FileCopyrightText: " + matching[-1]["Copyright"])
            licence = SPDX_LICENCE.search("SPDX-License-Identifier: " + matching[-1]["License"])
        first, last, holder = copyright.groups()
        stated[path] = (int(first), int(last or first), holder, licence.group(1))
    return stated


def test_the_copyright_file_says_what_the_files_say(package, sources):
    """Each paragraph of the copyright file holds the licence of the files it
    covers (the last whose pattern matches), their holder, and their years
    from the first to the last."""
    with open(package.path("usr/share/doc/tavrenel/copyright")) as copyright:
        stanzas = [each for each in paragraphs(copyright.read()) if "Files" in each]
    covered = {}
    for path, (first, last, holder, licence) in stated_copyrights(sources.source_dir).items():
        stanza = [each for each in stanzas
                  if any(fnmatch.fnmatch(path, pattern) for pattern in each["Files"].split())][-1]
        years, holders, licences = covered.setdefault(
            stanza["Files"], (set(), set(), set()))
        years.update((first, last))
        holders.add(holder)
        licences.add(DEBIAN_NAMES[licence])
    said = {stanza["Files"]: stanza["Copyright"] + " / " + stanza["License"].split("\n")[0]
            for stanza in stanzas}
    assert said == {pattern: f"{min(years)}{f'-{max(years)}' if max(years) > min(years) else ''} "
                             f"{' '.join(sorted(holders))} / {' '.join(sorted(licences))}"
                    for pattern, (years, holders, licences) in covered.items()}


def test_the_entry_and_the_metadata_in_every_language(package, sources):
    spoken = languages(sources.source_dir)
    entry = package.desktop_entry()
    assert {key: [language for language in spoken if not entry.get(f"{key}[{language}]")]
            for key in ("GenericName", "Comment", "Keywords")} == {
        "GenericName": [], "Comment": [], "Keywords": []}
    assert "Name[de]" not in entry
    metainfo = ElementTree.parse(package.path("usr/share/metainfo/{id}.metainfo.xml")).getroot()
    in_two_scripts = {language.split("@")[0] for language in spoken if language.endswith("@latin")}
    # The summary and each paragraph, followed by their translations.
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    translated = {}
    for elements in (metainfo.findall("summary"), metainfo.find("description")):
        for element in elements:
            if element.get(lang) is None:
                english = element.text.strip()
                translated[english] = set()
            else:
                translated[english].add(language_and_region(element.get(lang), in_two_scripts))
    assert len(translated) == 4
    everywhere = {language_and_region(language, in_two_scripts) for language in spoken}
    assert {english: in_languages for english, in_languages in translated.items()} == {
        english: everywhere for english in translated}
    # Where software centres count the window's translations.
    assert metainfo.findtext("translation[@type='qt']") == "tavrenel/translations/tavrenel"


def test_the_packaged_window_belongs_to_the_packaged_entry(accessibility, package, sources):
    """A desktop tells from the window alone which entry it belongs to: on
    X11 by its class, on Wayland by its id. A launcher's start-up
    notification, and with it the busy cursor, ends when the window shows."""
    entry = package.desktop_entry()
    program = package.path("usr/games/tavrenel")
    with Xvfb() as display:
        launcher = StartupNotification()
        game = display.game(program, DESKTOP_STARTUP_ID=launcher.id)
        try:
            assert game.title() == "Tavrenel"
            assert game.controls_shown() == AT_START
            assert game.wm_class()[1] == entry["StartupWMClass"]
            assert entry["StartupNotify"] == "true"
            assert launcher.ended(timeout=10)
        finally:
            game.stop()
            launcher.close()
        # Each program finds its own translations here too, started from
        # another folder with no data folder that holds them: the one make
        # build leaves, the one installed under a prefix staged elsewhere (as
        # a DESTDIR later moved into place is), and the packaged one.
        with tempfile.TemporaryDirectory() as elsewhere:
            clear_score = {}
            for how, each in package.programs.items():
                hindi = display.game(each, cwd=elsewhere, LANGUAGE="hi",
                                     XDG_DATA_HOME=elsewhere, XDG_DATA_DIRS=elsewhere)
                try:
                    clear_score[how] = hindi.text("cmdClear")
                finally:
                    hindi.stop()
        assert clear_score == {how: "अंक साफ़ करें" for how in package.programs}
    # Here the log of what the program asks of the compositor tells.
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
        assert f'set_app_id("{sources.desktop_id}")' in requests()


@pytest.mark.parametrize("recommends", ["--no-install-recommends", "--install-recommends"])
def test_apt_installs_what_the_game_loads(package, recommends):
    # As on a system of the game's processor with nothing installed, with
    # and without recommends: the packages that hold the font and the
    # icon's plugin here come too.
    loaded = {owner(file) for file in (
        run("fc-match", "-f", "%{file}", "Liberation Sans", check=True).stdout,
        *glob.glob("/usr/lib/*/qt6/plugins/imageformats/libqsvg.so"))}
    assert len(loaded) == 2, loaded
    # And with recommends, what Hindi, Telugu and Thai load: their fonts, libthai.
    recommended = {owner(file) for file in (
        *(run("fc-match", "-f", "%{file}", family, check=True).stdout
          for family in ("Lohit Devanagari", "Noto Sans Telugu UI")),
        *glob.glob("/usr/lib/*/libthai.so.0"))}
    assert len(recommended) == 3, recommended
    with tempfile.NamedTemporaryFile() as nothing_installed:
        result = run("apt-get", "install", "--simulate", recommends,
                     "-o", "Dir::State::status=" + nothing_installed.name,
                     "-o", "APT::Architecture=" + host_architecture(), package.deb)
    assert result.returncode == 0, result.stdout + result.stderr
    installs = {line.split()[1] for line in result.stdout.splitlines() if line.startswith("Inst ")}
    assert {"tavrenel", *loaded} <= installs
    # The Wayland platform only with recommends: X11's desktops never load it.
    if recommends == "--install-recommends":
        assert {"qt6-wayland", *recommended} <= installs
    else:
        assert "qt6-wayland" not in installs


def test_make_install_puts_the_same_files_under_its_prefix(package):
    packaged = {path.removeprefix("usr/").replace("games/", "bin/").removesuffix(".gz")
                for path in files_under(package.root)
                if not path.startswith(("usr/share/doc/", "usr/share/lintian/"))}
    assert files_under(package.installed) == packaged


def test_no_binary_searches_a_path_of_its_own_for_libraries(package, sources):
    # An empty entry would be the current folder.
    searching = {}
    for binary in [*executables_under(sources.build_dir), *package.programs.values()]:
        dynamic = run("readelf", "--dynamic", binary, check=True).stdout
        searching[binary] = [tag for tag in ("RPATH", "RUNPATH") if tag in dynamic]
    assert {binary: tags for binary, tags in searching.items() if tags} == {}


def test_the_program_people_run_is_hardened(package):
    not_found = hardening_not_found()
    missing = {}
    for how, program in package.programs.items():
        said = run("hardening-check", program).stdout
        features = dict(line.strip().split(": ", 1) for line in said.splitlines()[1:])
        missing[how] = {feature: found for feature, found in features.items()
                        if not found.startswith("yes") and not_found.get(feature) != found}
    assert missing == {how: {} for how in package.programs}


def test_the_built_program_has_every_protection_the_start_files_have(sources):
    program = os.path.join(sources.build_dir, "tavrenel")
    assert processor_features(start_file()) <= processor_features(program), \
        run("readelf", "--notes", program).stdout


# The repository's tags, and the release the watch file finds among them.
RELEASES = [
    ([], None),
    (["v0.90", "v1.00"], "1.00"),
    (["0.90", "v1.00", "1.10"], "1.10"),
    (["v1.00", "v1.10-rc1", "packaging"], "1.00"),
]


@pytest.mark.parametrize("tags, newest", RELEASES, ids=[" ".join(tags) or "no tag"
                                                        for tags, _ in RELEASES])
def test_the_watch_file_finds_the_newest_release(sources, tags, newest):
    """uscan, given the watch file with its address pointed at a clone of
    the repository that holds these tags."""
    with open(os.path.join(sources.source_dir, "debian/watch")) as watch:
        text = watch.read()
    address = re.search(r"^(https://\S+\.git)", text, re.MULTILINE).group(1)
    with tempfile.TemporaryDirectory() as folder:
        clone = os.path.join(folder, "tavrenel.git")
        run("git", "clone", "--quiet", "--bare", "--no-tags", sources.source_dir, clone,
            check=True)
        for tag in tags:
            run("git", "-C", clone, "tag", tag, check=True)
        with open(os.path.join(folder, "watch"), "w") as watch:
            watch.write(text.replace(address, clone))
        result = run("uscan", "--report", "--dehs", "--watchfile", "watch", "--package",
                     "tavrenel", "--upstream-version", "0", cwd=folder)
    found = re.search(r"<upstream-version>(.*)</upstream-version>", result.stdout)
    assert (found and found.group(1)) == newest, result.stdout + result.stderr
