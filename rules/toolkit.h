// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TOOLKIT_H
#define TOOLKIT_H

#include <string>

// The services of the window toolkit that the game's handlers rely on.
// Controls are addressed by the names they carry in the main window.
class Toolkit
{
public:
    enum class Label { Label1, time, lblStatus };
    enum class Button { cmdGo, cmdClear, cmdExit };
    enum class Timer { Timer1 };

    virtual ~Toolkit() = default;

    // Exactly the text last set, including the empty text and a lone blank.
    virtual std::string caption(Label label) const = 0;
    virtual void setCaption(Label label, const std::string &text) = 0;

    // A disabled button delivers no clicks.
    virtual void setEnabled(Button button, bool enabled) = 0;

    // Turning on a timer that is already on keeps its schedule.
    virtual void setTimerOn(Timer timer, bool on) = 0;

    // Runs the handler of every event waiting now, each to its end, possibly
    // re-entering a handler further out; returns when none is waiting.
    virtual void processPendingEvents() = 0;

    // Stops at once: no handler further out ever resumes.
    [[noreturn]] virtual void endProgram() = 0;
};

#endif
