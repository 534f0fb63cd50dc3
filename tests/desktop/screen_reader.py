# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears: Orca itself, speaking to nowhere, and the
events of a game on the accessibility bus that a screen reader listens to.

Orca speaks through a speech-dispatcher of the test's own whose sound goes to
ALSA's null device, with a settings folder of its own whose debug output is
read line by line as it is written; every text Orca speaks is a line with
`SPEECH OUTPUT: '...'`. Orca refuses to start while another process named
orca of the same user runs, and `--replace` would kill that one: a test of
Orca runs with processes of its own, `tests/own_processes python3 -m pytest ...`."""
import gettext
import json
import os
import pty
import re
import subprocess
import tempfile
import threading
import tty

import pyatspi
from gi.repository import GLib

from .processes import Allowance, wait_for

SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
"""
# Only what the program says: no echo of the keys the test types. Orca 43
# and 48 read their settings from a file of their own, Orca 51 from GSettings.
ORCA_SETTINGS = {"general": {"enableKeyEcho": False},
                 "profiles": {"default": {"profile": ["Default", "default"],
                                          "pronunciations": {}, "keybindings": {}}},
                 "pronunciations": {}, "keybindings": {}}
ORCA_GSETTINGS = "[org/gnome/orca/default/typing-echo]\nkey-echo=false\n"
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?(?:\{.*)?$")
READY = "Screen reader on."  # once it listens to the desktop


class ScreenReader:
    """Orca in English, or in the language of `locale` (de_DE, ...) as on a
    desktop in that language: its own words and its voice too."""

    def __init__(self, locale=None):
        self.locale = locale

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="tavrenel-orca-")
        folder = self.folder.name
        language = {}
        ready = READY
        if self.locale:
            # The C library's locale, made for Orca alone.
            locales = os.path.join(folder, "locales")
            os.makedirs(locales)
            subprocess.run(["localedef", "-i", self.locale, "-f", "UTF-8",
                            os.path.join(locales, self.locale + ".UTF-8")], check=True)
            language = {"LOCPATH": locales, "LANG": self.locale + ".UTF-8", "LANGUAGE": "",
                        "LC_ALL": "", "LC_MESSAGES": ""}
            ready = gettext.translation("orca", languages=[self.locale]).gettext(READY)
        os.makedirs(os.path.join(folder, "speechd"))
        with open(os.path.join(folder, "speechd", "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        socket = os.path.join(folder, "speechd.sock")
        self.speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0",
             "--config-dir", os.path.join(folder, "speechd"), "--log-dir", folder,
             "--pid-file", os.path.join(folder, "speechd.pid"),
             "--communication-method", "unix_socket", "--socket-path", socket],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        prefs = os.path.join(folder, "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as settings:
            json.dump(ORCA_SETTINGS, settings)
        # GSettings' file of its own, where the desktop's would be.
        gsettings = os.path.join(folder, "glib-2.0", "settings")
        os.makedirs(gsettings)
        with open(os.path.join(gsettings, "keyfile"), "w") as settings:
            settings.write(ORCA_GSETTINGS)
        # Python line-buffers a file that it opens on a terminal.
        master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.spoken = []
        self.changed = threading.Condition()
        self.orca = subprocess.Popen(
            ["orca", "-u", prefs, "--debug-file", os.ttyname(self.slave)],
            env=dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + socket,
                     GSETTINGS_BACKEND="keyfile", XDG_CONFIG_HOME=folder, **language),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, args=(master,), daemon=True).start()
        self._wait(lambda: ready in self.spoken, 120, lambda: "Orca to start")
        return self

    def __exit__(self, *exc):
        # Orca handles SIGTERM only when its main loop next wakes up, up to
        # seconds later; nothing of it needs to outlive the test.
        for process in (self.orca, self.speechd):
            process.kill()
            process.wait()
        os.close(self.slave)
        self.folder.cleanup()

    def _read(self, master):
        pending = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the test closed its end
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *complete, pending = pending.split(b"\n")
            # Only what is spoken: the debug output runs to many lines an event.
            texts = [m.group(1) for line in complete
                     if (m := SPOKEN.search(line.decode("utf-8", "replace")))]
            if texts:
                with self.changed:
                    self.spoken += texts
                    self.changed.notify_all()

    def _wait(self, test, timeout, what, working=()):
        """Waits until test() is true, within an allowance that grows with
        Orca's own work and that of the processes `working`: a flood of
        events takes Orca longer on a busy machine."""
        allowance = Allowance(timeout, self.orca.pid, *working)
        with self.changed:
            while not test():
                left = allowance.left()
                if left < 0:
                    raise AssertionError(f"timed out waiting for {what()}")
                # Asked again within a second: the allowance grows meanwhile.
                self.changed.wait(min(left, 1))

    def mark(self):
        """Where what is spoken from now on begins."""
        with self.changed:
            return len(self.spoken)

    def said(self, since):
        """All Orca has said since `since`, as one text: Orca versions part
        the same speech in different places."""
        with self.changed:
            return " ".join(self.spoken[since:])

    def wait_until_said(self, *texts, since, timeout=60, working=()):
        """Waits until Orca has said all of `texts`, or anything where none is
        given; returns all it said since `since`. The time allowed grows with
        the work of Orca and of the processes `working`."""
        self._wait(lambda: (said := self.said(since)) and all(text in said for text in texts),
                   timeout,
                   lambda: f"{texts!r}; Orca said {self.said(since)!r}", working)
        return self.said(since)


def version():
    """Orca's major version."""
    said = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    return int(re.search(r"(\d+)\.\d+", said).group(1))


class Heard:
    """What a screen reader hears of a game on the accessibility bus, in
    order: each control that shows, takes the focus or is enabled, by its
    role and texts."""

    KINDS = {"object:state-changed:showing": "shows", "object:state-changed:focused": "focused",
             "object:state-changed:enabled": "enabled"}

    def __init__(self, game):
        self.pid = game.process.pid
        self.events = []
        for kind in self.KINDS:
            pyatspi.Registry.registerEventListener(self._hear, kind)

    def _hear(self, event):
        if event.detail1 == 1 and event.host_application.get_process_id() == self.pid:
            source = event.source
            self.events.append((self.KINDS[event.type], source.getRole(), source.name,
                                source.description))

    def wait_for(self, event, since=0, timeout=10.0):
        """Waits until `event` is heard; returns all heard since `since`, up to it."""
        context = GLib.MainContext.default()

        def heard():
            while context.iteration(False):
                pass
            return event in self.events[since:]
        wait_for(heard, timeout, repr(event), working=self.pid)
        return self.events[since:self.events.index(event, since) + 1]

    def close(self):
        for kind in self.KINDS:
            pyatspi.Registry.deregisterEventListener(self._hear, kind)
