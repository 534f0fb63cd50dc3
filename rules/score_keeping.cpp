// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "score_keeping.h"

#include "toolkit.h"

#include <charconv>
#include <string>

namespace {

// The number at the start of the text; anything else reads as 0.
float readScore(const std::string &text)
{
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        value = 0;
    return static_cast<float>(value);
}

// Plain digits at every size, so that readScore gives back exactly this value.
std::string writeScore(float score)
{
    char digits[64];
    const auto end =
            std::to_chars(digits, digits + sizeof digits, score, std::chars_format::fixed).ptr;
    return std::string(digits, end);
}

} // namespace

ScoreKeeping::ScoreKeeping(Toolkit &toolkit) : toolkit(toolkit) { }

void ScoreKeeping::Timer1_Tick()
{
    // From 16777216 on, adding one no longer changes a float: the score stays there.
    const float score = readScore(toolkit.caption(Toolkit::Label::time)) + 1.0f;
    toolkit.setCaption(Toolkit::Label::time, writeScore(score));
}

void ScoreKeeping::cmdClear_Click()
{
    toolkit.setCaption(Toolkit::Label::lblStatus, "");
    toolkit.setCaption(Toolkit::Label::time, "");
    toolkit.setEnabled(Toolkit::Button::cmdGo, true);
}
