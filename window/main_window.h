#ifndef MAIN_WINDOW_H
#define MAIN_WINDOW_H

#include "game_control.h"
#include "qt_toolkit.h"
#include "score_keeping.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// frmMain: the game's one window.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void cmdExit_Click();

private:
    QLabel *Label1;
    QLabel *time;
    QLabel *lblStatus;
    QPushButton *cmdGo;
    QPushButton *cmdClear;
    QPushButton *cmdExit;
    QTimer *Timer1;

    QtToolkit toolkit;
    GameControl gameControl;
    ScoreKeeping scoreKeeping;
};

#endif
