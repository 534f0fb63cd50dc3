# SPDX-FileCopyrightText: 2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python suites' command line, their fixtures (desktop.fixtures), and
their end as CTest reads it."""
import pytest

pytest_plugins = ("desktop.fixtures",)

# CTest counts a test skipped by this code (SKIP_RETURN_CODE).
SKIPPED = 77


def pytest_addoption(parser):
    group = parser.getgroup("tavrenel", "the game and its sources")
    group.addoption("--program", help="the game's program: build/tavrenel, or one installed")
    group.addoption("--program-version", help="the version the program says it is")
    group.addoption("--source-dir", help="the source tree")
    group.addoption("--build-dir", help="the build tree")
    group.addoption("--desktop-id", help="the desktop entry's and the metadata's id")
    group.addoption("--lrelease", help="Qt's lrelease")
    group.addoption("--locale", help="the desktop's language for the speech tests, as de_DE")
    group.addoption("--shots", help="a folder where the look tests save their screenshots")


class Outcomes:
    """Which tests passed, and which were skipped, as they are reported."""

    def __init__(self):
        self.passed, self.skipped = set(), set()

    @pytest.hookimpl
    def pytest_runtest_logreport(self, report):
        if report.skipped:
            self.skipped.add(report.nodeid)
        elif report.when == "call" and report.passed:
            self.passed.add(report.nodeid)

    @pytest.hookimpl
    def pytest_collectreport(self, report):
        if report.skipped:
            self.skipped.add(report.nodeid)


def pytest_configure(config):
    config.pluginmanager.register(Outcomes(), "tavrenel-outcomes")


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    """A run where every test was skipped is skipped as a whole: passed, it
    would say that what could not run here holds."""
    outcomes = session.config.pluginmanager.get_plugin("tavrenel-outcomes")
    if exitstatus in (pytest.ExitCode.OK, pytest.ExitCode.NO_TESTS_COLLECTED) \
            and outcomes.skipped and not outcomes.passed:
        session.exitstatus = SKIPPED
