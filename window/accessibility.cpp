#include "accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// The status label as a notification: Orca speaks a notification as soon as
// it is shown, its name and then its description. Its name is its text, as
// with any label.
class StatusAccessible : public QAccessibleWidget
{
public:
    explicit StatusAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(which);
    }
};

// The window as a frame, named by its title: a plain top-level QWidget reads
// as a filler, and Qt 6.11 names it only by an accessible name of its own.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return widget()->windowTitle();
        return QAccessibleWidget::text(which);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MainWindow"))
        return new WindowAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("QLabel") && object->objectName() == QLatin1String("lblStatus"))
        return new StatusAccessible(static_cast<QLabel *>(object));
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
