// The baseline for the start-up time: a bare Qt program with a window of the
// same widgets as the game's, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Bare");
    window.setFont(QFont("Liberation Sans", 8));
    window.setFixedSize(322, 213);
    QLabel score("Score:", &window);
    score.setGeometry(40, 8, 33, 17);
    QLabel time(&window);
    time.setGeometry(80, 8, 57, 17);
    QLabel status(" ", &window);
    status.setGeometry(120, 88, 81, 33);
    QPushButton go("Go", &window);
    go.setGeometry(16, 152, 81, 33);
    QPushButton clear("Clear Score", &window);
    clear.setGeometry(120, 152, 81, 33);
    QPushButton exit("Exit", &window);
    exit.setGeometry(224, 152, 81, 33);
    QTimer timer;
    timer.setInterval(100);
    window.show();
    return app.exec();
}
