#include "window_figures.h"

#include "game_stack.h"
#include "main_window.h"
#include "posted_click.h"
#include "qt_toolkit.h"
#include "readings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const QString tooSlowMessage = QStringLiteral("You didn't click fast enough!");

void showAndSettle(QWidget &window)
{
    window.show();
    QElapsedTimer shown;
    shown.start();
    while (!window.windowHandle()->isExposed() || shown.elapsed() < 300)
        QCoreApplication::processEvents();
}

template <typename Control>
Control *control(QWidget &window, const char *name)
{
    return window.findChild<Control *>(name);
}

// Clicks that come as close to a player's as each platform lets them: on
// X11 through the X server, by XTest; on Wayland, where no client may make
// input for another, into Qt's queue of window system events, where its
// Wayland plugin puts the compositor's pointer events.
class Clicker
{
public:
    explicit Clicker(QWidget *target)
        : target(target)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        connection = xcb_connect(nullptr, nullptr);
        const QPoint at = target->mapToGlobal(target->rect().center());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at.x(),
                            at.y(), 0);
        xcb_flush(connection);
    }
    ~Clicker()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    void click()
    {
        if (connection) {
            for (const uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
                xcb_test_fake_input(connection, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(connection);
            return;
        }
        QWidget *window = target->window();
        const QPointF at = target->mapTo(window, QRectF(target->rect()).center());
        const QPointF global = window->mapToGlobal(at);
        using Queue = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleMouseEvent<Queue>(window->windowHandle(), at, global,
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Queue>(window->windowHandle(), at, global,
                                                        Qt::NoButton, Qt::LeftButton,
                                                        QEvent::MouseButtonRelease);
    }

private:
    QWidget *target;
    xcb_connection_t *connection = nullptr;
};

// The game's window on the game's own stack, as the program runs it; `play`
// sets up the clicks before the event loop takes over.
int runGame(int argc, char *argv[], const std::function<void(MainWindow &)> &play)
{
    return GameStack::run([&] {
        QApplication app(argc, argv);
        MainWindow window;
        showAndSettle(window);
        play(window);
        return app.exec();
    });
}

void report(const char *name, double value, int decimals = 0)
{
    std::printf("%s: %.*f\n", name, decimals, value);
    std::fflush(stdout);
}

} // namespace

int WindowFigures::passes(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    showAndSettle(window);
    QtToolkit adapter({control<QLabel>(window, "Label1"), control<QLabel>(window, "time"),
                       control<QLabel>(window, "lblStatus"), control<QPushButton>(window, "cmdGo"),
                       control<QPushButton>(window, "cmdClear"),
                       control<QPushButton>(window, "cmdExit"), control<QTimer>(window, "Timer1")});
    Toolkit &toolkit = adapter;

    const int passesPerWait = 99999;
    std::vector<double> throughAdapter;
    std::vector<double> bare;
    QElapsedTimer clock;
    for (int round = 0; round < 21; ++round) {
        clock.start();
        for (int pass = 0; pass < passesPerWait; ++pass)
            toolkit.processPendingEvents();
        throughAdapter.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        for (int pass = 0; pass < passesPerWait; ++pass)
            QCoreApplication::processEvents();
        bare.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("wait_ms", Readings::median(throughAdapter), 1);
    report("bare_wait_ms", Readings::median(bare), 1);
    return 0;
}

int WindowFigures::depth(int argc, char *argv[])
{
    // Each click on "Go" sends the next one just before the game handles it.
    // A click that starts a wait has the next one come one level deeper on
    // the stack; once a click starts none, the next one comes at the same depth.
    std::optional<Clicker> clicker;
    const char *first = nullptr;
    const char *deepest = nullptr;
    int deeperClicks = 0;
    int flatClicks = 0;
    return runGame(argc, argv, [&](MainWindow &window) {
        auto *cmdGo = control<QPushButton>(window, "cmdGo");
        clicker.emplace(cmdGo);
        QObject::connect(cmdGo, &QPushButton::released, &window, [&] {
            const auto *here = static_cast<const char *>(__builtin_frame_address(0));
            if (!deepest || here < deepest) {
                deepest = here;
                first = first ? first : here;
                const int pending = deeperClicks++;
                if (pending == 1000 || pending == 10000 || pending == 100000)
                    std::printf("rss_mib_at_%d: %.1f\n", pending, Readings::residentMiB());
                if (pending % 10000 == 0)
                    report("reached", pending);
                clicker->click();
                return;
            }
            if (++flatClicks < 3) {
                clicker->click();
                return;
            }
            const int levels = deeperClicks - 1;
            report("max_depth", levels);
            report("stack_per_level_bytes", double(first - deepest) / levels);
            // Exit must still work down there.
            postClick(control<QPushButton>(window, "cmdExit"));
        });
        clicker->click();
    });
}

int WindowFigures::ticks(int argc, char *argv[])
{
    // Clicks at uneven gaps, all shorter than the timer's 100 ms.
    const int gaps[] = {30, 45, 60, 20, 70};
    int clicks = 0;
    return runGame(argc, argv, [&](MainWindow &window) {
        auto *cmdGo = control<QPushButton>(window, "cmdGo");
        auto *clicking = new QTimer(&window);
        clicking->setTimerType(Qt::PreciseTimer);
        clicking->setSingleShot(true);
        QObject::connect(clicking, &QTimer::timeout, &window, [&, cmdGo, clicking] {
            postClick(cmdGo);
            clicking->start(gaps[++clicks % std::size(gaps)]);
        });

        // The game's timer starts on the first click; read the score just after its 600th tick.
        auto *minute = new QTimer(&window);
        minute->setTimerType(Qt::PreciseTimer);
        minute->setSingleShot(true);
        minute->setInterval(60000 + 50);
        QObject::connect(minute, &QTimer::timeout, &window, [&] {
            report("ticks_60s", control<QLabel>(window, "time")->text().toDouble());
            report("clicks_60s", clicks);
            report("game_ended_early",
                   control<QLabel>(window, "lblStatus")->text() == tooSlowMessage);
            std::_Exit(0);
        });
        QObject::connect(cmdGo, &QPushButton::pressed, &window, [minute] {
            if (!minute->isActive())
                minute->start();
        });

        postClick(cmdGo);
        clicking->start(gaps[0]);
    });
}
