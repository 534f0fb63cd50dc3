#ifndef LARGE_STACK_H
#define LARGE_STACK_H

#include <cstddef>
#include <functional>

// Runs a function on a stack of its own, far larger than the usual 8 MiB.
// Its memory is only taken as the stack grows into it.
class LargeStack
{
public:
    // Returns what body returns, or -1 when the stack cannot be reserved.
    static int run(std::size_t size, const std::function<int()> &body);
};

#endif
