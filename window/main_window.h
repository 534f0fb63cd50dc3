// SPDX-FileCopyrightText: 2026 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MAIN_WINDOW_H
#define MAIN_WINDOW_H

#include "game_control.h"
#include "look.h"
#include "qt_toolkit.h"
#include "score_keeping.h"

#include <QWidget>

class QStyle;

// frmMain: the game's one window.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow();

    // Colours, style and size as the desktop asks.
    void setLook(const Look &look);

signals:
    // The window has drawn a frame, its first among them.
    void painted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void cmdExit_Click();

private:
    void placeControls(double scale);

    const QtToolkit::Controls controls;
    QtToolkit toolkit;
    GameControl gameControl;
    ScoreKeeping scoreKeeping;
    // Made once the desktop first asks for high contrast, a child of the
    // window made after the buttons, and so deleted after them.
    QStyle *contrastStyle = nullptr;
    // The font's size at the desktop's usual text size, in this language.
    double textPoints = 0;
};

#endif
