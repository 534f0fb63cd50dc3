"""The game on a real desktop: Xvfb or a headless Wayland compositor for the
display, the player's input as real X events (xdotool) or as accessibility
actions, and the accessibility bus to read the window back the way a screen
reader does.

Run inside `dbus-run-session`, so that each run has an accessibility bus of its own.
"""
import atexit
import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CONTROLS = ("Label1", "time", "lblStatus", "cmdGo", "cmdClear", "cmdExit")
# The player's language, unless a test names another: English, whatever the
# machine's locale.
ENGLISH = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C.UTF-8"}
MESSAGE = "You didn't click fast enough!"
# Each control's text, place (x, y, width, height) and whether it is enabled,
# when the window opens.
AT_START = {
    "Label1": ("Score:", (40, 8, 33, 17), True),
    "time": ("", (80, 8, 57, 17), True),
    "lblStatus": (" ", (120, 88, 81, 33), True),
    "cmdGo": ("Go", (16, 152, 81, 33), True),
    "cmdClear": ("Clear Score", (120, 152, 81, 33), True),
    "cmdExit": ("Exit", (224, 152, 81, 33), True),
}


def runtime_dir_of_its_own():
    """Gives this run, and what its session bus starts, a runtime folder of
    its own. at-spi-bus-launcher puts the accessibility bus in the runtime
    folder, or in ~/.cache where there is none, under one name for every
    session: two runs of one user side by side would take the bus from each
    other."""
    folder = tempfile.mkdtemp(prefix="tavrenel-runtime-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    os.environ["XDG_RUNTIME_DIR"] = folder
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        from gi.repository import Gio, GLib
        Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": folder},)),
            None, 0, -1, None)


runtime_dir_of_its_own()


def cpu_seconds(pid):
    """The processor time process `pid` has taken so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main_thread_seconds(pid):
    """The processor time the main thread of process `pid` has taken so far,
    to the nanosecond: a game's waits run there."""
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


def main_thread_kept_waiting(pid):
    """The time the main thread of process `pid` has spent so far ready to
    run while other work had the processors."""
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[1]) / 1e9


def threads_kept_waiting(pid):
    """The time the threads of process `pid` have spent so far ready to run
    while other work had the processors: where one waits, those waiting for
    what it holds wait too."""
    total = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        with contextlib.suppress(FileNotFoundError, ProcessLookupError), \
                open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
            total += int(schedstat.read().split()[1])
    return total / 1e9


def emulated(program):
    """Whether the program is another processor's, run here through qemu-user:
    its ELF header names another class or machine than this Python's. Gives
    the program's class, 1 for 32-bit, 2 for 64-bit, where it is emulated."""
    with open(program, "rb") as header, open(sys.executable, "rb") as own:
        theirs, ours = header.read(20), own.read(20)
    return theirs[4] if (theirs[4], theirs[18:]) != (ours[4], ours[18:]) else None


def still_there(pid):
    """Whether process `pid` still runs. One that has ended is gone, or a
    zombie until its parent reaps it: a service the bus started is the
    child of the machine's first process, which may reap it late or never."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in "ZX"
    # Gone before the folder is opened, or between opening and reading it.
    except (FileNotFoundError, ProcessLookupError):
        return False


def process_state(pid):
    """What process `pid` is and does, for a message: its command, state and
    where in the kernel it waits."""
    def read(name):
        with contextlib.suppress(OSError), open(f"/proc/{pid}/{name}", "rb") as file:
            return file.read().replace(b"\0", b" ").decode(errors="replace").strip()
        return "?"
    status = dict(line.split(":\t", 1) for line in read("status").splitlines() if ":\t" in line)
    return (f"pid {pid}, {read('cmdline')}, {status.get('State', 'gone')}, parent "
            f"{status.get('PPid', '?')}, waiting in {read('wchan')}")


def runtime_dir_of(pid):
    """The runtime folder process `pid` was started with."""
    with open(f"/proc/{pid}/environ", "rb") as environ:
        variables = dict(entry.split(b"=", 1) for entry in environ.read().split(b"\0") if b"=" in entry)
    return os.fsdecode(variables[b"XDG_RUNTIME_DIR"])


def mount_points():
    """Where something is mounted, as this process sees it."""
    with open("/proc/self/mounts") as mounts:
        return [line.split()[1] for line in mounts]


def resident_mib(pid):
    """The memory process `pid` holds in RAM, in MiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return None


class Allowance:
    """A time allowance that grows by the processor time the processes
    `working` take meanwhile, and by the time their threads are kept waiting
    for a processor: work that lasts longer on a slower, busier or emulated
    processor is given that longer."""

    def __init__(self, timeout, *working):
        self.working = working
        self.deadline = time.monotonic() + timeout
        self.worked = self._busy_seconds()

    def _busy_seconds(self):
        return sum(cpu_seconds(pid) + threads_kept_waiting(pid) for pid in self.working)

    def left(self):
        """The seconds left, the work since the last question added."""
        so_far = self._busy_seconds()
        # A thread that has ended takes its waiting out of the sum.
        self.deadline += max(0, so_far - self.worked)
        self.worked = so_far
        return self.deadline - time.monotonic()


def wait_for(condition, timeout=10.0, what="condition", working=None, every=0.02):
    """Waits until condition() is true, asking every `every` seconds, within
    an allowance that grows with the work of the process `working`, if given."""
    allowance = Allowance(timeout, *([working] if working else []))
    while True:
        value = condition()
        if value:
            return value
        if allowance.left() < 0:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(every)


def start_xvfb():
    """Xvfb on a free display; returns the process and the display's name.
    Without -noreset it resets whenever its last client leaves, and refuses
    whoever connects meanwhile."""
    reader, writer = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(writer,), stderr=subprocess.DEVNULL)
    os.close(writer)
    with os.fdopen(reader) as display:
        return xvfb, ":" + display.readline().strip()


# An object's number in a Wayland protocol log: wl_surface#3 to libwayland
# 1.22 and later, wl_surface@3 to earlier ones.
WAYLAND_ID = r"[@#](\d+)"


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
    from Xlib import X, display
    from Xlib.ext import damage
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


def find_window(pid, env=None):
    """The X window of the game run by process `pid`, once it is shown."""
    return subprocess.run(
        ["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", str(pid),
         "--name", "^Tavrenel$"],
        env=env, check=True, capture_output=True, text=True, timeout=20).stdout.split()[0]


def clicks(times, delay_ms):
    """xdotool arguments for a series of clicks where the pointer stands."""
    return ["click", "--repeat", str(times), "--delay", str(delay_ms), "1"]


class Pace:
    """How fast a player must click here to keep a game going: a quarter of
    one wait apart. The machine, the build and the release set a wait's
    length, from tens of milliseconds to seconds under emulation. It is
    measured as the processor time the program's main thread takes for the
    shortest of three games of one click each: the time it takes on a core
    of its own, which other work on the machine only makes longer."""

    def __init__(self, game_class, program):
        game = game_class(program)
        try:
            lasted = [self._one_wait(game) for _ in range(3)]
        finally:
            game.stop()
        self.gap_ms = max(1, int(min(lasted) * 1000 / 4))

    @staticmethod
    def _one_wait(game):
        before = main_thread_seconds(game.process.pid)
        game.click("cmdGo")
        game.wait_for_the_end()
        lasted = main_thread_seconds(game.process.pid) - before
        game.click("cmdClear")
        wait_for(lambda: game.enabled("cmdGo"), what="Go after Clear Score")
        return lasted

    def over(self, seconds):
        """How many clicks, and how many milliseconds apart, keep a game going
        for `seconds`."""
        return int(seconds * 1000 / self.gap_ms) + 1, self.gap_ms


class AccessibilityBus:
    """The D-Bus session's accessibility bus, started unless one runs. This
    process reads the windows through the first it meets for as long as it
    runs: where displays come and go, start one for them all beforehand, as
    one started under a display ends with it."""

    # What libdbus takes for no time limit at all.
    NO_TIME_LIMIT = 0x7fffffff

    def __enter__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, Gio, GLib
        # Once a program has run for 15 s, libatspi gives up on its answer
        # after 800 ms and returns an empty text or state as if it had been
        # answered. A game deep in its waits on a busy machine can take
        # longer: wait for the answer, and leave slowness to the tests'
        # own allowances.
        Atspi.set_timeout(self.NO_TIME_LIMIT, self.NO_TIME_LIMIT)
        running = Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), None, 0, -1, None)
        self.launcher = None if running.unpack()[0] else subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        if self.launcher:
            self.launcher.terminate()
            self.launcher.wait()


def past_the_first_tick(game, press):
    """Has press() start a game and keep it going past its first tick, on a
    machine however fast or busy. The game is stopped once it has worked a
    while in its first wait, which outlasts that on any machine, and kept
    stopped until the tick has fallen due; the second press is sent
    meanwhile, and taken in with the tick once the game goes on. Presses at
    a player's pace promise no tick where a wait is shorter than a tick, or
    where the machine holds them back for longer than a wait. press must not
    wait on the game, which is stopped while it runs."""
    pid = game.process.pid
    idle = main_thread_seconds(pid)
    press()
    # A wait keeps the main thread working; a game that waits for events does not.
    wait_for(lambda: main_thread_seconds(pid) - idle >= 0.01, what="the game to start its wait",
             working=pid, every=0.001)
    os.kill(pid, signal.SIGSTOP)
    try:
        time.sleep(0.15)
        press()
    finally:
        os.kill(pid, signal.SIGCONT)
    wait_for(lambda: game.text("time"), what="the first tick", working=pid)


def nest(game, send, times, batch):
    """Has send(count) click Go `times` times, a batch at a time, each sent
    while the game is stopped and taken in once it has answered after them:
    its innermost wait runs only between that answer and the next stop, far
    less than a wait takes, however busy the machine. Returns the longest
    processor time the game took between two stops; fails, with it, where
    the game ended before the last click."""
    pid = game.process.pid
    longest = 0
    started = main_thread_seconds(pid)
    for done in range(0, times, batch):
        os.kill(pid, signal.SIGSTOP)
        longest = max(longest, main_thread_seconds(pid) - started)
        try:
            send(min(batch, times - done))
        finally:
            started = main_thread_seconds(pid)
            os.kill(pid, signal.SIGCONT)
        if game.text("lblStatus") == MESSAGE:
            raise AssertionError(f"the game ended before click {min(done + batch, times)} of "
                                 f"{times}; between two stops it ran for {longest * 1000:.1f} ms "
                                 "at most")
    return longest


class SettingsPortal:
    """The session bus's settings portal, the real xdg-desktop-portal and
    whichever back-ends it starts, with a configuration and a runtime folder
    of their own, where the documents portal mounts its file system. Every
    desktop starts it before anything is measured: a game asks the portal as
    it starts, and no test should meet the portal's own start-up, which
    loads the machine for a while. It ends with the desktop."""

    PATH = "/org/freedesktop/portal/desktop"
    NAME = "org.freedesktop.portal.Desktop"
    # The services the bus starts for the portal, which end with it. The
    # documents portal before 1.21 may never end on SIGTERM (its handler
    # quits the main loop, which is not safe in a handler): it is killed,
    # and keeps nothing.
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
        from gi.repository import GLib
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
        self.bus_call("UpdateActivationEnvironment", GLib.Variant("(a{ss})", (started,)))
        # Started anew with these, and ready once it answers.
        self.end_services()
        if self.NAME in self.bus_call("ListActivatableNames", None)[0]:
            wait_for(lambda: self.read("org.freedesktop.appearance") is not None, timeout=30,
                     what="the settings portal")
        return self

    def prepare(self):
        """Sets the desktop up before the portal starts."""

    def read(self, group):
        """The portal's settings of one group, or None while it answers not."""
        from gi.repository import GLib
        try:
            answer = session_bus().call_sync(
                self.NAME, self.PATH, "org.freedesktop.portal.Settings", "ReadAll",
                GLib.Variant("(as)", ([group],)), None, 0, 5000, None)
        except GLib.Error:
            return None
        return answer.unpack()[0].get(group, {})

    @staticmethod
    def bus_call(method, arguments):
        return session_bus().call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            arguments, None, 0, -1, None).unpack()

    def __exit__(self, *exc):
        # The next desktop starts from the session as it was, whatever fails here.
        os.environ.clear()
        os.environ.update(self.environment)
        self.end_services()
        shutil.rmtree(self.config)

    def end_services(self):
        """Ends what the bus started for the portal; the next question starts it anew."""
        from gi.repository import GLib
        ended, file_systems = {}, []
        for name in self.SERVICES:
            with contextlib.suppress(GLib.Error):
                pid = self.bus_call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0]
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
        # it mounted now and then once the portal is killed, and may be
        # unmounting it meanwhile.
        for place in set(file_systems) & set(mount_points()):
            subprocess.run(["fusermount3", "-u", "-z", "-q", place])
        left = set(file_systems) & set(mount_points())
        assert not left, f"the documents portal's file system is still mounted at {left}"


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
        from gi.repository import GLib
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
        return cls.from_ppm(subprocess.run(["convert", image_file, "-depth", "8", "ppm:-"], check=True,
                                           capture_output=True).stdout)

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


def session_bus():
    from gi.repository import Gio
    return Gio.bus_get_sync(Gio.BusType.SESSION)


class Desktop:
    """A display with an accessibility bus, for the length of a test module
    or a test; the environment names the display meanwhile."""

    def __enter__(self):
        self.environment = dict(os.environ)
        self.display = self.start_display()
        self.bus = AccessibilityBus().__enter__()
        self.portal = SettingsPortal().__enter__()
        return self

    def crash(self):
        """The display's server goes away at once."""
        self.display.kill()
        self.display.wait()

    def __exit__(self, *exc):
        # The display ends whatever fails before: left running, it would
        # hold the test's output open, and the test with it.
        try:
            self.portal.__exit__(*exc)
        finally:
            self.bus.__exit__(*exc)
            self.display.terminate()
            self.display.wait()
            os.environ.clear()
            os.environ.update(self.environment)


class XDesktop(Desktop):
    def start_display(self):
        xvfb, os.environ["DISPLAY"] = start_xvfb()
        return xvfb

    def screenshot(self, game):
        """What the game's window shows, in the display's pixels."""
        return Picture.from_ppm(subprocess.run(["import", "-window", game.window, "-depth", "8", "ppm:-"],
                                               check=True, capture_output=True).stdout)

    def set_text_size(self, scale):
        """The text size as GNOME's settings daemon hands it to X11 programs,
        which read it when they start: Xft.dpi among the X resources."""
        from Xlib import X, Xatom, display
        connection = display.Display()
        try:
            connection.screen().root.change_property(
                connection.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                f"Xft.dpi:\t{round(96 * scale)}\n".encode(), X.PropModeReplace)
            connection.sync()
        finally:
            connection.close()


class WaylandDesktop(Desktop):
    """A headless Weston, and no X display at all. Drawn, it draws what it
    shows, on a background of one colour and with no panel, and takes
    screenshots; the games there draw no title bar of their own, so that a
    window is the one thing on the screen that differs from the background."""

    SOCKET = "tavrenel-test"
    BACKGROUND = (255, 0, 255)

    def __init__(self, drawn=False):
        self.drawn = drawn

    def compositor(self):
        options = ["--no-config"]
        if self.drawn:
            config = os.path.join(self.runtime_dir, "weston.ini")
            with open(config, "w") as ini:
                ini.write("[shell]\nbackground-color=0xff%02x%02x%02x\npanel-position=none\n"
                          % self.BACKGROUND)
            options = ["--use-pixman", "--debug", "--config=" + config]
            os.environ["QT_WAYLAND_DISABLE_WINDOWDECORATION"] = "1"
        return ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET,
                "--width=1280", "--height=1024", "--idle-time=0", *options]

    def screenshot(self, game):
        """What the game's window shows: the part of the screen that differs
        from the background, with the game's window alone on it."""
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["weston-screenshooter"], cwd=folder, check=True,
                           stderr=subprocess.DEVNULL)
            screen = Picture.of(os.path.join(folder, os.listdir(folder)[0]))
        return screen.crop(*screen.bounds_apart_from(self.BACKGROUND))

    def start_display(self):
        os.environ.pop("DISPLAY", None)
        self.runtime_dir = tempfile.mkdtemp(prefix="tavrenel-wayland-")
        os.environ.update(XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.SOCKET)
        compositor = subprocess.Popen(self.compositor(), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir, self.SOCKET)),
                 what="the compositor's socket")
        return compositor

    def __exit__(self, *exc):
        super().__exit__(*exc)
        shutil.rmtree(self.runtime_dir)


class GnomeDesktop(WaylandDesktop):
    """GNOME's compositor, headless, with a keyboard: its remote desktop
    service types keys as the compositor's own input, the one way here for
    another program to type into a Wayland window."""

    # Linux's key codes.
    KEYS = {"Tab": 15, "space": 57, "Shift": 42}
    SERVICE = "org.gnome.Mutter.RemoteDesktop"

    def compositor(self):
        return ["mutter", "--wayland", "--headless", "--no-x11", "--virtual-monitor", "400x300",
                "--wayland-display=" + self.SOCKET]

    def start_display(self):
        from gi.repository import Gio
        compositor = super().start_display()
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        service = wait_for(lambda: self._proxy(bus, "/org/gnome/Mutter/RemoteDesktop", ""),
                           what="the remote desktop service")
        path = service.call_sync("CreateSession", None, 0, -1, None).unpack()[0]
        self.session = self._proxy(bus, path, ".Session")
        self.session.call_sync("Start", None, 0, -1, None)
        # The session's first key goes nowhere, however long after a window
        # has the focus: a Shift, which no window takes for anything.
        self.type("Shift")
        return compositor

    def _proxy(self, bus, path, interface):
        from gi.repository import Gio
        proxy = Gio.DBusProxy.new_sync(bus, 0, None, self.SERVICE, path,
                                       self.SERVICE + interface, None)
        return proxy if proxy.get_name_owner() else None

    def type(self, key, times=1, delay_ms=0):
        """Presses and releases a key, `times` times, `delay_ms` apart; the
        compositor has taken them all when this returns. Keys with no time
        between them are sent without waiting for each answer: the bus keeps
        their order, and the last one's answer comes after all of theirs."""
        from gi.repository import GLib
        events = [(time_, pressed) for time_ in range(times) for pressed in (True, False)]
        for number, (time_, pressed) in enumerate(events):
            if time_ and pressed:
                time.sleep(delay_ms / 1000)
            arguments = ("NotifyKeyboardKeycode", GLib.Variant("(ub)", (self.KEYS[key], pressed)),
                         0, -1, None)
            if delay_ms or number == len(events) - 1:
                self.session.call_sync(*arguments)
            else:
                self.session.call(*arguments, None, None)

    def tab_to(self, game, control):
        """Tabs until `control` of the game has the focus, each Tab waited
        for: on a busy machine one may come late, and a second meanwhile
        would take the focus past the control once both had come."""
        import pyatspi
        wait_for(lambda: game.frame.getState().contains(pyatspi.STATE_ACTIVE),
                 what="the window to be active")
        for _ in range(len(CONTROLS)):
            if game.focused(control):
                return
            before = game.focus_owner()
            self.type("Tab")
            wait_for(lambda: game.focus_owner() != before, what="the focus to move on Tab",
                     working=game.process.pid)
        raise AssertionError(f"Tab never brought the focus to {control}")

    def __exit__(self, *exc):
        if self.display.poll() is None:
            self.session.call_sync("Stop", None, 0, -1, None)
        super().__exit__(*exc)


class Heard:
    """What a screen reader hears of a game on the accessibility bus, in
    order: each control that shows, takes the focus or is enabled, by its
    role and texts."""

    KINDS = {"object:state-changed:showing": "shows", "object:state-changed:focused": "focused",
             "object:state-changed:enabled": "enabled"}

    def __init__(self, game):
        import pyatspi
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
        from gi.repository import GLib
        context = GLib.MainContext.default()
        def heard():
            while context.iteration(False):
                pass
            return event in self.events[since:]
        wait_for(heard, timeout, repr(event), working=self.pid)
        return self.events[since:self.events.index(event, since) + 1]

    def close(self):
        import pyatspi
        for kind in self.KINDS:
            pyatspi.Registry.deregisterEventListener(self._hear, kind)


class Game:
    """One run of the program, with its accessible window and controls."""

    def __init__(self, program, stderr=subprocess.DEVNULL, arguments=(), cwd=None, **environment):
        env = {**os.environ, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", **ENGLISH, **environment}
        self.process = subprocess.Popen([program, *arguments], env=env, stderr=stderr, cwd=cwd)
        self.frame = wait_for(self._frame, timeout=20, what="the window on the accessibility bus",
                              working=self.process.pid)
        self.controls = dict(zip(CONTROLS, self.frame))

    def _frame(self):
        import pyatspi
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid and app.childCount:
                return app[0]
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    # What the window shows.
    def title(self):
        return self.frame.name

    def size(self):
        import pyatspi
        box = self.frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return (box.width, box.height)

    def text(self, control):
        return self.controls[control].name

    def place(self, control):
        import pyatspi
        box = self.controls[control].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        return (box.x, box.y, box.width, box.height)

    def controls_shown(self):
        """Each control's text, place and whether it is enabled."""
        return {control: (self.text(control), self.place(control), self.enabled(control))
                for control in CONTROLS}

    def has_state(self, control, state):
        return self.controls[control].getState().contains(state)

    def enabled(self, control):
        import pyatspi
        return self.has_state(control, pyatspi.STATE_SENSITIVE)

    def focused(self, control):
        import pyatspi
        return self.has_state(control, pyatspi.STATE_FOCUSED)

    def focus_owner(self):
        return next((control for control in CONTROLS if self.focused(control)), None)

    def wait_until_idle(self):
        """Waits until the waits further out have finished, however long the
        game works at them."""
        wait_for(lambda: not self.busy(), what="the waits further out to finish",
                 working=self.process.pid)

    def busy(self, seconds=0.5, samples=25):
        """Whether the program keeps the processor busy, as a pending wait
        does: it is running, or ready to run, whenever it is looked at, however
        loaded the machine; a program waiting for events sleeps."""
        running = 0
        for _ in range(samples):
            with open(f"/proc/{self.process.pid}/stat") as stat:
                running += stat.read().rsplit(")", 1)[1].split()[0] == "R"
            time.sleep(seconds / samples)
        return running > samples / 2

    # The player's input, as an assistive technology gives it.
    def press(self, control):
        """The button's Press action: an animated click, which comes 100 ms
        later; a further press on the button before then postpones it."""
        self.controls[control].queryAction().doAction(0)

    def press_until_clicked(self, control):
        import pyatspi
        self.press(control)
        wait_for(lambda: not self.has_state(control, pyatspi.STATE_PRESSED),
                 what=f"the click on {control}")

    def click(self, control):
        """A click that has reached the program when this returns."""
        self.press_until_clicked(control)

    def wait_for_the_end(self, timeout=10.0):
        wait_for(lambda: self.text("lblStatus") == MESSAGE, timeout, "the end of the game",
                 working=self.process.pid)


    def exit_code(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


class StartupNotification:
    """A launcher's side of X11 start-up notification: it announces the start
    of a program, shows a busy cursor, and ends it when the program says it
    has shown its window."""

    def __init__(self):
        from Xlib import X, display
        self.connection = display.Display()
        self.root = self.connection.screen().root
        # Start-up messages go to whoever listens on the root window.
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.sender = self.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent,
                                              override_redirect=True)
        self.id = f"tavrenel-test-{os.getpid()}-{time.monotonic_ns()}_TIME0"
        self.send(f'new: ID={self.id} NAME="Tavrenel" SCREEN=0')

    def send(self, text):
        """One message, in pieces of 20 bytes: the first of one type, the rest of another."""
        from Xlib import X, protocol
        data = text.encode() + b"\0"
        for start in range(0, len(data), 20):
            kind = "_NET_STARTUP_INFO_BEGIN" if start == 0 else "_NET_STARTUP_INFO"
            self.root.send_event(protocol.event.ClientMessage(
                window=self.sender, client_type=self.connection.intern_atom(kind),
                data=(8, data[start:start + 20].ljust(20, b"\0"))), event_mask=X.PropertyChangeMask)
        self.connection.sync()

    def ended(self, timeout):
        """Whether a message ends the start-up within `timeout` seconds."""
        from Xlib import X
        begin = self.connection.intern_atom("_NET_STARTUP_INFO_BEGIN")
        pieces = {}
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.connection.pending_events():
                select.select([self.connection.fileno()], [], [], 0.05)
                continue
            event = self.connection.next_event()
            if event.type != X.ClientMessage:
                continue
            sender = event.window.id
            so_far = b"" if event.client_type == begin else pieces.get(sender, b"")
            pieces[sender] = so_far + bytes(event.data[1])
            if b"\0" in pieces[sender]:
                text = pieces.pop(sender).split(b"\0")[0].decode()
                if text.startswith("remove:") and f"ID={self.id}" in text.split():
                    return True
        return False

    def close(self):
        self.connection.close()


class XGame(Game):
    """The game on an X display, played with real X input events."""

    def __init__(self, program, **environment):
        super().__init__(program, **environment)
        self.window = find_window(self.process.pid)

    def geometry(self):
        """The window's place on the screen and its size."""
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                             check=True, capture_output=True, text=True).stdout
        values = dict(line.split("=") for line in out.split())
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def size(self):
        return self.geometry()[2:]

    def title(self):
        return subprocess.run(["xdotool", "getwindowname", self.window],
                              check=True, capture_output=True, text=True).stdout.strip()

    @contextlib.contextmanager
    def x_window(self):
        """The game's window, over a connection of its own to the X server."""
        from Xlib import display
        connection = display.Display()
        try:
            yield connection, connection.create_resource_object("window", int(self.window))
        finally:
            connection.close()

    def property(self, name):
        """A property the window hands to the window manager, as a list of numbers."""
        from Xlib import X
        with self.x_window() as (connection, window):
            value = window.get_full_property(connection.intern_atom(name), X.AnyPropertyType)
        return list(value.value) if value else []

    def wm_class(self):
        with self.x_window() as (_, window):
            return window.get_wm_class()

    def size_range(self):
        """The least and the greatest size the window manager may give the window."""
        hints = self.property("WM_NORMAL_HINTS")
        return (hints[5], hints[6]), (hints[7], hints[8])

    def icon_sizes(self):
        """The sizes of the icon the window hands to the window manager."""
        data = self.property("_NET_WM_ICON")
        sizes = []
        while data:
            width, height = data[0], data[1]
            sizes.append((width, height))
            data = data[2 + width * height:]
        return sizes

    def xdotool(self, *args, **kwargs):
        return subprocess.run(["xdotool", *args], check=True, **kwargs)

    def aim(self, control):
        """xdotool arguments that put the pointer on the middle of a control."""
        x, y, width, height = self.place(control)
        return ["mousemove", "--window", self.window, str(x + width // 2), str(y + height // 2)]

    def click(self, control, times=1, delay_ms=0):
        self.xdotool(*self.aim(control), *clicks(times, delay_ms))

    def click_past_the_first_tick(self):
        """Clicks on Go past the first tick, aimed before the game is
        stopped: a stopped game cannot say where Go is."""
        self.xdotool(*self.aim("cmdGo"))
        past_the_first_tick(self, lambda: self.xdotool(*clicks(1, 0)))

    def nest(self, times):
        """Clicks on Go `times` times, each nesting a wait: real button events,
        since keys as fast would read as the repeats of a key held down."""
        self.xdotool(*self.aim("cmdGo"))
        return nest(self, lambda count: self.xdotool(*clicks(count, 0)), times, batch=1000)

    def focus(self):
        """Gives the window the keyboard focus, as a window manager would."""
        self.xdotool("windowfocus", "--sync", self.window)
        wait_for(self.focus_owner, what="the window to take the focus")

    def key(self, name, times=1, delay_ms=0):
        self.xdotool("key", "--window", self.window, "--repeat", str(times),
                     "--delay", str(delay_ms), name)

    def close_window(self):
        """What the window system's close control does: WM_DELETE_WINDOW."""
        from Xlib import X, protocol
        with self.x_window() as (connection, window):
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=protocols,
                data=(32, [delete, X.CurrentTime, 0, 0, 0])), event_mask=X.NoEventMask)
            # The server drops what it has not read yet from a connection that closes.
            connection.sync()
