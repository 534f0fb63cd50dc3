// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOOK_H
#define LOOK_H

// How the player's desktop asks windows to look.
struct Look
{
    bool dark = false;
    bool highContrast = false;
    // Text, and with it the whole window, against its usual size.
    double textScale = 1.0;

    bool operator==(const Look &) const = default;
};

#endif
