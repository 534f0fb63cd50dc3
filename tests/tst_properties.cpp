// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The handlers against what the player can see and what the rules promise,
// checked after every event of schedules generated from a seed: clicks on Go,
// Clear Score and Exit at any pass of any wait, at any depth up to the limit,
// with Go enabled or disabled, and ticks. A failing schedule is shrunk to the
// shortest that still fails, and printed with its seed.
//
//     tst_properties              the seeds of the suite
//     tst_properties --seeds 60   the first 60 of them
//     tst_properties --seed 42    that seed alone
#include "fake_toolkit.h"
#include "game_control.h"
#include "score_keeping.h"

#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Button = Toolkit::Button;
using Label = Toolkit::Label;

namespace {

constexpr char message[] = "You didn't click fast enough!";
const int passesPerWait = 99999;
// Where adding one in single precision no longer changes the score.
const long long highestScore = 16777216;

struct Event
{
    Button button;
    // Passes after the event before it; an event due while no wait runs
    // comes from the idle event loop at once.
    long long after;
};

struct Schedule
{
    int waitsLimit = 1;
    long long tickPeriod = 0;
    std::string scoreAtStart;
    std::vector<Event> events;
};

// What the suite's schedules played, to show how far they reach.
struct Tally
{
    long long schedules = 0, waits = 0, clicksOnDisabledGo = 0, clicksAtTheLimit = 0, clears = 0,
              exits = 0, ticks = 0;
    size_t deepest = 0;
} tally;

struct PropertyFailed
{
    std::string what;
};

const char *name(Button button)
{
    switch (button) {
    case Button::cmdGo:
        return "Go";
    case Button::cmdClear:
        return "Clear";
    case Button::cmdExit:
        return "Exit";
    }
    return "?";
}

std::string describe(const Schedule &schedule)
{
    std::string text = "waits limit " + std::to_string(schedule.waitsLimit) + ", "
            + (schedule.tickPeriod
                       ? "a tick every " + std::to_string(schedule.tickPeriod) + " passes"
                       : std::string("no ticks"))
            + ", score at start \"" + schedule.scoreAtStart + "\";";
    for (const Event &event : schedule.events)
        text += std::string(" ") + name(event.button) + " +" + std::to_string(event.after);
    return text;
}

// The schedule a seed stands for. Only the generator's raw output is used:
// the standard's distributions differ between libraries.
Schedule generate(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto below = [&random](int n) { return int(random() % n); };
    Schedule schedule;
    schedule.waitsLimit = 1 + below(5);
    const long long periods[] = { 0, 1, 7, 1000, 4999, 30000, 99999 };
    schedule.tickPeriod = periods[below(std::size(periods))];
    schedule.scoreAtStart = below(8) == 0 ? "16777210" : "";
    const int count = 1 + below(14);
    for (int i = 0; i < count; ++i) {
        const auto roll = below(100);
        const Button button = roll < 60 ? Button::cmdGo
                : roll < 97             ? Button::cmdClear
                                        : Button::cmdExit;
        long long after = 0;
        switch (below(5)) {
        case 0:
            after = 0;
            break; // in the same pass
        case 1:
            after = 1 + below(20);
            break; // in a burst
        case 2:
            after = passesPerWait - 2 + below(4);
            break; // where a wait runs out
        case 3:
            after = 1 + below(passesPerWait);
            break; // anywhere in a wait
        case 4:
            after = 1 + below(4 * passesPerWait);
            break; // further out, or idle
        }
        schedule.events.push_back({ button, after });
    }
    return schedule;
}

// The fake toolkit with the window's handlers, delivering a schedule's events
// and checking the properties as they are delivered and handled.
class Run : public FakeToolkit
{
public:
    explicit Run(const Schedule &schedule)
        : schedule(schedule), gameControl(*this, schedule.waitsLimit), scoreKeeping(*this)
    {
        onClick(Button::cmdGo, [this] { goClicked(); });
        onClick(Button::cmdClear, [this] { clearClicked(); });
        onClick(Button::cmdExit, [this] {
            handling(Button::cmdExit);
            endProgram();
        });
        onTick([this] { ticked(); });
        tickEvery(schedule.tickPeriod);
        FakeToolkit::setCaption(Label::time, schedule.scoreAtStart);
    }

    // Every event, each from the idle event loop unless a wait takes it in;
    // gives what failed first, if anything did.
    std::optional<std::string> play()
    {
        ++tally.schedules;
        try {
            while (next < schedule.events.size())
                deliverNext();
        } catch (const ProgramEnded &) {
        } catch (const PropertyFailed &failed) {
            return failed.what;
        }
        return std::nullopt;
    }

    void processPendingEvents() override
    {
        if (!waits.empty() && waits.back()++ == 0)
            check(isTimerOn(), "a wait started with the timer off");
        FakeToolkit::processPendingEvents();
        while (next < schedule.events.size()
               && passes() >= deliveredAt + schedule.events[next].after)
            deliverNext();
    }

    void setCaption(Label label, const std::string &text) override
    {
        afterExitNothing();
        if (label == Label::time)
            check(handler == Handler::tick || handler == Handler::clear,
                  "the score changed other than by a tick or Clear Score");
        FakeToolkit::setCaption(label, text);
    }

    void setEnabled(Button button, bool enable) override
    {
        afterExitNothing();
        FakeToolkit::setEnabled(button, enable);
    }

    void setTimerOn(Timer timer, bool on) override
    {
        afterExitNothing();
        FakeToolkit::setTimerOn(timer, on);
    }

private:
    enum class Handler { none, go, tick, clear };

    void check(bool holds, const std::string &what)
    {
        if (!holds)
            throw PropertyFailed{ what + " (at pass " + std::to_string(passes()) + ": " + shown()
                                  + ")" };
    }

    void afterExitNothing() { check(!exited, "a handler ran after Exit"); }

    void handling(Button button)
    {
        afterExitNothing();
        if (button == Button::cmdExit)
            exited = true;
    }

    void deliverNext()
    {
        const Button button = schedule.events[next++].button;
        deliveredAt = passes();
        const bool goWasEnabled = isEnabled(Button::cmdGo);
        const std::string before = shown();
        const long long passesBefore = passes();
        tally.clicksOnDisabledGo += button == Button::cmdGo && !goWasEnabled;
        tally.clears += button == Button::cmdClear;
        tally.exits += button == Button::cmdExit;
        click(button);
        if (button == Button::cmdGo && !goWasEnabled)
            check(shown() == before && passes() == passesBefore,
                  "a click on a disabled Go changed something");
        checkWindow();
    }

    void goClicked()
    {
        handling(Button::cmdGo);
        const Handler outer = std::exchange(handler, Handler::go);
        const bool atTheLimit = waits.size() >= static_cast<size_t>(schedule.waitsLimit);
        const std::string before = shown();
        waits.push_back(0);
        tally.deepest = std::max(tally.deepest, waits.size() - atTheLimit);
        tally.waits += !atTheLimit;
        tally.clicksAtTheLimit += atTheLimit;
        gameControl.cmdGo_Click();
        const long long own = waits.back();
        waits.pop_back();
        handler = outer;
        if (atTheLimit) {
            check(own == 0 && shown() == before, "a click at the waits limit started a wait");
        } else {
            check(own == passesPerWait,
                  "a wait made " + std::to_string(own) + " passes of its own, not 99999");
            check(caption(Label::lblStatus) == message && !isTimerOn() && !isEnabled(Button::cmdGo),
                  "a wait ran out without the message, the timer off and Go disabled");
        }
        checkWindow();
    }

    void clearClicked()
    {
        handling(Button::cmdClear);
        const Handler outer = std::exchange(handler, Handler::clear);
        const bool timerWasOn = isTimerOn();
        scoreKeeping.cmdClear_Click();
        handler = outer;
        check(caption(Label::time).empty() && caption(Label::lblStatus).empty()
                      && isEnabled(Button::cmdGo),
              "Clear Score left the score or the message, or Go disabled");
        check(isTimerOn() == timerWasOn, "Clear Score touched the timer");
        checkWindow();
    }

    void ticked()
    {
        afterExitNothing();
        ++tally.ticks;
        const std::string before = caption(Label::time);
        const Handler outer = std::exchange(handler, Handler::tick);
        scoreKeeping.Timer1_Tick();
        handler = outer;
        const long long was = before.empty() ? 0 : std::stoll(before);
        check(caption(Label::time) == std::to_string(std::min(was + 1, highestScore)),
              "a tick on \"" + before + "\" did not add one");
        checkWindow();
    }

    // What the window shows is always one of the game's three states, with
    // a score that is empty or a whole number of at least 1.
    void checkWindow()
    {
        const std::string score = caption(Label::time);
        check(score.empty()
                      || (score.find_first_not_of("0123456789") == std::string::npos
                          && score[0] != '0'),
              "the score is not empty or a whole number of at least 1");
        const std::string status = caption(Label::lblStatus);
        const bool blank = status.empty() || status == " ";
        const bool go = isEnabled(Button::cmdGo);
        const bool readyOrRunning = blank && go;
        const bool over = status == message && !isTimerOn() && !go;
        check(readyOrRunning || over, "the window is neither ready, running nor over");
    }

    const Schedule &schedule;
    GameControl gameControl;
    ScoreKeeping scoreKeeping;
    size_t next = 0;
    long long deliveredAt = 0;
    // The passes each pending wait has made while it was the innermost.
    std::vector<long long> waits;
    Handler handler = Handler::none;
    bool exited = false;
};

std::optional<std::string> failure(const Schedule &schedule)
{
    return Run(schedule).play();
}

// The shortest schedule found that still fails: events left out, each
// event brought nearer the one before, no ticks, the waits limit at 1, no
// score at start; until none of these fails any more.
Schedule shrink(Schedule failing)
{
    const auto keptFailing = [&failing](const Schedule &candidate) {
        if (!failure(candidate))
            return false;
        failing = candidate;
        return true;
    };
    for (bool shrunk = true; shrunk;) {
        shrunk = false;
        for (std::ptrdiff_t i = 0; i < std::ssize(failing.events);) {
            Schedule fewer = failing;
            fewer.events.erase(fewer.events.begin() + i);
            if (keptFailing(fewer))
                shrunk = true;
            else
                ++i;
        }
        for (size_t i = 0; i < failing.events.size(); ++i) {
            for (long long after : { 0LL, failing.events[i].after / 2 }) {
                Schedule sooner = failing;
                sooner.events[i].after = after;
                if (after < failing.events[i].after && keptFailing(sooner)) {
                    shrunk = true;
                    break;
                }
            }
        }
        const auto plainer = [&](auto &&change) {
            Schedule candidate = failing;
            change(candidate);
            if (describe(candidate) != describe(failing) && keptFailing(candidate))
                shrunk = true;
        };
        plainer([](Schedule &candidate) { candidate.tickPeriod = 0; });
        plainer([](Schedule &candidate) { candidate.waitsLimit = 1; });
        plainer([](Schedule &candidate) { candidate.scoreAtStart.clear(); });
    }
    return failing;
}

std::optional<quint64> seedGiven;
quint64 suiteSeeds = 300;

} // namespace

class TestProperties : public QObject
{
    Q_OBJECT

private slots:
    void schedulesKeepEveryProperty_data();
    void schedulesKeepEveryProperty();
    void cleanupTestCase();
};

void TestProperties::schedulesKeepEveryProperty_data()
{
    QTest::addColumn<quint64>("seed");
    if (seedGiven) {
        QTest::addRow("seed %llu", static_cast<unsigned long long>(*seedGiven)) << *seedGiven;
        return;
    }
    // The suite's seeds: a fixed list, so that every run plays the same schedules.
    for (quint64 seed = 1; seed <= suiteSeeds; ++seed)
        QTest::addRow("seed %llu", static_cast<unsigned long long>(seed)) << seed;
}

void TestProperties::schedulesKeepEveryProperty()
{
    QFETCH(quint64, seed);
    const Schedule schedule = generate(seed);
    if (const std::optional<std::string> failed = failure(schedule)) {
        const Schedule shortest = shrink(schedule);
        QFAIL(qPrintable(QStringLiteral("seed %1: %2\n   schedule: %3\n   shortest failing: %4"
                                        "\n   which fails as: %5")
                                 .arg(seed)
                                 .arg(QString::fromStdString(*failed),
                                      QString::fromStdString(describe(schedule)),
                                      QString::fromStdString(describe(shortest)),
                                      QString::fromStdString(*failure(shortest)))));
    }
}

void TestProperties::cleanupTestCase()
{
    qInfo("%lld schedules: %lld waits, %zu deep at most; %lld clicks on a disabled Go, %lld at "
          "the waits limit; %lld Clear Score, %lld Exit; %lld ticks",
          tally.schedules, tally.waits, tally.deepest, tally.clicksOnDisabledGo,
          tally.clicksAtTheLimit, tally.clears, tally.exits, tally.ticks);
}

int main(int argc, char *argv[])
{
    // "--seed N" and "--seeds N" are the test's own; every other argument is Qt Test's.
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--seed" && i + 1 < argc)
            seedGiven = std::stoull(argv[++i]);
        else if (std::string(argv[i]) == "--seeds" && i + 1 < argc)
            suiteSeeds = std::stoull(argv[++i]);
        else
            arguments.push_back(argv[i]);
    }
    TestProperties test;
    return QTest::qExec(&test, static_cast<int>(arguments.size()), arguments.data());
}

#include "tst_properties.moc"
