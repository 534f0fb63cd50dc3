// The game's own stack: the game runs on it, and running past its end faults
// in the guard below it instead of writing into another mapping.
#include "game_stack.h"

#include <QTest>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// As large as the largest frames of the code that runs on the game's stack
// (Qt's and libc's), which do not probe their pages on the way down.
const std::size_t largestFrame = 102600;
const std::size_t testStack = 1 << 20;

enum Fault { inTheGuard = 10, elsewhere = 11 };

std::uintptr_t guardLow;
std::uintptr_t guardHigh;

// The mapping right below the one that holds `address`, if nothing may touch it.
void findGuardBelow(std::uintptr_t address)
{
    std::ifstream maps("/proc/self/maps");
    std::uintptr_t previousLow = 0;
    std::uintptr_t previousHigh = 0;
    std::string previousAccess;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t low = 0;
        std::uintptr_t high = 0;
        char access[5] = {};
        std::sscanf(line.c_str(), "%lx-%lx %4s", &low, &high, access);
        if (low <= address && address < high) {
            if (previousHigh == low && previousAccess == "---p") {
                guardLow = previousLow;
                guardHigh = previousHigh;
            }
            return;
        }
        previousLow = low;
        previousHigh = high;
        previousAccess = access;
    }
}

void onFault(int, siginfo_t *info, void *)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    _exit(guardLow <= address && address < guardHigh ? inTheGuard : elsewhere);
}

// Writes only the far end of each frame, as an unprobed frame may: the first
// write past the stack's end lands up to a whole frame below it.
[[gnu::noinline]] int descend(int depth)
{
    volatile char frame[largestFrame];
    frame[0] = char(depth);
    return descend(depth + 1) + frame[largestFrame - 1];
}

} // namespace

class TestGameStack : public QObject
{
    Q_OBJECT

private slots:
    void theBodyRunsOnTheStackItWasGiven();
    void aStackThatCannotBeHadIsReported();
    void runningPastTheEndFaultsInTheGuard();
};

void TestGameStack::theBodyRunsOnTheStackItWasGiven()
{
    const char callerLocal = 0;
    const auto result = GameStack::run([&callerLocal] {
        const char local = 0;
        return std::abs(&local - &callerLocal) > std::ptrdiff_t(testStack) ? 42 : 0;
    }, testStack);
    QCOMPARE(result, 42);
}

void TestGameStack::aStackThatCannotBeHadIsReported()
{
    bool ran = false;
    try {
        GameStack::run([&ran] { return ran = true; }, std::size_t(1) << 62);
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
        const stack_t alternate{signalStack, 0, sizeof signalStack};
        sigaltstack(&alternate, nullptr);
        struct sigaction action {};
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGSEGV, &action, nullptr);
        GameStack::run([] {
            const char local = 0;
            findGuardBelow(reinterpret_cast<std::uintptr_t>(&local));
            return descend(0);
        }, testStack);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), int(inTheGuard));
}

QTEST_APPLESS_MAIN(TestGameStack)
#include "tst_game_stack.moc"
