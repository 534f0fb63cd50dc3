# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The harness as pytest fixtures: the run's session, the accessibility bus,
the desktops and their settings portals, a game on one, the pace of its
clicks, what a screen reader hears, and Orca. A test on several desktops
names them with on():

    @pytest.mark.parametrize("desktop", on("x11", "gnome"), indirect=True)
    def test_go(game):
        ...

each then marked with its platform, for `pytest -m x11` or `-m wayland`."""
import pytest

from .accessibility import AccessibilityBus
from .displays import DrawnWeston, KWin, Mutter, Weston, Xvfb
from .play import Pace
from .portals import GnomeSettingsPortal, KdeSettingsPortal
from .screen_reader import Heard, ScreenReader
from .session import Session

# Each desktop a test may run on, by its name.
DISPLAYS = {"x11": Xvfb, "weston": Weston, "drawn-weston": DrawnWeston, "gnome": Mutter,
            "kde": KWin}
# The settings portal of a desktop, as each desktop has it.
PORTALS = {"gnome": GnomeSettingsPortal, "kde": KdeSettingsPortal}


def on(*names):
    """The `desktop` fixture's parameters for the desktops named."""
    return [pytest.param(name, id=name, marks=getattr(pytest.mark, DISPLAYS[name].PLATFORM))
            for name in names]


# The desktops as players meet them: Weston drawn only for screenshots.
EVERY_DESKTOP = on("x11", "weston", "gnome", "kde")
WAYLAND = on("weston", "gnome", "kde")


def named_by_environment(cases):
    """Test ids for cases that begin with the environment they run in."""
    return [" ".join(f"{name}={value}" for name, value in case[0].items()) or "nothing set"
            for case in cases]


def option(request, name):
    """A command-line option the test needs, which must be given."""
    value = request.config.getoption(name)
    if value is None:
        raise pytest.UsageError(f"{request.node.nodeid} needs --{name.replace('_', '-')}")
    return value


@pytest.fixture(scope="session", autouse=True)
def session():
    """Every run's own runtime folder and session bus."""
    with Session() as own:
        yield own


@pytest.fixture(scope="session")
def accessibility(session):
    """The accessibility bus, for every display of the run."""
    with AccessibilityBus() as bus:
        yield bus


@pytest.fixture(scope="module")
def desktop(request, accessibility):
    """The display that the test's parameter names (on()), with the settings
    portal, for the module's tests there."""
    with DISPLAYS[request.param]() as display:
        yield display


@pytest.fixture(scope="module")
def portal(request, desktop):
    """The desktop's settings portal as the desktop the test's parameter
    names has it (PORTALS), on the display, for the module's tests there."""
    with PORTALS[request.param]() as settings:
        yield settings


@pytest.fixture(scope="session")
def program(request):
    return option(request, "program")


@pytest.fixture
def start_game(desktop, program):
    """Starts a game on the desktop, played as a player plays it there, with
    the options given (Game's); every game it started ends after the test."""
    started = []

    def start(**options):
        started.append(desktop.game(program, **options))
        return started[-1]
    yield start
    for each in started:
        each.stop()


@pytest.fixture
def game(start_game):
    """A game on the desktop, as it starts on any."""
    return start_game()


@pytest.fixture
def heard(game):
    """What a screen reader hears of the game, from its start on."""
    listener = Heard(game)
    yield listener
    listener.close()


@pytest.fixture(scope="module")
def pace(desktop, program):
    """How fast a player clicks on this desktop to keep a game going."""
    return Pace(lambda: desktop.game(program))


@pytest.fixture
def orca(request, desktop):
    """Orca, in the language --locale names or in English, for one test."""
    with ScreenReader(request.config.getoption("locale")) as reader:
        yield reader
