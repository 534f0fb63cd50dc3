/*
 * Maps a stack, switches to it to call the body there, then switches back and unmaps it; one
 * sentence-long round trip per call.
 */
#include "large_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// makecontext() portably passes only int arguments, so the body and its result cross the switch
// here.
const std::function<int()> *pendingBody;
int bodyResult;

void runPendingBody()
{
    bodyResult = (*pendingBody)();
}

} // namespace

int LargeStack::run(std::size_t size, const std::function<int()> &body)
{
    const std::size_t guard = sysconf(_SC_PAGESIZE);
    void *area = mmap(nullptr, guard + size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area == MAP_FAILED)
        return -1;
    // The stack grows down: an overflow hits this page instead of other memory.
    mprotect(area, guard, PROT_NONE);

    ucontext_t caller;
    ucontext_t callee;
    getcontext(&callee);
    callee.uc_stack.ss_sp = static_cast<char *>(area) + guard;
    callee.uc_stack.ss_size = size;
    // When runPendingBody() returns, control resumes just after swapcontext(), which fills in
    // `caller`.
    callee.uc_link = &caller;
    pendingBody = &body;
    makecontext(&callee, runPendingBody, 0);
    swapcontext(&caller, &callee);

    munmap(area, guard + size);
    return bodyResult;
}
