// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef STARTUP_MESSAGES_H
#define STARTUP_MESSAGES_H

struct NamedDisplays;

// Holds back the toolkit's messages while the program starts, from before
// the application opens the display until the window's first frame, and
// prints them then. Where the program cannot start, the player reads one
// line and the program exits with code 1: where no display can be opened
// (the toolkit's own report is several lines with the wrong advice, then an
// abort), where the display opened has no screen, and where the display goes
// away meanwhile: the toolkit's line that says so, or, where the toolkit
// crashes on the broken connection instead, a line of the program's own.
class StartupMessages
{
public:
    explicit StartupMessages(const NamedDisplays &displays);
    ~StartupMessages();

    // Ends the program, saying that none of the displays can be opened.
    [[noreturn]] static void cannotOpen();

    // Prints what was held, and lets the toolkit's messages through from now on.
    void release();

private:
    static void stopHolding(bool print);
};

#endif
