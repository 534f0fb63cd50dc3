// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef GAME_CONTROL_H
#define GAME_CONTROL_H

class Toolkit;

// The click on "Go": starts a game, or keeps the running one alive by nesting
// a fresh wait inside the current one.
class GameControl
{
public:
    // Each pending wait holds a stretch of the stack; this many always fit.
    static constexpr int maxPendingWaits = 100000;

    explicit GameControl(Toolkit &toolkit, int pendingWaitsLimit = maxPendingWaits);

    void cmdGo_Click();

private:
    Toolkit &toolkit;
    const int pendingWaitsLimit;
    int pendingWaits = 0;
};

#endif
