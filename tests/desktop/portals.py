# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop's settings as programs ask for them: the session bus's
settings portal, the real xdg-desktop-portal with the back-ends it starts,
plain, as GNOME has it and as KDE Plasma has it."""
import contextlib
import os
import shutil
import signal
import subprocess
import tempfile

from gi.repository import GLib

from .processes import process_state, runtime_dir_of, still_there, wait_for
from .session import Session, bus_call, session_bus, unmount_beneath


class SettingsPortal:
    """The session bus's settings portal, with a configuration and a runtime
    folder of their own, where the documents portal mounts its file system.
    Every desktop starts it before anything is measured: a game asks the
    portal as it starts, and no test should meet the portal's own start-up,
    which loads the machine for a while. It ends with the desktop."""

    PATH = "/org/freedesktop/portal/desktop"
    NAME = "org.freedesktop.portal.Desktop"
    # The services the bus starts for the portal, which end with it. The
    # documents portal before 1.21 may never end on SIGTERM (its handler
    # quits the main loop, which is not safe in a handler; 3 times in 700
    # with a core busy): it is killed, and keeps nothing.
    DOCUMENTS = "org.freedesktop.portal.Documents"
    SERVICES = (NAME, DOCUMENTS, "org.freedesktop.impl.portal.desktop.gtk",
                "org.freedesktop.impl.portal.desktop.kde",
                "org.freedesktop.impl.portal.PermissionStore", "ca.desrt.dconf")
    # The desktop's own settings, for the portal's services and for the games.
    DESKTOP = {}
    # For the services alone: they read settings and show no window, and
    # their own accessibility would crowd the tests' accessibility bus.
    SERVICES_ENVIRONMENT = {"QT_QPA_PLATFORM": "offscreen", "NO_AT_BRIDGE": "1"}

    def __enter__(self):
        self.environment = dict(os.environ)
        self.config = tempfile.mkdtemp(prefix="tavrenel-settings-")
        self.prepare()
        os.environ.update(self.DESKTOP)
        # What the bus starts from now on runs with these: the display, and
        # this configuration and runtime folder.
        started = {name: os.environ[name] for name in ("DISPLAY", *self.DESKTOP)
                   if name in os.environ}
        started.update(self.SERVICES_ENVIRONMENT, XDG_CONFIG_HOME=self.config,
                       XDG_RUNTIME_DIR=os.path.join(self.config, "runtime"))
        os.mkdir(started["XDG_RUNTIME_DIR"], 0o700)
        if "WAYLAND_DISPLAY" in os.environ:
            started["WAYLAND_DISPLAY"] = os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                                      os.environ["WAYLAND_DISPLAY"])
        Session.tell_the_bus(**started)
        # Started anew with these, and ready once it answers.
        self.end_services()
        if self.NAME in bus_call("ListActivatableNames")[0]:
            wait_for(lambda: self.read("org.freedesktop.appearance") is not None, timeout=30,
                     what="the settings portal")
        return self

    def prepare(self):
        """Sets the desktop up before the portal starts."""

    def read(self, group):
        """The portal's settings of one group, or None while it answers not."""
        try:
            answer = session_bus().call_sync(
                self.NAME, self.PATH, "org.freedesktop.portal.Settings", "ReadAll",
                GLib.Variant("(as)", ([group],)), None, 0, 5000, None)
        except GLib.Error:
            return None
        return answer.unpack()[0].get(group, {})

    def __exit__(self, *exc):
        # The next desktop starts from the session as it was, whatever fails here.
        os.environ.clear()
        os.environ.update(self.environment)
        self.end_services()
        shutil.rmtree(self.config)

    def end_services(self):
        """Ends what the bus started for the portal; the next question starts
        it anew. A service that has ended counts as ended while it waits, a
        zombie, to be reaped."""
        ended, file_systems = {}, []
        for name in self.SERVICES:
            # Asked of one not running, the bus answers with an error; one may
            # also end by itself meanwhile, as the GTK back-end does once its
            # display has gone.
            with contextlib.suppress(GLib.Error, ProcessLookupError, FileNotFoundError):
                pid = bus_call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0]
                if name == self.DOCUMENTS:
                    file_systems.append(os.path.join(runtime_dir_of(pid), "doc"))
                os.kill(pid, signal.SIGKILL if name == self.DOCUMENTS else signal.SIGTERM)
                ended[pid] = name
        try:
            wait_for(lambda: not any(map(still_there, ended)), what="the portal's services to end")
        except AssertionError as error:
            raise AssertionError(f"{error}: " + ", ".join(
                f"{name} ({process_state(pid)})" for pid, name in ended.items()
                if still_there(pid))) from None
        # The helper that mounted the documents portal's file system leaves
        # it mounted now and then once the portal is killed.
        for place in file_systems:
            unmount_beneath(place)


class GnomeSettingsPortal(SettingsPortal):
    """The settings portal as GNOME has it: its GTK back-end reads GSettings
    from a dconf database of this test's own. A setting changed here reaches
    the portal as on a desktop, and the portal tells the programs that
    listen."""

    # What the tests set: GSettings' schema and key.
    KEYS = {"color-scheme": "org.gnome.desktop.interface",
            "text-scaling-factor": "org.gnome.desktop.interface",
            "high-contrast": "org.gnome.desktop.a11y.interface"}
    # The games' desktop too: Qt reads the portal itself on GNOME, from Qt 6.5 on.
    DESKTOP = {"XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "dconf"}

    def prepare(self):
        # gsettings here reads the database that dconf's service writes.
        os.environ["XDG_CONFIG_HOME"] = self.config

    def set(self, key, value):
        """Sets a GNOME setting, GSettings' way (`value` as gsettings takes
        it); returns once the portal tells it."""
        self._change(key, "set", value)

    def reset(self):
        """Every setting the tests set back to GNOME's default."""
        for key in self.KEYS:
            self._change(key, "reset")

    def _change(self, key, *how):
        schema = self.KEYS[key]
        subprocess.run(["gsettings", how[0], schema, key, *how[1:]], check=True)
        wanted = subprocess.run(["gsettings", "get", schema, key], check=True,
                                capture_output=True, text=True).stdout.strip()
        wait_for(lambda: self._told(schema, key) == wanted, what=f"the portal to tell {key}")

    def _told(self, schema, key):
        value = (self.read(schema) or {}).get(key)
        return None if value is None else GLib.Variant(
            {"color-scheme": "s", "text-scaling-factor": "d", "high-contrast": "b"}[key],
            value).print_(False)


class KdeSettingsPortal(SettingsPortal):
    """The settings portal as KDE Plasma has it: the real xdg-desktop-portal
    and its KDE back-end, reading the colour scheme from the kdeglobals file
    of this test's own. A setting is the colour scheme the desktop starts
    with: the portal is started anew for it."""

    DESKTOP = {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}
    # KDE's back-end tells the colour scheme by the palette of its own Qt,
    # which comes of KDE's platform theme on the display's platform.
    SERVICES_ENVIRONMENT = {"QT_QPA_PLATFORM": "", "NO_AT_BRIDGE": "1"}
    BREEZE = ("BreezeLight", "239,240,241", "35,38,41")

    def prepare(self):
        # Qt's own KDE theme in the games reads the same kdeglobals.
        os.environ["XDG_CONFIG_HOME"] = self.config
        self._write(*self.BREEZE)

    def set(self, key, value):
        """`key` is "colours", `value` a colour scheme's name and its window's
        background and text, as KDE writes them into kdeglobals."""
        self.end_services()
        self._write(*value)
        wait_for(lambda: self.read("org.kde.kdeglobals.Colors:Window") is not None, timeout=30,
                 what="the settings portal")

    def reset(self):
        self.set("colours", self.BREEZE)

    def _write(self, name, background, text):
        """A colour scheme as KDE applies one: its name, and each group's
        colours, here one background and one text for all."""
        with open(os.path.join(self.config, "kdeglobals"), "w") as kdeglobals:
            kdeglobals.write(f"[General]\nColorScheme={name}\n")
            for group in ("Button", "Selection", "Tooltip", "View", "Window"):
                kdeglobals.write(f"[Colors:{group}]\nBackgroundNormal={background}\n"
                                 f"ForegroundNormal={text}\n")
