#include "program.h"

#include "game_control.h"
#include "large_stack.h"
#include "main_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Every click on "Go" during a game nests one more wait, and each costs a few
// KiB of stack on the way through Qt's event delivery.
const std::size_t stackPerWait = 16 * 1024;
const std::size_t stackSize = GameControl::maxPendingWaits * stackPerWait + (64 << 20);

} // namespace

int runProgram(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("tavrenel: the game needs a graphical display, and neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set.\n", stderr);
        return EXIT_FAILURE;
    }

    const int status = LargeStack::run(stackSize, [&argc, argv] {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Tavrenel");
        QApplication::setApplicationVersion(TAVRENEL_VERSION);
        MainWindow window;
        window.show();
        return app.exec();
    });
    if (status < 0) {
        std::perror("tavrenel: cannot reserve the game's stack");
        return EXIT_FAILURE;
    }
    return status;
}
