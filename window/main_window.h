#ifndef MAIN_WINDOW_H
#define MAIN_WINDOW_H

#include "game_control.h"
#include "qt_toolkit.h"
#include "score_keeping.h"

#include <QWidget>

// frmMain: the game's one window.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow();

signals:
    // The window has drawn a frame, its first among them.
    void painted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void cmdExit_Click();

private:
    const QtToolkit::Controls controls;
    QtToolkit toolkit;
    GameControl gameControl;
    ScoreKeeping scoreKeeping;
};

#endif
