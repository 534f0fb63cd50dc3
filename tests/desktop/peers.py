# SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the game meets outside, made to be what a test needs: a session bus
of its own, services on it that answer whatever they are told to
(python3-dbusmock's), and a peer on a Unix socket that accepts and then says
nothing, says what no such peer says, or closes: a session bus or a Wayland
compositor gone wrong."""
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

from gi.repository import Gio, GLib

from .portals import SettingsPortal
from .processes import wait_for


class OwnBus:
    """A session bus of its own, with none of the session's services; or
    with a settings portal that starts only when let."""

    def start(self, slow_portal=False):
        self.folder = tempfile.mkdtemp(prefix="tavrenel-bus-")
        self.flag = os.path.join(self.folder, "go")
        services = ""
        if slow_portal:
            with open(os.path.join(self.folder, "org.freedesktop.portal.Desktop.service"),
                      "w") as service:
                service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\n"
                              f"Exec=/bin/sh -c 'while [ ! -e {self.flag} ]; do sleep 0.05; "
                              "done; exec /usr/libexec/xdg-desktop-portal'\n")
            # This folder's portal first, then everything it needs.
            services = (f"<servicedir>{self.folder}</servicedir>"
                        "<servicedir>/usr/share/dbus-1/services</servicedir>")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as file:
            file.write(f"""<busconfig><type>session</type>
                <listen>unix:dir={self.folder}</listen>{services}
                <limit name="service_start_timeout">600000</limit>
                <policy context="default"><allow send_destination="*" eavesdrop="true"/>
                <allow eavesdrop="true"/><allow own="*"/></policy></busconfig>""")
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork",
                                        "--print-address"], stdout=subprocess.PIPE, text=True,
                                       stderr=subprocess.DEVNULL)
        self.address = self.daemon.stdout.readline().strip()
        return self.address

    def has_portal(self):
        return subprocess.run(
            ["dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:" + SettingsPortal.NAME],
            check=True, capture_output=True, text=True).stdout.split()[-1] == "true"

    def let_the_portal_start(self):
        open(self.flag, "w").close()

    def close(self):
        # A portal still waiting to start starts, finds its bus gone and ends.
        self.let_the_portal_start()
        self.daemon.terminate()
        self.daemon.wait()
        shutil.rmtree(self.folder)


class Mock:
    """A service on the bus at `address` (python3-dbusmock's), under the
    name, at the path and with the interface given: its methods answer as
    add_method() tells them, and it sends signals of any shape."""

    MOCK = "org.freedesktop.DBus.Mock"

    def __init__(self, address, name, path, interface):
        self.name, self.path, self.interface = name, path, interface
        self.process = subprocess.Popen(
            [sys.executable, "-m", "dbusmock", name, path, interface],
            env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": address},
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_for(self._owns_its_name, what=f"the stand-in for {name}", working=self.process.pid)

    def _owns_its_name(self):
        return self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", (self.name,)), None, 0, -1,
                                  None).unpack()[0]

    def _mock(self, method, signature, arguments):
        self.bus.call_sync(self.name, self.path, self.MOCK, method,
                           GLib.Variant(signature, arguments), None, 0, -1, None)

    def add_method(self, method, takes, gives, code):
        """The method, of the D-Bus signatures given, answers with what
        `code` (dbusmock's method code, which sets `ret`) makes."""
        self._mock("AddMethod", "(sssss)", (self.interface, method, takes, gives, code))

    def emit(self, member, signature, *values):
        """A signal, with values of the signature given: a GLib.Variant each."""
        self._mock("EmitSignal", "(sssav)", (self.interface, member, signature, list(values)))

    def close(self):
        self.process.kill()
        self.process.wait()


def settings_portal(address, name=SettingsPortal.NAME):
    """A stand-in for the settings portal, which answers nothing until told."""
    return Mock(address, name, SettingsPortal.PATH, "org.freedesktop.portal.Settings")


def accessibility_bus_stand_in(address, accessibility_address):
    """A stand-in on the bus at `address` for the service that names the
    accessibility bus: Qt finds that bus through its session bus alone.
    (Qt 6.4 takes AT_SPI_BUS_ADDRESS too, and then never turns its
    accessibility on: it says so before it listens.)"""
    service = Mock(address, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus")
    service.add_method("GetAddress", "", "s", f"ret = {accessibility_address!r}")
    return service


class BrokenPeer:
    """A Unix socket that accepts every connection, reads, and then says
    nothing ("silent"), says random bytes with no line's end ("garbled"), or
    closes at once ("closing"). Its path is `path`."""

    def __init__(self, path, kind):
        self.kind, self.path = kind, path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(16)
        self.accepted = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        garble = random.Random(self.path)
        while True:
            try:
                peer, _ = self.listener.accept()
            except OSError:
                return
            self.accepted.append(peer)
            if self.kind == "closing":
                peer.close()
            elif self.kind == "garbled":
                peer.sendall(bytes(garble.choice(range(14, 256)) for _ in range(8192)))

    def close(self):
        self.listener.close()
        for peer in self.accepted:
            peer.close()
        os.unlink(self.path)
