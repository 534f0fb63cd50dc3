#include "game_stack.h"

#include "game_control.h"

#include <cstddef>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// About four times what a nested wait takes, with room for the innermost one's work.
const std::size_t stackPerWait = 16 * 1024;
const std::size_t stackSize = GameControl::maxPendingWaits * stackPerWait + (64 << 20);

const std::function<int()> *pendingBody;
int bodyResult;

void runPendingBody()
{
    bodyResult = (*pendingBody)();
}

} // namespace

int GameStack::run(const std::function<int()> &body)
{
    const std::size_t guard = sysconf(_SC_PAGESIZE);
    void *area = mmap(nullptr, guard + stackSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area == MAP_FAILED)
        return -1;
    // The stack grows down: an overflow hits this page instead of other memory.
    mprotect(area, guard, PROT_NONE);

    ucontext_t caller;
    ucontext_t callee;
    getcontext(&callee);
    callee.uc_stack.ss_sp = static_cast<char *>(area) + guard;
    callee.uc_stack.ss_size = stackSize;
    callee.uc_link = &caller;
    pendingBody = &body;
    makecontext(&callee, runPendingBody, 0);
    swapcontext(&caller, &callee);

    munmap(area, guard + stackSize);
    return bodyResult;
}
