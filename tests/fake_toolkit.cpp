// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_toolkit.h"

#include <utility>

namespace {

// Plays scripted events and timer ticks into registered handlers. processPendingEvents delivers a
// due tick first, then the due events at the head of the script; a handler that calls it again
// opens a deeper wait. passInWait holds one pass counter per open wait, indexed by depth, and
// deliver trims it before running a handler.
const char *name(Toolkit::Label label)
{
    switch (label) {
    case Toolkit::Label::Label1:
        return "Label1";
    case Toolkit::Label::time:
        return "time";
    case Toolkit::Label::lblStatus:
        return "lblStatus";
    }
    return "?";
}

const char *name(Toolkit::Button button)
{
    switch (button) {
    case Toolkit::Button::cmdGo:
        return "cmdGo";
    case Toolkit::Button::cmdClear:
        return "cmdClear";
    case Toolkit::Button::cmdExit:
        return "cmdExit";
    }
    return "?";
}

} // namespace

FakeToolkit::FakeToolkit()
    : captions{ { Label::Label1, "Score:" }, { Label::time, "" }, { Label::lblStatus, " " } },
      enabled{ { Button::cmdGo, true }, { Button::cmdClear, true }, { Button::cmdExit, true } }
{
}

void FakeToolkit::onClick(Button button, std::function<void()> handler)
{
    clickHandlers[button] = std::move(handler);
}

void FakeToolkit::onTick(std::function<void()> handler)
{
    tickHandler = std::move(handler);
}

void FakeToolkit::tickEvery(long long passes)
{
    tickPeriod = passes;
}

void FakeToolkit::click(Button button)
{
    // Whether the button is enabled is judged on delivery, not when the click was scripted; a
    // disabled button or a missing handler drops the click.
    deliver([this, button] {
        if (enabled.at(button) && clickHandlers.count(button))
            clickHandlers.at(button)();
    });
}

void FakeToolkit::clickInPass(int pass, Button button, int wait)
{
    runInPass(
            pass, [this, button] { click(button); }, wait);
}

void FakeToolkit::runInPass(int pass, std::function<void()> action, int wait)
{
    script.push_back({ pass, wait, std::move(action) });
}

std::string FakeToolkit::shown() const
{
    return "time \"" + captions.at(Label::time) + "\" | lblStatus \""
            + captions.at(Label::lblStatus) + "\" | cmdGo "
            + (enabled.at(Button::cmdGo) ? "enabled" : "disabled") + " | Timer1 "
            + (timerOn ? "on" : "off");
}

std::vector<std::string> FakeToolkit::takeLog()
{
    return std::exchange(log, {});
}

std::string FakeToolkit::caption(Label label) const
{
    return captions.at(label);
}

void FakeToolkit::setCaption(Label label, const std::string &text)
{
    captions[label] = text;
    record(std::string(name(label)) + " \"" + text + "\"");
}

void FakeToolkit::setEnabled(Button button, bool enable)
{
    enabled[button] = enable;
    record(std::string(name(button)) + (enable ? " enabled" : " disabled"));
}

void FakeToolkit::setTimerOn(Timer, bool on)
{
    // With a period of 10, turning on at pass 3 makes the first tick due at pass 13; turning on
    // again at pass 8 leaves it there.
    if (on && !timerOn)
        nextTick = passCount + tickPeriod;
    timerOn = on;
    record(on ? "Timer1 on" : "Timer1 off");
}

void FakeToolkit::processPendingEvents()
{
    ++passCount;
    // No counter at this depth means a new wait, whose first pass is numbered 1.
    if (passInWait.size() == static_cast<size_t>(depth))
        passInWait.push_back(0);
    const int pass = ++passInWait[depth];
    ++depth;
    // Only the head is tested, and its pass must match exactly, so an entry not yet due holds back
    // those behind it.
    const auto due = [this, pass] {
        const Scheduled &next = script.front();
        return next.pass == pass && (next.wait == innermost || next.wait == depth);
    };
    if (timerOn && tickPeriod > 0 && passCount >= nextTick) {
        // Advanced before the handler runs, or a pass nested in it would deliver the same tick
        // again.
        nextTick += tickPeriod;
        if (tickHandler)
            deliver(tickHandler);
    }
    while (!script.empty() && due()) {
        // Taken off the queue before it runs, since the event may nest passes that read the same
        // queue.
        const auto event = std::move(script.front().deliver);
        script.pop_front();
        event();
    }
    --depth;
}

void FakeToolkit::endProgram()
{
    // The exception unwinds the nested handlers, so none further out resumes.
    throw ProgramEnded();
}

void FakeToolkit::deliver(const std::function<void()> &event)
{
    // A wait that this event starts counts its passes afresh.
    passInWait.resize(depth);
    event();
}

void FakeToolkit::record(const std::string &change)
{
    // Appended piece by piece: GCC 12 warns, wrongly, of an overlapping copy in
    // "@" + std::string (its bug 105329).
    log.push_back(std::string("@").append(std::to_string(passCount)).append(" ").append(change));
}
