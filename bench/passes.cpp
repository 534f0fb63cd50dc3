// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Event processing with nothing waiting, in the game's window and in the bare
// one: ROUNDS rounds of PASSES passes, the game's made through its toolkit
// services as its waits make them. Prints how long each round took.
// Usage: passes game|bare ROUNDS PASSES   (on a display)
// Under callgrind, a round's instructions are those of one call of makePasses().
#include "accessibility.h"
#include "bare_window.h"
#include "game_stack.h"
#include "main_window.h"
#include "qt_toolkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename Control>
Control *control(QWidget &window, const char *name)
{
    return window.findChild<Control *>(name);
}

// Where there is no game, the pass is Qt's own.
[[gnu::noinline]] void makePasses(Toolkit *game, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        if (game)
            game->processPendingEvents();
        else
            QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4 || (std::strcmp(argv[1], "game") != 0 && std::strcmp(argv[1], "bare") != 0)) {
        std::fprintf(stderr, "usage: %s game|bare ROUNDS PASSES\n", argv[0]);
        return 2;
    }
    const bool game = std::strcmp(argv[1], "game") == 0;
    const int rounds = std::atoi(argv[2]);
    const int passes = std::atoi(argv[3]);
    // The game runs as the program runs it: on its own stack, with its accessibility.
    return GameStack::run([&] {
        QApplication app(argc, argv);
        std::unique_ptr<QWidget> window;
        std::unique_ptr<QtToolkit> toolkit;
        if (game) {
            Accessibility::install();
            window = std::make_unique<MainWindow>();
            toolkit = std::make_unique<QtToolkit>(QtToolkit::Controls{
                    control<QLabel>(*window, "Label1"), control<QLabel>(*window, "time"),
                    control<QLabel>(*window, "lblStatus"), control<QPushButton>(*window, "cmdGo"),
                    control<QPushButton>(*window, "cmdClear"),
                    control<QPushButton>(*window, "cmdExit"), control<QTimer>(*window, "Timer1") });
        } else {
            window = std::make_unique<BareWindow>();
        }
        // Shown, drawn, and left with nothing to do.
        window->show();
        QElapsedTimer shown;
        shown.start();
        while (!window->windowHandle()->isExposed() || shown.elapsed() < 300)
            QCoreApplication::processEvents();
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            makePasses(toolkit.get(), passes);
            std::printf("%.2f\n", clock.nsecsElapsed() / 1e6);
        }
        return 0;
    });
}
