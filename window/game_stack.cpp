// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game_stack.h"

#include "game_control.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

#include <sys/mman.h>
#include <ucontext.h>

#ifdef __SANITIZE_ADDRESS__
#  include <pthread.h>
#  include <sanitizer/common_interface_defs.h>
#  include <sanitizer/lsan_interface.h>
#endif
#if __has_include(<valgrind/valgrind.h>)
#  include <valgrind/valgrind.h>
#else
#  define VALGRIND_STACK_REGISTER(start, end) 0
#  define VALGRIND_STACK_DEREGISTER(id) (void)(id)
#endif

namespace {

// A nested wait takes about 3.5 KiB, on amd64 and armhf alike. Four times
// that leaves room for the innermost one's work; a 32-bit process, whose
// 3 GiB of addresses must hold the program and Qt too, gets twice that.
const std::size_t stackPerWait = sizeof(void *) == 8 ? 16 * 1024 : 8 * 1024;

// The code that runs on the game's stack is mostly Qt's and libc's; none of it
// probes its frames, and the largest take about 100 KiB. An overflow must fault
// in the guard rather than step over it into whatever is mapped below, and
// address space costs nothing: the guard is 640 times that.
const std::size_t guardSize = 64 << 20;

[[noreturn]] void fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// AddressSanitizer follows a switch of stacks only when it is told of it.
void startSwitch(void **fakeStack, const void *bottom, std::size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
    (void)fakeStack, (void)bottom, (void)size;
#endif
}

void finishSwitch(void *fakeStack, const void **bottom, std::size_t *size)
{
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#else
    (void)fakeStack, (void)bottom, (void)size;
#endif
}

#ifdef __SANITIZE_ADDRESS__
// LeakSanitizer scans the stack a thread is on, which is the game's while it
// runs: the caller's frames, from `from` to the top of the thread's stack, are
// scanned as a region of their own, so that what they hold is not taken for
// leaked where the program ends by exit() on the game's stack.
class CallerFrames
{
public:
    explicit CallerFrames(const char *from)
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return;
        void *lowest = nullptr;
        std::size_t size = 0;
        if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
            begin = from;
            length = static_cast<const char *>(lowest) + size - from;
            __lsan_register_root_region(begin, length);
        }
        pthread_attr_destroy(&attributes);
    }
    ~CallerFrames()
    {
        if (length != 0)
            __lsan_unregister_root_region(begin, length);
    }
    CallerFrames(const CallerFrames &) = delete;
    CallerFrames &operator=(const CallerFrames &) = delete;

private:
    const char *begin = nullptr;
    std::size_t length = 0;
};
#else
struct CallerFrames
{
    explicit CallerFrames(const char *) { }
};
#endif

struct Unmap
{
    std::size_t length;
    void operator()(void *area) const { munmap(area, length); }
};

struct Switch
{
    ucontext_t caller;
    ucontext_t game;
    const std::function<int()> *body;
    int result;
    void *callerFakeStack;
    const void *callerBottom;
    std::size_t callerSize;
};

Switch *current;

void runOnGameStack()
{
    finishSwitch(nullptr, &current->callerBottom, &current->callerSize);
    current->result = (*current->body)();
    // The game's stack is done with: back to the caller's for good.
    startSwitch(nullptr, current->callerBottom, current->callerSize);
}

} // namespace

const std::size_t GameStack::gameSize = GameControl::maxPendingWaits * stackPerWait + (64 << 20);

int GameStack::run(const std::function<int()> &body, std::size_t size)
{
    // The guard is reserved with the stack, right below it, so that nothing
    // else can be mapped there. Their sum must not wrap round a 32-bit size.
    if (size > SIZE_MAX - guardSize) {
        errno = ENOMEM;
        fail("cannot reserve the game's stack");
    }
    void *area = mmap(nullptr, guardSize + size, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (area == MAP_FAILED)
        fail("cannot reserve the game's stack");
    const std::unique_ptr<void, Unmap> mapping(area, Unmap{ guardSize + size });
    char *const bottom = static_cast<char *>(area) + guardSize;
    if (mprotect(bottom, size, PROT_READ | PROT_WRITE) != 0)
        fail("cannot make the game's stack writable");

    Switch stackSwitch{};
    if (getcontext(&stackSwitch.game) != 0)
        fail("cannot set up the game's stack");
    stackSwitch.game.uc_stack.ss_sp = bottom;
    stackSwitch.game.uc_stack.ss_size = size;
    stackSwitch.game.uc_link = &stackSwitch.caller;
    stackSwitch.body = &body;
    current = &stackSwitch;
    makecontext(&stackSwitch.game, runOnGameStack, 0);

    const auto valgrindStack = VALGRIND_STACK_REGISTER(bottom, bottom + size);
    const char here = 0;
    const CallerFrames callerFrames(&here);
    // getcontext() returns a second time when the body is done, as the game's
    // stack links back here. (Not swapcontext(): AddressSanitizer warns of it
    // even where it is told of the switch.)
    volatile bool switched = false;
    if (getcontext(&stackSwitch.caller) != 0)
        fail("cannot switch to the game's stack");
    if (!switched) {
        switched = true;
        startSwitch(&stackSwitch.callerFakeStack, bottom, size);
        setcontext(&stackSwitch.game);
        fail("cannot switch to the game's stack");
    }
    finishSwitch(stackSwitch.callerFakeStack, nullptr, nullptr);
    VALGRIND_STACK_DEREGISTER(valgrindStack);
    return stackSwitch.result;
}
