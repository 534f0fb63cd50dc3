// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "contrast_style.h"

#include <QPainter>
#include <QStyleOption>

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                  QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_PanelButtonCommand)
        return;
    // As the style shows focus: only once the keyboard has moved it.
    const bool focused =
            (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    const int width = focused ? 2 : 1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(
            QPen(option->palette.color(focused ? QPalette::Highlight : QPalette::ButtonText), width,
                 Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The pen's middle runs half its width inside the edge.
    painter->drawRect(
            QRectF(option->rect).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    painter->restore();
}
