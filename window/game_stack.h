// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef GAME_STACK_H
#define GAME_STACK_H

#include <cstddef>
#include <functional>

// A stack of its own for the game, far larger than the usual 8 MiB: every
// click on "Go" during a game nests one more wait, and each costs a few KiB of
// stack on its way through Qt's event delivery. Memory is only taken as the
// stack grows into it.
class GameStack
{
public:
    // Room for the deepest nesting the game allows.
    static const std::size_t gameSize;

    // Runs body on a stack of `size` bytes and returns what body returns.
    // Throws std::system_error when the stack cannot be set up.
    static int run(const std::function<int()> &body, std::size_t size = gameSize);
};

#endif
