// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOST_DISPLAY_H
#define LOST_DISPLAY_H

class QString;

// From now on, a display that goes away (the X server or the Wayland
// compositor ends) ends the program at once, with code 1, after the one line
// in which the toolkit says so. Left to itself, the toolkit says it and ends
// with code 1 or 255 by version, or says it again at every pass of a pending
// wait and ends only when the last wait has run out.
void endAtLostDisplay();

// Whether the toolkit says, in `text`, that the display has gone away.
bool saysTheDisplayIsLost(const QString &text);

#endif
