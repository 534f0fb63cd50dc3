// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's own stack: the game runs on it, and running past its end faults
// in the guard below it instead of writing into another mapping.
#include "game_stack.h"

#include <QTest>

#include <csignal>
#include <cstdint>
#include <system_error>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#  include <sanitizer/lsan_interface.h>
#endif

namespace {

// As large as the largest frames of the code that runs on the game's stack
// (Qt's and libc's), which do not probe their pages on the way down.
const std::size_t largestFrame = 102600;
const std::size_t testStack = 1 << 20;

enum Fault { inTheGuard = 10, elsewhere = 11 };

// Where the test's stack ends. Its top is the end of the page that holds the
// body's first local: nothing larger than a page lies above that.
std::uintptr_t stackBottom;

// The first write past the end lands within a frame of it, in memory that is
// mapped but may not be touched: the guard. (Not read from /proc/self/maps,
// which is empty under qemu-user; the kind of fault tells unmapped memory apart.)
void onFault(int, siginfo_t *info, void *)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool belowTheEnd = address < stackBottom && stackBottom - address <= 2 * largestFrame;
    _exit(info->si_code == SEGV_ACCERR && belowTheEnd ? inTheGuard : elsewhere);
}

// Writes only the far end of each frame, as an unprobed frame may: the first
// write past the stack's end lands up to a whole frame below it. It stops a
// frame past the end, where it must have faulted.
[[gnu::noinline]] int descend(std::size_t depth)
{
    volatile char frame[largestFrame];
    frame[0] = char(depth);
    if (depth * largestFrame > testStack)
        return 0;
    return descend(depth + 1) + frame[0];
}

} // namespace

class TestGameStack : public QObject
{
    Q_OBJECT

private slots:
    void theBodyRunsOnTheStackItWasGiven();
    void aStackThatCannotBeHadIsReported_data();
    void aStackThatCannotBeHadIsReported();
    void runningPastTheEndFaultsInTheGuard();
    void whatTheCallerHoldsIsNoLeakWhereTheGameEndsOnIt();
};

void TestGameStack::theBodyRunsOnTheStackItWasGiven()
{
    const char callerLocal = 0;
    const auto result = GameStack::run(
            [&callerLocal] {
                const char local = 0;
                return std::abs(&local - &callerLocal) > std::ptrdiff_t(testStack) ? 42 : 0;
            },
            testStack);
    QCOMPARE(result, 42);
}

void TestGameStack::aStackThatCannotBeHadIsReported_data()
{
    QTest::addColumn<std::size_t>("size");
    // Of any width of address space, whatever is mapped in it already.
    QTest::newRow("15/16 of all addresses") << SIZE_MAX / 16 * 15;
    QTest::newRow("wraps round with the guard") << SIZE_MAX;
}

void TestGameStack::aStackThatCannotBeHadIsReported()
{
    QFETCH(std::size_t, size);
    bool ran = false;
    try {
        GameStack::run([&ran] { return ran = true; }, size);
        QFAIL("no error");
    } catch (const std::system_error &error) {
        QCOMPARE(error.what(), "cannot reserve the game's stack: Cannot allocate memory");
    }
    QVERIFY(!ran);
}

void TestGameStack::runningPastTheEndFaultsInTheGuard()
{
    const pid_t child = fork();
    if (child == 0) {
        static char signalStack[64 * 1024];
        const stack_t alternate{ signalStack, 0, sizeof signalStack };
        sigaltstack(&alternate, nullptr);
        struct sigaction action
        {
        };
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGSEGV, &action, nullptr);
        GameStack::run(
                [] {
                    const char local = 0;
                    const std::uintptr_t page = sysconf(_SC_PAGESIZE);
                    stackBottom =
                            (reinterpret_cast<std::uintptr_t>(&local) | (page - 1)) + 1 - testStack;
                    return descend(0);
                },
                testStack);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), int(inTheGuard));
}

// Xlib ends the program by exit() where the display goes away, deep inside
// the game: what the frames below the game's stack hold is still held then,
// and LeakSanitizer must not take it for leaked.
void TestGameStack::whatTheCallerHoldsIsNoLeakWhereTheGameEndsOnIt()
{
#ifdef __SANITIZE_ADDRESS__
    const std::vector<char> held(4096);
    const int leaks = GameStack::run(
            [&held] { return held.empty() ? -1 : __lsan_do_recoverable_leak_check(); }, testStack);
    QCOMPARE(leaks, 0);
#else
    QSKIP("LeakSanitizer is not in this build");
#endif
}

QTEST_APPLESS_MAIN(TestGameStack)
#include "tst_game_stack.moc"
