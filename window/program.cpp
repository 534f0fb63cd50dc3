#include "program.h"

#include "game_stack.h"
#include "main_window.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

int runProgram(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("tavrenel: the game needs a graphical display, and neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set.\n", stderr);
        return EXIT_FAILURE;
    }

    const int status = GameStack::run([&argc, argv] {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Tavrenel");
        QApplication::setApplicationVersion(TAVRENEL_VERSION);
        MainWindow window;
        window.show();
        // Drawing the icon loads the SVG renderer; the window need not wait for it.
        QApplication::setWindowIcon(QIcon(":/tavrenel.svg"));
        return app.exec();
    });
    if (status < 0) {
        std::perror("tavrenel: cannot reserve the game's stack");
        return EXIT_FAILURE;
    }
    return status;
}
