// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FAKE_TOOLKIT_H
#define FAKE_TOOLKIT_H

#include "toolkit.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A deterministic stand-in for the window toolkit. Time is counted in passes
// of processPendingEvents. Scripted events are delivered re-entrantly inside
// the pass they are due in, and every change the handlers make to a control
// is logged with the number of passes made so far.
class FakeToolkit : public Toolkit
{
public:
    struct ProgramEnded
    {
    };

    FakeToolkit();

    void onClick(Button button, std::function<void()> handler);
    void onTick(std::function<void()> handler);

    // Timer1 ticks every `passes` passes while it is on (0: never).
    void tickEvery(long long passes);

    // A click now, from the idle event loop.
    void click(Button button);
    // Queued in order: each is delivered in pass `pass` of the given wait,
    // counted from the outermost as 1, or of whichever wait is innermost
    // when it comes to the head of the queue.
    static constexpr int innermost = 0;
    void clickInPass(int pass, Button button, int wait = innermost);
    void runInPass(int pass, std::function<void()> action, int wait = innermost);
    bool scriptDone() const { return script.empty(); }

    // What the window shows, in one line: score, message, "Go" and the timer.
    std::string shown() const;
    bool isEnabled(Button button) const { return enabled.at(button); }
    bool isTimerOn() const { return timerOn; }
    long long passes() const { return passCount; }
    int waitDepth() const { return depth; }
    std::vector<std::string> takeLog();

    std::string caption(Label label) const override;
    void setCaption(Label label, const std::string &text) override;
    void setEnabled(Button button, bool enable) override;
    void setTimerOn(Timer timer, bool on) override;
    void processPendingEvents() override;
    [[noreturn]] void endProgram() override;

private:
    struct Scheduled
    {
        int pass;
        int wait;
        std::function<void()> deliver;
    };

    void deliver(const std::function<void()> &event);
    void record(const std::string &change);

    std::map<Label, std::string> captions;
    std::map<Button, bool> enabled;
    std::map<Button, std::function<void()>> clickHandlers;
    std::function<void()> tickHandler;
    bool timerOn = false;
    long long tickPeriod = 0;
    long long nextTick = 0;

    std::deque<Scheduled> script;
    long long passCount = 0;
    int depth = 0;
    std::vector<int> passInWait;
    std::vector<std::string> log;
};

#endif
