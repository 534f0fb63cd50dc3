// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bare_window.h"

#include "places.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Builds a fixed-size window from child widgets that the window owns as their parent, naming each
// so that the table of places can position it.
BareWindow::BareWindow()
{
    setWindowTitle("Bare");
    setFont(QFont("Liberation Sans", 8));
    setFixedSize(fromTwips(windowTwips, 1.0).size());
    (new QLabel("Score:", this))->setObjectName("Label1");
    (new QLabel(this))->setObjectName("time");
    (new QLabel(" ", this))->setObjectName("lblStatus");
    (new QPushButton("Go", this))->setObjectName("cmdGo");
    (new QPushButton("Clear Score", this))->setObjectName("cmdClear");
    (new QPushButton("Exit", this))->setObjectName("cmdExit");
    // Widgets are looked up by object name, so each name in the table needs a child created above
    // this loop.
    for (const auto &[name, twips] : places)
        findChild<QWidget *>(name)->setGeometry(fromTwips(twips, 1.0));
    (new QTimer(this))->setInterval(100);
}
