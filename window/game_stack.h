#ifndef GAME_STACK_H
#define GAME_STACK_H

#include <functional>

// A stack of its own for the game, far larger than the usual 8 MiB: every
// click on "Go" during a game nests one more wait, and each costs a few KiB of
// stack on its way through Qt's event delivery. Memory is only taken as the
// stack grows into it.
class GameStack
{
public:
    // Returns what body returns, or -1 when the stack cannot be reserved.
    static int run(const std::function<int()> &body);
};

#endif
