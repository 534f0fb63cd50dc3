// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CONTRAST_STYLE_H
#define CONTRAST_STYLE_H

#include <QProxyStyle>

// The application's style, with every push button outlined in its text's
// colour and the focused one in the highlight's: the style's own outline is
// a shade of the window's colour, which vanishes against a black window.
class ContrastStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

#endif
