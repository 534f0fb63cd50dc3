#include "program.h"

#include "accessibility.h"
#include "command_line.h"
#include "desktop_look.h"
#include "game_stack.h"
#include "lost_display.h"
#include "main_window.h"
#include "qm_translation.h"
#include "startup_messages.h"
#include "translation.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

int runProgram(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerHelpOrVersion(argc, argv))
        return *answered;
    const QByteArray displays = namedDisplays(argc, argv);
    if (displays.isEmpty()) {
        std::fputs("tavrenel: the game needs a graphical display, and neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set.\n",
                   stderr);
        return EXIT_FAILURE;
    }
    if (const std::optional<int> refused = refuseMissingVisual(argc, argv))
        return *refused;

    try {
        return GameStack::run([&argc, argv, &displays] {
            std::optional<QApplication> app;
            {
                const StartupMessages startup(displays);
                app.emplace(argc, argv);
            }
            if (const std::optional<int> refused = refuseLeftOvers(QApplication::arguments()))
                return *refused;
            endAtLostDisplay();
            // Asked first, for the answer to come in time for the first frame.
            const DesktopLook desktopLook;
            // Before the window is made: its texts, and in a right-to-left
            // language its layout, come from the translation.
            QmTranslation translation;
            if (loadTranslation(translation, QLocale()))
                QApplication::installTranslator(&translation);
            Accessibility::install();
            QApplication::setApplicationName("Tavrenel");
            QApplication::setApplicationVersion(TAVRENEL_VERSION);
            // A Wayland compositor finds the window's icon through the desktop entry of this name.
            QApplication::setDesktopFileName(TAVRENEL_ID);
            MainWindow window;
            QObject::connect(&desktopLook, &DesktopLook::changed, &window, &MainWindow::setLook);
            // The icon loads Qt's SVG plugin, and on X11 is drawn at several
            // sizes for the window manager: once the first frame has been shown.
            QObject::connect(
                    &window, &MainWindow::painted, &window,
                    [] { QApplication::setWindowIcon(QIcon(":/" TAVRENEL_ID ".svg")); },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            window.show();
            return app->exec();
        });
    } catch (const std::system_error &error) {
        std::fprintf(stderr, "tavrenel: %s.\n", error.what());
        return EXIT_FAILURE;
    }
}
