# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a display shows: screenshots as pictures of pixels, and when a
program's first frame is shown."""
import os
import re
import select
import subprocess
import tempfile
import time

from Xlib import X, display
from Xlib.ext import damage

from .processes import wait_for

# An object's number in a Wayland protocol log: wl_surface#3 to libwayland
# 1.22 and later, wl_surface@3 to earlier ones.
WAYLAND_ID = r"[@#](\d+)"


class Picture:
    """A screenshot: its pixels, (red, green, blue) each."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, ppm):
        # Binary PPM: "P6", width, height, the greatest value, one blank,
        # then the pixels, a byte each of red, green and blue.
        fields = ppm.split(maxsplit=3)
        assert fields[0] == b"P6" and fields[3].startswith(b"255"), "not a PPM of 8 bits"
        return cls(int(fields[1]), int(fields[2]), fields[3][4:])

    @classmethod
    def of(cls, image_file):
        return cls.from_ppm(subprocess.run(["convert", image_file, "-depth", "8", "ppm:-"],
                                           check=True, capture_output=True).stdout)

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def row(self, y):
        return self.data[y * self.width * 3:(y + 1) * self.width * 3]

    def crop(self, left, top, width, height):
        return Picture(width, height, b"".join(
            self.data[((top + y) * self.width + left) * 3:((top + y) * self.width + left + width) * 3]
            for y in range(height)))

    def bounds_apart_from(self, colour):
        """The smallest box (left, top, width, height) that holds every pixel
        of another colour."""
        plain = bytes(colour) * self.width
        rows = [y for y in range(self.height) if self.row(y) != plain]
        columns = [x for y in rows for x in range(self.width) if self.pixel(x, y) != colour]
        left, top = min(columns), rows[0]
        return left, top, max(columns) - left + 1, rows[-1] - top + 1

    def save(self, path):
        header = f"P6 {self.width} {self.height} 255\n".encode()
        subprocess.run(["convert", "ppm:-", path], input=header + self.data, check=True)


def x_window_picture(window):
    """What an X window shows, in the display's pixels."""
    return Picture.from_ppm(subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"],
                                           check=True, capture_output=True).stdout)


def weston_screen_picture():
    """The whole of a Weston's screen, taken by its own screenshooter."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["weston-screenshooter"], cwd=folder, check=True,
                       stderr=subprocess.DEVNULL)
        return Picture.of(os.path.join(folder, os.listdir(folder)[0]))


def settled(take, working):
    """The picture take() gives once two in a row agree: a busy machine may
    show a window before it has drawn all of it. `working` is the process
    that draws it."""
    shots = [take()]

    def agreed():
        shots.append(take())
        return shots[-2].data == shots[-1].data
    wait_for(agreed, every=0.2, what="the window to settle", working=working)
    return shots[-1]


def start_until_shown(command):
    """Starts `command` on the display at hand. Returns the process and the
    seconds until its first frame was shown: on Wayland its first commit of
    a surface with a buffer attached, in its own protocol log; on X11 the
    first drawing into a window of its process, as the X server's damage
    extension reports it. Each watch is set up before the clock starts."""
    if os.environ.get("WAYLAND_DISPLAY"):
        return _start_until_committed(command)
    return _start_until_damaged(command)


def _start_until_committed(command):
    surface_request = re.compile(rf"-> wl_surface{WAYLAND_ID}\.(attach\(wl_buffer|commit\(\))")
    # Read through a description of its own: the program writes through another.
    with tempfile.NamedTemporaryFile("w") as log, open(log.name) as reading:
        started = time.monotonic()
        process = subprocess.Popen(command, stderr=log,
                                   env=dict(os.environ, WAYLAND_DEBUG="client"))
        attached = set()
        unread = ""

        def committed():
            nonlocal unread
            *lines, unread = (unread + reading.read()).split("\n")
            for line in lines:
                found = surface_request.search(line)
                if found and found[2] == "commit()" and found[1] in attached:
                    return time.monotonic()
                if found:
                    attached.add(found[1])
            return None
        return process, wait_for(committed, what="the first frame", working=process.pid,
                                 every=0.001) - started


def _start_until_damaged(command):
    connection = display.Display()
    try:
        connection.damage_query_version()
        connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        pid_atom = connection.intern_atom("_NET_WM_PID")
        connection.sync()
        started = time.monotonic()
        process = subprocess.Popen(command, stderr=subprocess.DEVNULL)

        def damaged():
            while connection.pending_events():
                event = connection.next_event()
                # Every new window is watched from its creation, before anything is drawn.
                if event.type == X.CreateNotify:
                    event.window.damage_create(damage.DamageReportNonEmpty)
                    connection.flush()
                elif event.type == connection.extension_event.DamageNotify:
                    seen = time.monotonic()
                    window = connection.create_resource_object("window", event.drawable.id)
                    pid = window.get_full_property(pid_atom, X.AnyPropertyType)
                    if pid and pid.value[0] == process.pid:
                        return seen
            select.select([connection.fileno()], [], [], 0.001)
            return None
        return process, wait_for(damaged, what="the first frame", working=process.pid,
                                 every=0) - started
    finally:
        connection.close()
