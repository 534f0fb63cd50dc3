// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "posted_click.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

void postClick(QAbstractButton *button)
{
    // Through QRectF the centre keeps its half pixel: 37.5 for a width of 75.
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    // The event queue takes ownership and deletes both events, so they must come from new.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    // Posted second at equal priority, it arrives after the press; no button remains held.
    QCoreApplication::postEvent(button,
                                new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
