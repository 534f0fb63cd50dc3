// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PLACES_H
#define PLACES_H

#include <QRect>

#include <cmath>

// The window and each control's place, drawn in twips: at 96 dpi and the
// usual text size a logical pixel is 15 twips. The benchmark's bare window
// takes the same places.
inline constexpr QRect windowTwips(0, 0, 4830, 3195);

struct Place
{
    const char *name;
    QRect twips;
};

inline constexpr Place places[] = {
    { "Label1", QRect(600, 120, 495, 255) },       { "time", QRect(1200, 120, 855, 255) },
    { "lblStatus", QRect(1800, 1320, 1215, 495) }, { "cmdGo", QRect(240, 2280, 1215, 495) },
    { "cmdClear", QRect(1800, 2280, 1215, 495) },  { "cmdExit", QRect(3360, 2280, 1215, 495) },
};

// A place in logical pixels, at `scale` times the usual text size: its edges
// rounded, so that neighbours stay neighbours.
inline QRect fromTwips(const QRect &twips, double scale)
{
    const auto pixels = [scale](int twips) { return int(std::lround(twips * scale / 15)); };
    return QRect(QPoint(pixels(twips.left()), pixels(twips.top())),
                 QPoint(pixels(twips.left() + twips.width()) - 1,
                        pixels(twips.top() + twips.height()) - 1));
}

#endif
