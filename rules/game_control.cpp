// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game_control.h"

#include "toolkit.h"

#include <cstdint>

namespace {
const std::int32_t passLimit = 100000;
const char *const tooSlowMessage = "You didn't click fast enough!";
} // namespace

GameControl::GameControl(Toolkit &toolkit, int pendingWaitsLimit)
    : toolkit(toolkit), pendingWaitsLimit(pendingWaitsLimit)
{
}

void GameControl::cmdGo_Click()
{
    // At the limit the click starts no wait: the game goes on under the waits
    // already running and ends when the innermost of them runs out.
    if (pendingWaits >= pendingWaitsLimit)
        return;
    ++pendingWaits;

    toolkit.setTimerOn(Toolkit::Timer::Timer1, true);
    for (std::int32_t pass = 1; pass < passLimit; ++pass)
        toolkit.processPendingEvents();
    toolkit.setCaption(Toolkit::Label::lblStatus, tooSlowMessage);
    toolkit.setTimerOn(Toolkit::Timer::Timer1, false);
    toolkit.setEnabled(Toolkit::Button::cmdGo, false);

    --pendingWaits;
}
