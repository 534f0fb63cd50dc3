// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef QT_TOOLKIT_H
#define QT_TOOLKIT_H

#include "toolkit.h"

#include <QCoreApplication>

class QLabel;
class QPushButton;
class QTimer;

// The toolkit services on top of Qt Widgets. The rules write in English, the
// game's own language; their words are shown in the player's language, while
// a caption reads back exactly as the rules wrote it.
class QtToolkit : public Toolkit
{
    Q_DECLARE_TR_FUNCTIONS(QtToolkit)

public:
    struct Controls
    {
        QLabel *Label1;
        QLabel *time;
        QLabel *lblStatus;
        QPushButton *cmdGo;
        QPushButton *cmdClear;
        QPushButton *cmdExit;
        QTimer *Timer1;
    };

    explicit QtToolkit(const Controls &controls);

    std::string caption(Label label) const override;
    void setCaption(Label label, const std::string &text) override;
    void setEnabled(Button button, bool enabled) override;
    void setTimerOn(Timer timer, bool on) override;
    void processPendingEvents() override;
    [[noreturn]] void endProgram() override;

private:
    QLabel *label(Label label) const;
    QPushButton *button(Button button) const;

    Controls controls;
};

#endif
