// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// A widget read in the role given and named by `name`. The window reads as a
// frame named by its title: a plain top-level QWidget reads as a filler, and
// Qt 6.11 names it only by an accessible name of its own. The status label
// reads as a notification, which Orca speaks as soon as it is shown, its name
// and then its description; its name is its text, as with any label.
class NamedAccessible : public QAccessibleWidget
{
public:
    using Name = QString (*)(const QWidget *);

    NamedAccessible(QWidget *widget, QAccessible::Role role, Name name)
        : QAccessibleWidget(widget, role), name(name)
    {
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return name(widget());
        return QAccessibleWidget::text(which);
    }

private:
    const Name name;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MainWindow"))
        return new NamedAccessible(static_cast<QWidget *>(object), QAccessible::Window,
                                   [](const QWidget *window) { return window->windowTitle(); });
    if (className == QLatin1String("QLabel") && object->objectName() == QLatin1String("lblStatus"))
        return new NamedAccessible(
                static_cast<QLabel *>(object), QAccessible::Notification,
                [](const QWidget *label) { return static_cast<const QLabel *>(label)->text(); });
    return nullptr;
}

} // namespace

void Accessibility::install()
{
    QAccessible::installFactory(factory);
}

void Accessibility::announce(QLabel *status, const QString &description)
{
    status->setAccessibleDescription(description);
    QAccessibleEvent shown(status, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
