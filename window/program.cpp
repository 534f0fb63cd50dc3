// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "program.h"

#include "accessibility.h"
#include "command_line.h"
#include "desktop_look.h"
#include "game_stack.h"
#include "lost_display.h"
#include "main_window.h"
#include "qm_translation.h"
#include "session_bus.h"
#include "startup_messages.h"
#include "translation.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

// The program's steps, in order, and every way it ends: the player's Exit and
// the window's close control end it at once (MainWindow), a display that goes
// away ends it with code 1 (endAtLostDisplay), and so does every failure to
// start, in one line, here or in StartupMessages.

namespace {

int fail(const QByteArray &why)
{
    std::fprintf(stderr, "tavrenel: %s\n", why.constData());
    return EXIT_FAILURE;
}

// A bus that accepts the connection and then says nothing would hold the
// window back for ever. A healthy one answers within a millisecond, and
// within a fraction of a second on the busiest machine.
void leaveOutASilentSessionBus()
{
    using namespace std::chrono_literals;
    const SessionBus::Answer answer = SessionBus::ask(500ms);
    if (answer != SessionBus::Answer::Silent && answer != SessionBus::Answer::Garbled)
        return;
    std::fputs("tavrenel: the session bus does not answer as a bus does; the game starts "
               "without it, unread by a screen reader and in its usual look.\n",
               stderr);
    SessionBus::hide();
}

void nameTheApplication()
{
    QApplication::setApplicationName("Tavrenel");
    QApplication::setApplicationVersion(TAVRENEL_VERSION);
    // A Wayland compositor finds the window's icon through the desktop entry of this name.
    QApplication::setDesktopFileName(TAVRENEL_ID);
}

int play(int &argc, char **argv, const QByteArrayList &commandLine, const NamedDisplays &displays)
{
    endAtLostDisplay();
    StartupMessages startup(displays);
    QApplication app(argc, argv);
    if (const std::optional<QString> mistake = mistakeIn(QApplication::arguments()))
        return fail(mistake->toLocal8Bit());
    if (const std::optional<QString> missing = missingVisual(commandLine))
        return fail(missing->toLocal8Bit());
    if (QGuiApplication::screens().isEmpty())
        StartupMessages::cannotOpen();

    // Asked first, for the answer to come in time for the first frame.
    const DesktopLook desktopLook(QDBusConnection::sessionBus(),
                                  QGuiApplication::platformName() == QLatin1String("wayland"));
    // Before the window is made: its texts, and in a right-to-left language
    // its layout, come from the translation.
    QmTranslation translation;
    if (loadTranslation(translation, playersLocale()))
        QApplication::installTranslator(&translation);
    Accessibility::install();
    nameTheApplication();

    MainWindow window;
    QObject::connect(&desktopLook, &DesktopLook::changed, &window, &MainWindow::setLook);
    // The icon loads Qt's SVG plugin, and on X11 is drawn at several sizes
    // for the window manager: once the first frame has been shown, and with
    // it the start-up is over.
    QObject::connect(
            &window, &MainWindow::painted, &window,
            [&startup] {
                QApplication::setWindowIcon(QIcon(":/" TAVRENEL_ID ".svg"));
                startup.release();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window.show();
    return app.exec();
}

} // namespace

int runProgram(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerHelpOrVersion(argc, argv))
        return *answered;
    const QByteArrayList commandLine(argv, argv + argc);
    const NamedDisplays displays = namedDisplays(commandLine);
    if (displays.isEmpty())
        return fail("the game needs a graphical display, and neither DISPLAY nor "
                    "WAYLAND_DISPLAY is set.");
    leaveOutASilentSessionBus();
    try {
        return GameStack::run([&argc, argv, &commandLine, &displays] {
            return play(argc, argv, commandLine, displays);
        });
    } catch (const std::system_error &error) {
        return fail(QByteArray(error.what()) + '.');
    }
}
