/*
 * Lays out a fixed-size window of labels, buttons and a timer, none connected to anything.
 */
#include "bare_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

BareWindow::BareWindow()
{
    setWindowTitle("Bare");
    setFont(QFont("Liberation Sans", 8));
    // The window is parent to every child made below and deletes them, so no pointers are kept.
    setFixedSize(322, 213);
    (new QLabel("Score:", this))->setGeometry(40, 8, 33, 17);
    (new QLabel(this))->setGeometry(80, 8, 57, 17);
    (new QLabel(" ", this))->setGeometry(120, 88, 81, 33);
    (new QPushButton("Go", this))->setGeometry(16, 152, 81, 33);
    (new QPushButton("Clear Score", this))->setGeometry(120, 152, 81, 33);
    (new QPushButton("Exit", this))->setGeometry(224, 152, 81, 33);
    (new QTimer(this))->setInterval(100);
}
