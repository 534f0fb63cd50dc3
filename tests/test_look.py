"""The window as the desktop asks it to look, dark, in high contrast, with
larger text, as the real settings portal tells it, on X11 and on Wayland;
a change followed in the middle of a game; and the window as usual, shown
without waiting, where no portal answers.

What the window shows is read from screenshots: each text's contrast is that
of its strongest pixel against the commonest colour of its row in the text's
box, as WCAG reckons contrast.
Usage: dbus-run-session -- python3 test_look.py path/to/tavrenel [--shots=FOLDER] TEST...
       (TEST: OnX11, OnX11WithKde, OnWayland; with --shots, each setting's
       screenshot is saved in FOLDER)"""
import collections
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

from desktop.accessibility import AccessibilityBus
from desktop.capture import settled
from desktop.displays import Weston, Xvfb
from desktop.game import CONTROLS, ENGLISH, MESSAGE, Game, XGame
from desktop.input import clicks, find_window
from desktop.play import Pace
from desktop.portals import GnomeSettingsPortal, KdeSettingsPortal, SettingsPortal
from desktop.processes import wait_for
from desktop.session import Session
from expected import AT_START, SIZE

PROGRAM = SHOTS = None
# Each desktop setting, as GNOME's settings take it; then what the window
# shows there: whether dark, whether in high contrast, its size against the usual.
SETTINGS = {
    "none": ({}, False, False, 1.0),
    "dark": ({"color-scheme": "'prefer-dark'"}, True, False, 1.0),
    "high contrast": ({"high-contrast": "true"}, False, True, 1.0),
    "dark, high contrast": ({"color-scheme": "'prefer-dark'", "high-contrast": "true"},
                            True, True, 1.0),
    "text at 1.25": ({"text-scaling-factor": "1.25"}, False, False, 1.25),
    "text at 1.5": ({"text-scaling-factor": "1.5"}, False, False, 1.5),
}


def luminance(colour):
    """WCAG's relative luminance of an sRGB colour."""
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in colour)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(one, other):
    lighter, darker = sorted((luminance(one), luminance(other)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def text_contrast(picture, box):
    """The contrast of the text in `box` (left, top, width, height): of its
    strongest pixel against its row's commonest colour, the background."""
    left, top, width, height = box
    strongest = 1.0
    for y in range(top, top + height):
        row = [picture.pixel(x, y) for x in range(left, left + width)]
        background = collections.Counter(row).most_common(1)[0][0]
        strongest = max(strongest, *(contrast(pixel, background) for pixel in row))
    return strongest


def contrasts(picture, places, scale):
    """Each text's contrast, by control, in its place (logical pixels, a
    screenshot's pixel being `scale` of them): inside a button, clear of its
    outline and focus frame."""
    ratios = {}
    for control, place in places.items():
        x, y, width, height = (round(value * scale) for value in place)
        inset = round(3 * scale) if control.startswith("cmd") else 0
        ratios[control] = text_contrast(
            picture, (x + inset, y + inset, width - 2 * inset, height - 2 * inset))
    return ratios


def mean_luminance(picture):
    pixels = [picture.pixel(x, y) for y in range(picture.height) for x in range(picture.width)]
    return sum(luminance(pixel) for pixel in pixels) / len(pixels)


def setUpModule():
    unittest.enterModuleContext(Session())
    unittest.enterModuleContext(AccessibilityBus())


class Look:
    """A desktop with the settings portal; DESKTOP_CLASS and GAME_CLASS name
    the display's kind and how the game runs there, PORTAL_CLASS the
    desktop's portal, SETTINGS what the tests set there."""

    PORTAL_CLASS = GnomeSettingsPortal
    SETTINGS = SETTINGS

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.enterClassContext(cls.DESKTOP_CLASS())
        cls.portal = cls.enterClassContext(cls.PORTAL_CLASS())

    def setUp(self):
        self.addCleanup(self.portal.reset)

    def start(self, **environment):
        game = self.GAME_CLASS(PROGRAM, **environment)
        self.addCleanup(game.stop)
        return game

    def start_unread(self, **environment):
        """A game that no screen reader reads, on this session's bus, on one
        of its own or on none: found on the X display alone."""
        process = subprocess.Popen([PROGRAM], env={**os.environ, **ENGLISH, **environment},
                                   stderr=subprocess.DEVNULL)
        game = types.SimpleNamespace(process=process, x_id=find_window(process.pid))
        self.addCleanup(lambda: (process.kill(), process.wait()))
        return game

    def settled_screenshot(self, game):
        return settled(lambda: self.desktop.screenshot(game), game.process.pid)

    def set(self, settings):
        for key, value in settings.items():
            self.portal.set(key, value)

    def look_of(self, game):
        """The window as a screenshot, whether it is dark, and each shown
        text's contrast by control, where a screen reader has its place."""
        picture = self.desktop.screenshot(game)
        # The screenshot's pixels to a logical pixel, as a screen reader counts them.
        scale = picture.width / Game.size(game)[0]
        places = {control: game.place(control) for control in CONTROLS
                  if game.text(control).strip()}
        return picture, mean_luminance(picture) < 0.2, contrasts(picture, places, scale)

    @staticmethod
    def legible(ratios):
        """Every text at 7:1 or more against its background, the disabled Go
        at 4.5:1 or more."""
        return (all(ratio >= 7 for control, ratio in ratios.items() if control != "cmdGo")
                and ratios["cmdGo"] >= 4.5)

    def test_each_setting(self):
        for setting, (settings, dark, high_contrast, text_scale) in self.SETTINGS.items():
            with self.subTest(setting=setting):
                self.set(settings)
                self.set_text_size(text_scale)
                game = self.start()
                # A game of one click: the message, a score if a tick came, Go
                # disabled. Clicked as a screen reader does, wherever the display
                # has the window's places.
                Game.click(game, "cmdGo")
                game.wait_for_the_end()
                wait_for(lambda: not game.enabled("cmdGo"), what="Go to be disabled")
                wanted_width = round(SIZE[0] * text_scale)

                def as_asked(look):
                    picture, shown_dark, ratios = look
                    return (abs(picture.width - wanted_width) <= 1 and shown_dark == dark
                            and (not (dark or high_contrast) or self.legible(ratios)))
                # The window follows the portal's answer as soon as it comes.
                with contextlib.suppress(AssertionError):
                    wait_for(lambda: as_asked(self.look_of(game)), every=0.2,
                             what=f"the window as {setting} asks", working=game.process.pid)
                picture, shown_dark, ratios = self.look_of(game)
                if SHOTS:
                    picture.save(os.path.join(SHOTS, f"{self.PLATFORM} {setting}.png"))
                enabled = {control: ratio for control, ratio in ratios.items()
                           if control != "cmdGo"}
                lowest = min(enabled, key=enabled.get)
                print(f"{setting} on {self.PLATFORM}: {'dark' if shown_dark else 'light'}, "
                      f"{picture.width}x{picture.height} pixels; lowest text contrast "
                      f"{ratios[lowest]:.2f}:1 ({lowest}), disabled Go {ratios['cmdGo']:.2f}:1",
                      file=sys.stderr)
                self.assertEqual(shown_dark, dark)
                self.assertLessEqual(abs(picture.width - wanted_width), 1)
                self.assertLessEqual(abs(picture.height - round(SIZE[1] * text_scale)), 1)
                if dark or high_contrast:
                    self.assertTrue(self.legible(ratios), ratios)
                game.stop()
                self.portal.reset()
                self.set_text_size(1.0)

    def set_text_size(self, scale):
        """On Wayland the portal's setting is all there is."""


class OnX11(Look, unittest.TestCase):
    DESKTOP_CLASS = Xvfb
    GAME_CLASS = XGame
    PLATFORM = "X11"

    def set_text_size(self, scale):
        # What GNOME's settings daemon does with the setting on X11.
        self.desktop.set_text_size(scale)

    def test_a_change_in_the_middle_of_a_game(self):
        game = self.start()
        pace = Pace(lambda: XGame(PROGRAM))
        # Clicks for as long as the changes take, however long that is here;
        # the game runs out a wait after the last.
        clicking = subprocess.Popen(["xdotool", *game.aim("cmdGo"), *clicks(*pace.over(600))])
        self.addCleanup(lambda: (clicking.kill(), clicking.wait()))
        wait_for(lambda: game.text("time") not in ("", "1"), what="a game under way")
        for dark, settings in ((True, {"color-scheme": "'prefer-dark'"}), (False, {})):
            self.portal.reset()
            self.set(settings)
            wait_for(lambda: self.look_of(game)[1] == dark, every=0.2, working=game.process.pid,
                     what=f"the window to turn {'dark' if dark else 'light'}")
            # The game goes on: no message, and the score counts on.
            self.assertNotEqual(game.text("lblStatus"), MESSAGE, "the game ended on the change")
            score = int(game.text("time"))
            wait_for(lambda: int(game.text("time")) > score, working=game.process.pid,
                     what="the score to count on")
        clicking.kill()
        clicking.wait()
        game.wait_for_the_end()

    def test_no_portal_shows_the_window_as_usual_without_waiting(self):
        """With a portal that answers no preference, with no session bus,
        with a bus that has no portal: the same window. With a portal slow to
        start, the window shows before the portal runs, and turns dark once
        it answers."""
        usual = self.settled_screenshot(self.start()).data
        own_bus = OwnBus()
        self.addCleanup(own_bus.close)
        for name, address in [("no session bus", "unix:path=/nonexistent"),
                              ("a bus with no portal", own_bus.start())]:
            with self.subTest(name):
                game = self.start_unread(DBUS_SESSION_BUS_ADDRESS=address)
                wait_for(lambda: self.desktop.screenshot(game).data == usual,
                         what="the window as usual", working=game.process.pid)
        self.set({"color-scheme": "'prefer-dark'"})
        slow_bus = OwnBus()
        self.addCleanup(slow_bus.close)
        game = self.start_unread(DBUS_SESSION_BUS_ADDRESS=slow_bus.start(slow_portal=True))
        wait_for(lambda: self.desktop.screenshot(game).data == usual, what="the window as usual",
                 working=game.process.pid)
        self.assertFalse(slow_bus.has_portal(), "the window waited for the portal")
        slow_bus.let_the_portal_start()
        wait_for(lambda: mean_luminance(self.desktop.screenshot(game)) < 0.2, timeout=30,
                 every=0.2, working=game.process.pid, what="the window to turn dark")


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


class OnX11WithKde(Look, unittest.TestCase):
    """KDE's portal tells a dark colour scheme as the portal's own colour
    scheme setting; the game takes a scheme of black and white, whose window
    text stands near 21:1, for high contrast."""

    DESKTOP_CLASS = Xvfb
    GAME_CLASS = XGame
    PORTAL_CLASS = KdeSettingsPortal
    PLATFORM = "X11, KDE"

    def test_each_setting(self):
        """The window as it opens, its texts in the places they open at: the
        colours for each look are those measured on GNOME's desktop; here,
        that KDE's settings come to them."""
        for setting, (settings, dark, high_contrast, _) in self.SETTINGS.items():
            with self.subTest(setting=setting):
                self.set(settings)
                game = self.start_unread()
                places = {control: place for control, (text, place, _) in AT_START.items()
                          if text.strip()}

                def look():
                    picture = self.desktop.screenshot(game)
                    return (picture, mean_luminance(picture) < 0.2,
                            contrasts(picture, places, 1.0))

                def as_asked():
                    # A window not drawn yet is black: dark, and with no text.
                    _, shown_dark, ratios = look()
                    return shown_dark == dark and (not (dark or high_contrast)
                                                   or self.legible(ratios))
                with contextlib.suppress(AssertionError):
                    wait_for(as_asked, every=0.2, working=game.process.pid,
                             what=f"the window as {setting} asks")
                picture, shown_dark, ratios = look()
                lowest = min(ratios, key=ratios.get)
                print(f"{setting} on {self.PLATFORM}: {'dark' if shown_dark else 'light'}, "
                      f"{picture.width}x{picture.height} pixels; lowest text contrast "
                      f"{ratios[lowest]:.2f}:1 ({lowest}), at start", file=sys.stderr)
                self.assertEqual(shown_dark, dark)
                if dark or high_contrast:
                    self.assertGreaterEqual(min(ratios.values()), 7, ratios)
                game.process.kill()
                game.process.wait()
                self.portal.reset()

    SETTINGS = {
        "Breeze": ({}, False, False, 1.0),
        "Breeze Dark": ({"colours": ("BreezeDark", "42,46,50", "252,252,252")},
                        True, False, 1.0),
        "black on white": ({"colours": ("BlackOnWhite", "255,255,255", "0,0,0")},
                           False, True, 1.0),
        "white on black": ({"colours": ("WhiteOnBlack", "0,0,0", "255,255,255")},
                           True, True, 1.0),
    }


class OnWayland(Look, unittest.TestCase):
    DESKTOP_CLASS = staticmethod(lambda: Weston(drawn=True))
    GAME_CLASS = Game
    PLATFORM = "Wayland"


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    if sys.argv[1].startswith("--shots="):
        SHOTS = sys.argv.pop(1).removeprefix("--shots=")
    unittest.main(verbosity=2)
