// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bare Qt program: the baseline window, shown, and Qt's event loop.
#include "bare_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.show();
    return app.exec();
}
