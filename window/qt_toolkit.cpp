// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt_toolkit.h"

#include "accessibility.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

namespace {

// The texts the rules write that are words; the score's digits stay as written.
const char *const rulesWords[] = {
    //: The message at the end of a game. Its box is 81 pixels wide, for two lines.
    QT_TRANSLATE_NOOP("GameControl", "You didn't click fast enough!"),
};

// Where a label keeps its caption as the rules wrote it.
const char *const writtenProperty = "caption";

QString inPlayersLanguage(const QString &text)
{
    for (const char *words : rulesWords) {
        if (text == QLatin1String(words))
            return QCoreApplication::translate("GameControl", words);
    }
    return text;
}

} // namespace

QtToolkit::QtToolkit(const Controls &controls) : controls(controls) { }

std::string QtToolkit::caption(Label which) const
{
    // A caption the window set itself reads as it shows.
    const QLabel *source = label(which);
    const QVariant written = source->property(writtenProperty);
    return (written.isValid() ? written.toString() : source->text()).toStdString();
}

void QtToolkit::setCaption(Label which, const std::string &text)
{
    QLabel *target = label(which);
    const QString caption = QString::fromStdString(text);
    const bool shownBefore = !target->text().trimmed().isEmpty();
    target->setProperty(writtenProperty, caption);
    target->setText(inPlayersLanguage(caption));
    const bool shown = !caption.trimmed().isEmpty();
    if (which != Label::lblStatus || shown == shownBefore)
        return;
    if (!shown) {
        target->setAccessibleDescription(QString());
        return;
    }
    // A message appears where there was none: a screen reader says it at
    // once, with the score, before whatever takes the focus next.
    const QString score = controls.time->text();
    //: What a screen reader says after the message at the end of a game; %1 is the score.
    Accessibility::announce(target, score.isEmpty() ? QString() : tr("Score: %1.").arg(score));
}

void QtToolkit::setEnabled(Button which, bool enabled)
{
    button(which)->setEnabled(enabled);
}

void QtToolkit::setTimerOn(Timer, bool on)
{
    // start() on a running QTimer restarts it, which would delay the next tick.
    if (!on)
        controls.Timer1->stop();
    else if (!controls.Timer1->isActive())
        controls.Timer1->start();
}

void QtToolkit::processPendingEvents()
{
    QCoreApplication::processEvents();
}

void QtToolkit::endProgram()
{
    // quit() would only stop the event loops; the waits further out would go on.
    std::_Exit(EXIT_SUCCESS);
}

QLabel *QtToolkit::label(Label which) const
{
    switch (which) {
    case Label::Label1:
        return controls.Label1;
    case Label::time:
        return controls.time;
    case Label::lblStatus:
        return controls.lblStatus;
    }
    return nullptr;
}

QPushButton *QtToolkit::button(Button which) const
{
    switch (which) {
    case Button::cmdGo:
        return controls.cmdGo;
    case Button::cmdClear:
        return controls.cmdClear;
    case Button::cmdExit:
        return controls.cmdExit;
    }
    return nullptr;
}
