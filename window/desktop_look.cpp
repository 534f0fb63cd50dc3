// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_look.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr QLatin1String portal("org.freedesktop.portal.Desktop");
constexpr QLatin1String portalPath("/org/freedesktop/portal/desktop");
constexpr QLatin1String settings("org.freedesktop.portal.Settings");

// The settings read, by group: the portal's own, which every desktop's
// portal serves; GNOME's high contrast and text size, which older portals
// do not turn into the portal's own; KDE's window colours, whose contrast
// tells a high-contrast colour scheme.
constexpr QLatin1String appearance("org.freedesktop.appearance");
constexpr QLatin1String gnomeAccessibility("org.gnome.desktop.a11y.interface");
constexpr QLatin1String gnomeInterface("org.gnome.desktop.interface");
constexpr QLatin1String kdeWindowColours("org.kde.kdeglobals.Colors:Window");

// WCAG's relative luminance of a colour.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
}

// KDE writes a colour as "red,green,blue", each from 0 to 255.
QColor kdeColour(const QString &text)
{
    const QStringList parts = text.split(',');
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool isNumber = false;
        channels[i] = i < parts.size() ? parts[i].toInt(&isNumber) : 0;
        if (!isNumber || channels[i] < 0 || channels[i] > 255)
            return QColor();
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// Says once that the portal's answer is of no shape a portal gives.
void misshapen(const QDBusMessage &reply)
{
    static bool said = false;
    if (!std::exchange(said, true))
        std::fprintf(stderr,
                     "tavrenel: the desktop's settings portal answers in a form no portal "
                     "uses (%s); the window keeps its usual look.\n",
                     qPrintable(reply.signature()));
}

// GNOME's text scaling factor, within what its own settings offer; a value
// that is no number leaves the usual size.
double textScale(const QVariant &value)
{
    bool isNumber = false;
    const double factor = value.toDouble(&isNumber);
    return isNumber && factor > 0 ? std::clamp(factor, 0.5, 3.0) : 1.0;
}

} // namespace

DesktopLook::DesktopLook(QDBusConnection bus, bool onWayland) : onWayland(onWayland)
{
    if (!bus.isConnected())
        return;
    // QtDBus finds a slot's argument types by their names.
    qRegisterMetaType<QDBusVariant>();
    // From whichever process serves the portal, now or later: watching its
    // name would cost a call to the bus that start-up would wait for.
    bus.connect(QString(), portalPath, settings, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage readAll =
            QDBusMessage::createMethodCall(portal, portalPath, settings, QStringLiteral("ReadAll"));
    readAll << QStringList{ appearance, gnomeAccessibility, kdeWindowColours };
    // A portal that does not answer leaves the usual look.
    bus.callWithCallback(readAll, this, SLOT(settingsRead(QDBusMessage)));
    // On X11 the desktop tells Qt the text size itself, as Xft.dpi. One
    // setting, not the whole of GNOME's interface group.
    if (onWayland) {
        QDBusMessage read = QDBusMessage::createMethodCall(portal, portalPath, settings,
                                                           QStringLiteral("Read"));
        read << gnomeInterface << QStringLiteral("text-scaling-factor");
        bus.callWithCallback(read, this, SLOT(textScaleRead(QDBusMessage)));
    }
}

void DesktopLook::textScaleRead(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return;
    if (reply.signature() != QLatin1String("v")) {
        misshapen(reply);
        return;
    }
    // Portals before version 2 wrap the value in a second variant.
    QVariant value = reply.arguments().constFirst();
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    take(gnomeInterface, QStringLiteral("text-scaling-factor"), value);
}

void DesktopLook::settingsRead(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return;
    if (reply.signature() != QLatin1String("a{sa{sv}}")) {
        misshapen(reply);
        return;
    }
    // a{sa{sv}}: each group's settings by key. A group may come twice:
    // xdg-desktop-portal 1.16 adds its own defaults after its back-end's
    // answer, and the back-end's is the desktop's.
    const auto groups = reply.arguments().constFirst().value<QDBusArgument>();
    QStringList answered;
    groups.beginMap();
    while (!groups.atEnd()) {
        QString group;
        groups.beginMapEntry();
        groups >> group;
        const bool again = answered.contains(group);
        answered << group;
        groups.beginMap();
        while (!groups.atEnd()) {
            QString key;
            QDBusVariant value;
            groups.beginMapEntry();
            groups >> key >> value;
            groups.endMapEntry();
            if (!again)
                take(group, key, value.variant());
        }
        groups.endMap();
        groups.endMapEntry();
    }
    groups.endMap();
}

void DesktopLook::settingChanged(const QString &group, const QString &key,
                                 const QDBusVariant &value)
{
    take(group, key, value.variant());
}

void DesktopLook::take(const QString &group, const QString &key, const QVariant &value)
{
    Look look = current;
    if (group == appearance && key == QLatin1String("color-scheme"))
        prefersDark = value.toUInt() == 1;
    else if (group == appearance && key == QLatin1String("contrast"))
        portalHighContrast = value.toUInt() == 1;
    else if (group == gnomeAccessibility && key == QLatin1String("high-contrast"))
        gnomeHighContrast = value.toBool();
    else if (group == gnomeInterface && key == QLatin1String("text-scaling-factor") && onWayland)
        look.textScale = textScale(value);
    else if (group == kdeWindowColours && key == QLatin1String("ForegroundNormal"))
        kdeForeground = kdeColour(value.toString());
    else if (group == kdeWindowColours && key == QLatin1String("BackgroundNormal"))
        kdeBackground = kdeColour(value.toString());
    else
        return;
    look.dark = prefersDark;
    look.highContrast = portalHighContrast || gnomeHighContrast || kdeHighContrast();
    if (look == current)
        return;
    current = look;
    emit changed(current);
}

bool DesktopLook::kdeHighContrast() const
{
    if (!kdeForeground.isValid() || !kdeBackground.isValid())
        return false;
    // Breeze's own schemes, light and dark, stand at 13:1; high-contrast
    // ones near black on white's 21:1.
    const double lighter = std::max(luminance(kdeForeground), luminance(kdeBackground));
    const double darker = std::min(luminance(kdeForeground), luminance(kdeBackground));
    return (lighter + 0.05) / (darker + 0.05) >= 18;
}
