// The bare Qt program: the baseline window, shown, and Qt's event loop.
#include "bare_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.show();
    return app.exec();
}
