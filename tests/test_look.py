# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as the desktop asks it to look, dark, in high contrast, with
larger text, as the real settings portal tells it, on X11 and on Wayland;
a change followed in the middle of a game; and the window as usual, shown
without waiting, where no portal answers.

What the window shows is read from screenshots: each text's contrast is that
of its strongest pixel against the commonest colour of its row in the text's
box, as WCAG reckons contrast. With --shots=FOLDER, each setting's screenshot
is saved there."""
import collections
import contextlib
import os
import subprocess
import sys
import types

import pytest

from desktop.capture import settled
from desktop.game import CONTROLS, ENGLISH, MESSAGE, Game
from desktop.input import clicks, find_window
from desktop.peers import OwnBus
from desktop.portals import GnomeSettingsPortal, KdeSettingsPortal
from desktop.processes import wait_for
from expected import AT_START, SIZE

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
# KDE's portal tells a dark colour scheme as the portal's own colour scheme
# setting; the game takes a scheme of black and white, whose window text
# stands near 21:1, for high contrast.
KDE_SETTINGS = {
    "Breeze": ({}, False, False),
    "Breeze Dark": ({"colours": ("BreezeDark", "42,46,50", "252,252,252")}, True, False),
    "black on white": ({"colours": ("BlackOnWhite", "255,255,255", "0,0,0")}, False, True),
    "white on black": ({"colours": ("WhiteOnBlack", "0,0,0", "255,255,255")}, True, True),
}
# Each look at a desktop: its display, and its settings portal.
LOOKS = {"x11": ("x11", "gnome"), "x11-kde": ("x11", "kde"), "wayland": ("drawn-weston", "gnome")}


def looks(*names):
    """The parameters of the `desktop` and `portal` fixtures for the looks
    named, each marked with its platform."""
    return [pytest.param(*LOOKS[name], id=name, marks=getattr(pytest.mark, name.split("-")[0]))
            for name in names]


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


@pytest.fixture
def look(desktop, portal):
    """The desktop and its portal; each test leaves the desktop's settings as
    they were."""
    name = ("X11" if desktop.PLATFORM == "x11" else "Wayland") + (
        ", KDE" if isinstance(portal, KdeSettingsPortal) else "")
    look = types.SimpleNamespace(desktop=desktop, portal=portal, name=name)
    yield look
    portal.reset()
    set_text_size(look, 1.0)


@pytest.fixture
def start_unread(program):
    """Starts a game that no screen reader reads, on this session's bus, on
    one of its own or on none: found on the X display alone."""
    started = []

    def start(**environment):
        started.append(subprocess.Popen([program], env={**os.environ, **ENGLISH, **environment},
                                        stderr=subprocess.DEVNULL))
        return types.SimpleNamespace(process=started[-1], x_id=find_window(started[-1].pid))
    yield start
    for process in started:
        process.kill()
        process.wait()


@pytest.fixture
def own_bus():
    """Session buses of the test's own (OwnBus), closed after it."""
    buses = []

    def start(**options):
        buses.append(OwnBus())
        return buses[-1], buses[-1].start(**options)
    yield start
    for bus in buses:
        bus.close()


def set_text_size(look, scale):
    """What GNOME's settings daemon does with the setting on X11: it hands it
    to X11 programs as an X resource. On Wayland the portal's setting is all
    there is, and KDE's settings are its colours alone here."""
    if look.desktop.PLATFORM == "x11" and isinstance(look.portal, GnomeSettingsPortal):
        look.desktop.set_text_size(scale)


def set_all(look, settings):
    for key, value in settings.items():
        look.portal.set(key, value)


def look_of(look, game):
    """The window as a screenshot, whether it is dark, and each shown text's
    contrast by control, where a screen reader has its place."""
    picture = look.desktop.screenshot(game)
    # The screenshot's pixels to a logical pixel, as a screen reader counts them.
    scale = picture.width / Game.size(game)[0]
    places = {control: game.place(control) for control in CONTROLS
              if game.text(control).strip()}
    return picture, mean_luminance(picture) < 0.2, contrasts(picture, places, scale)


def legible(ratios):
    """Every text at 7:1 or more against its background, the disabled Go at
    4.5:1 or more."""
    return (all(ratio >= 7 for control, ratio in ratios.items() if control != "cmdGo")
            and ratios["cmdGo"] >= 4.5)


@pytest.mark.parametrize("desktop, portal", looks("x11", "wayland"), indirect=True)
@pytest.mark.parametrize("setting", SETTINGS)
def test_each_setting(request, look, start_game, setting):
    settings, dark, high_contrast, text_scale = SETTINGS[setting]
    set_all(look, settings)
    set_text_size(look, text_scale)
    game = start_game()
    # A game of one click: the message, a score if a tick came, Go disabled.
    # Clicked as a screen reader does, wherever the display has the window's
    # places.
    Game.click(game, "cmdGo")
    game.wait_for_the_end()
    game["cmdGo"].wait_until(enabled=False)
    wanted_width = round(SIZE[0] * text_scale)

    def as_asked(shown):
        picture, shown_dark, ratios = shown
        return (abs(picture.width - wanted_width) <= 1 and shown_dark == dark
                and (not (dark or high_contrast) or legible(ratios)))
    # The window follows the portal's answer as soon as it comes.
    with contextlib.suppress(AssertionError):
        wait_for(lambda: as_asked(look_of(look, game)), every=0.2,
                 what=f"the window as {setting} asks", working=game.process.pid)
    picture, shown_dark, ratios = look_of(look, game)
    shots = request.config.getoption("shots")
    if shots:
        picture.save(os.path.join(shots, f"{look.name} {setting}.png"))
    enabled = {control: ratio for control, ratio in ratios.items() if control != "cmdGo"}
    lowest = min(enabled, key=enabled.get)
    print(f"{setting} on {look.name}: {'dark' if shown_dark else 'light'}, "
          f"{picture.width}x{picture.height} pixels; lowest text contrast "
          f"{ratios[lowest]:.2f}:1 ({lowest}), disabled Go {ratios['cmdGo']:.2f}:1",
          file=sys.stderr)
    assert shown_dark == dark
    assert abs(picture.width - wanted_width) <= 1
    assert abs(picture.height - round(SIZE[1] * text_scale)) <= 1
    if dark or high_contrast:
        assert legible(ratios), ratios


@pytest.mark.parametrize("desktop, portal", looks("x11-kde"), indirect=True)
@pytest.mark.parametrize("setting", KDE_SETTINGS)
def test_each_setting_of_kde(look, start_unread, setting):
    """The window as it opens, its texts in the places they open at: the
    colours for each look are those measured on GNOME's desktop; here, that
    KDE's settings come to them. Under a KDE session Qt 6.11 shows the window
    on no accessibility bus of the test's: it is found on the X display."""
    settings, dark, high_contrast = KDE_SETTINGS[setting]
    set_all(look, settings)
    game = start_unread()
    places = {control: place for control, (text, place, _) in AT_START.items() if text.strip()}

    def shown():
        picture = look.desktop.screenshot(game)
        return picture, mean_luminance(picture) < 0.2, contrasts(picture, places, 1.0)

    def as_asked():
        # A window not drawn yet is black: dark, and with no text.
        _, shown_dark, ratios = shown()
        return shown_dark == dark and (not (dark or high_contrast) or legible(ratios))
    with contextlib.suppress(AssertionError):
        wait_for(as_asked, every=0.2, working=game.process.pid,
                 what=f"the window as {setting} asks")
    picture, shown_dark, ratios = shown()
    lowest = min(ratios, key=ratios.get)
    print(f"{setting} on {look.name}: {'dark' if shown_dark else 'light'}, "
          f"{picture.width}x{picture.height} pixels; lowest text contrast "
          f"{ratios[lowest]:.2f}:1 ({lowest}), at start", file=sys.stderr)
    assert shown_dark == dark
    if dark or high_contrast:
        assert min(ratios.values()) >= 7, ratios


@pytest.mark.parametrize("desktop, portal", looks("x11"), indirect=True)
def test_a_change_in_the_middle_of_a_game(look, pace, start_game):
    game = start_game()
    # Clicks for as long as the changes take, however long that is here; the
    # game runs out a wait after the last.
    clicking = subprocess.Popen(["xdotool", *game.aim("cmdGo"), *clicks(*pace.over(600))])
    try:
        wait_for(lambda: game.text("time") not in ("", "1"), what="a game under way")
        for dark, settings in ((True, {"color-scheme": "'prefer-dark'"}), (False, {})):
            look.portal.reset()
            set_all(look, settings)
            wait_for(lambda: look_of(look, game)[1] == dark, every=0.2,
                     working=game.process.pid,
                     what=f"the window to turn {'dark' if dark else 'light'}")
            # The game goes on: no message, and the score counts on.
            assert game.text("lblStatus") != MESSAGE, "the game ended on the change"
            score = int(game.text("time"))
            wait_for(lambda: int(game.text("time")) > score, working=game.process.pid,
                     what="the score to count on")
    finally:
        clicking.kill()
        clicking.wait()
    game.wait_for_the_end()


@pytest.mark.parametrize("desktop, portal", looks("x11"), indirect=True)
def test_no_portal_shows_the_window_as_usual_without_waiting(look, start_game, start_unread,
                                                             own_bus):
    """With a portal that answers no preference, with no session bus, with a
    bus that has no portal: the same window. With a portal slow to start, the
    window shows before the portal runs, and turns dark once it answers."""
    game = start_game()
    usual = settled(lambda: look.desktop.screenshot(game), game.process.pid).data
    for name, address in [("no session bus", "unix:path=/nonexistent"),
                          ("a bus with no portal", own_bus()[1])]:
        game = start_unread(DBUS_SESSION_BUS_ADDRESS=address)
        wait_for(lambda: look.desktop.screenshot(game).data == usual,
                 what=f"the window as usual, with {name}", working=game.process.pid)
    set_all(look, {"color-scheme": "'prefer-dark'"})
    slow_bus, address = own_bus(slow_portal=True)
    game = start_unread(DBUS_SESSION_BUS_ADDRESS=address)
    wait_for(lambda: look.desktop.screenshot(game).data == usual, what="the window as usual",
             working=game.process.pid)
    assert not slow_bus.has_portal(), "the window waited for the portal"
    slow_bus.let_the_portal_start()
    wait_for(lambda: mean_luminance(look.desktop.screenshot(game)) < 0.2, timeout=30,
             every=0.2, working=game.process.pid, what="the window to turn dark")
