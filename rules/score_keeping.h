// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SCORE_KEEPING_H
#define SCORE_KEEPING_H

class Toolkit;

// The score lives only in the caption of `time`: each tick of the timer reads
// it back, adds one and writes it again. "Clear Score" empties it.
class ScoreKeeping
{
public:
    explicit ScoreKeeping(Toolkit &toolkit);

    void Timer1_Tick();
    void cmdClear_Click();

private:
    Toolkit &toolkit;
};

#endif
