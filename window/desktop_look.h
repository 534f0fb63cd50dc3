// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DESKTOP_LOOK_H
#define DESKTOP_LOOK_H

#include "look.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

// The look the desktop asks for, as its settings portal on `bus` tells it,
// then as the player changes it. Nothing waits for the portal: the look is
// the usual one until the portal answers, and stays so where none does, or
// where what answers says what no portal says. GNOME's text size is read on
// Wayland alone: on X11 the desktop hands it to Qt itself.
class DesktopLook : public QObject
{
    Q_OBJECT

public:
    DesktopLook(QDBusConnection bus, bool onWayland);

signals:
    void changed(const Look &look);

private slots:
    void settingsRead(const QDBusMessage &reply);
    void textScaleRead(const QDBusMessage &reply);
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QString &group, const QString &key, const QVariant &value);
    bool kdeHighContrast() const;

    const bool onWayland;
    Look current;
    // What each setting says: the portal's own, GNOME's and KDE's.
    bool prefersDark = false;
    bool portalHighContrast = false;
    bool gnomeHighContrast = false;
    QColor kdeForeground;
    QColor kdeBackground;
};

#endif
