// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef BARE_WINDOW_H
#define BARE_WINDOW_H

#include <QWidget>

// The baseline the game is measured against: a window of plain Qt widgets,
// the same as the game's at the same places, with nothing of the game's own.
class BareWindow : public QWidget
{
public:
    BareWindow();
};

#endif
