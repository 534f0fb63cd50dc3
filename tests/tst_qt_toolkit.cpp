// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The toolkit services on top of Qt, run on the offscreen platform.
#include "accessibility.h"
#include "main_window.h"
#include "posted_click.h"
#include "qm_translation.h"
#include "qt_toolkit.h"
#include "translation.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Bare widgets with a toolkit over them and no game handlers connected, so a test sees the
// toolkit's own effects. The window comes first because members are destroyed in reverse order:
// each child is gone, and has left its parent, before the window would delete its children.
struct Controls
{
    QWidget window;
    QLabel Label1{ &window };
    QLabel time{ &window };
    QLabel lblStatus{ &window };
    QPushButton cmdGo{ &window };
    QPushButton cmdClear{ &window };
    QPushButton cmdExit{ &window };
    QTimer Timer1;
    // Declared last, since it is given pointers to the members above: they exist before it is made
    // and outlast it.
    QtToolkit toolkit{ { &Label1, &time, &lblStatus, &cmdGo, &cmdClear, &cmdExit, &Timer1 } };

    Controls()
    {
        Label1.setText("Score:");
        // Short enough for several ticks to fall due within the timer test's waits of 20 times 30
        // ms and of 300 ms.
        Timer1.setInterval(100);
    }
};

} // namespace

// Qt Test runs these slots in the order declared; one ending in _data is not a test itself but
// supplies the rows for the slot it is named after.
class TestQtToolkit : public QObject
{
    Q_OBJECT

private slots:
    void captionsComeBackExactly_data();
    void captionsComeBackExactly();
    void theMessageIsDescribedByTheScore_data();
    void theMessageIsDescribedByTheScore();
    void theRulesWordsShowInThePlayersLanguageAndReadBackAsWritten();
    void theWindowReadsAsAFrameAndTheMessageAsANotification();
    void aDisabledButtonDeliversNoClick();
    void turningOnARunningTimerKeepsItsSchedule();
    void aClickDuringAWaitRunsNestedInsideIt();
};

void TestQtToolkit::captionsComeBackExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // Kept apart from the empty row: a caption trimmed on the way in or out would pass that one
    // and fail here.
    QTest::newRow("one blank") << " ";
    QTest::newRow("message") << "You didn't click fast enough!";
    QTest::newRow("score") << "16777216";
    // The ü is one character in the label but two bytes in the UTF-8 std::string, so both
    // conversions have to agree on the encoding.
    QTest::newRow("beyond ASCII") << "Spielstand: fünf";
}

void TestQtToolkit::captionsComeBackExactly()
{
    QFETCH(QString, text);
    Controls controls;
    controls.toolkit.setCaption(Toolkit::Label::lblStatus, text.toStdString());
    QCOMPARE(controls.lblStatus.text(), text);
    QCOMPARE(QString::fromStdString(controls.toolkit.caption(Toolkit::Label::lblStatus)), text);
}

void TestQtToolkit::theMessageIsDescribedByTheScore_data()
{
    // The score as it shows when the message appears, and nothing once it has gone.
    const QString message = "You didn't click fast enough!";
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("description");
    QTest::newRow("where the blank was") << " " << message << "3"
                                         << "Score: 3.";
    QTest::newRow("after Clear Score") << "" << message << "12"
                                       << "Score: 12.";
    // Without a score the description is empty, not a sentence with a gap where the number
    // belongs.
    QTest::newRow("with no score shown") << "" << message << ""
                                         << "";
    // The message first appears while the score is 3. Setting the same text again at score 12
    // counts as no new appearance, so the description stays at 3.
    QTest::newRow("again, as it was") << message << message << "12"
                                      << "Score: 3.";
    QTest::newRow("Clear Score") << message << ""
                                 << ""
                                 << "";
}

void TestQtToolkit::theMessageIsDescribedByTheScore()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, score);
    QFETCH(QString, description);
    Controls controls;
    controls.time.setText("3");
    controls.toolkit.setCaption(Toolkit::Label::lblStatus, before.toStdString());
    // Changed between the two captions, and on the label itself, so the description can show the
    // new score only if the second setCaption reads it from there.
    controls.time.setText(score);
    controls.toolkit.setCaption(Toolkit::Label::lblStatus, after.toStdString());
    QCOMPARE(controls.lblStatus.accessibleDescription(), description);
}

void TestQtToolkit::theRulesWordsShowInThePlayersLanguageAndReadBackAsWritten()
{
    // Declared before the controls so that it outlives them. Its destruction at the end of the
    // test also takes it out of the application, which leaves the later tests untranslated.
    QmTranslation german;
    QVERIFY(loadTranslation(german, QLocale("de_DE")));
    QApplication::installTranslator(&german);
    Controls controls;
    controls.toolkit.setCaption(Toolkit::Label::time, "12");
    controls.toolkit.setCaption(Toolkit::Label::lblStatus, "You didn't click fast enough!");
    QCOMPARE(controls.lblStatus.text(), "Nicht schnell genug geklickt!");
    QCOMPARE(controls.lblStatus.accessibleDescription(), "Punktestand: 12.");
    QCOMPARE(controls.toolkit.caption(Toolkit::Label::lblStatus), "You didn't click fast enough!");
    // The score's digits are the rules' own, read back by them.
    QCOMPARE(controls.time.text(), "12");
    QCOMPARE(controls.toolkit.caption(Toolkit::Label::time), "12");
}

void TestQtToolkit::theWindowReadsAsAFrameAndTheMessageAsANotification()
{
    // Has to come before the first query: Qt keeps the accessible interface it has made for an
    // object and would go on returning it.
    Accessibility::install();
    MainWindow window;
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(&window);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), "Tavrenel");
    auto *lblStatus = window.findChild<QLabel *>("lblStatus");
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(lblStatus);
    QCOMPARE(status->role(), QAccessible::Notification);
    // The one interface is asked again after each change, so its name must follow the label's text
    // as it stands, a lone blank and an empty text included.
    for (const char *text : { " ", "", "You didn't click fast enough!" }) {
        lblStatus->setText(text);
        QCOMPARE(status->text(QAccessible::Name), text);
    }
}

void TestQtToolkit::aDisabledButtonDeliversNoClick()
{
    Controls controls;
    controls.window.show();
    QSignalSpy clicks(&controls.cmdGo, &QPushButton::clicked);

    controls.toolkit.setEnabled(Toolkit::Button::cmdGo, false);
    // Disabling twice must not add up: the single enabling below has to be enough to bring the
    // button back.
    controls.toolkit.setEnabled(Toolkit::Button::cmdGo, false);
    QTest::mouseClick(&controls.cmdGo, Qt::LeftButton);
    QTest::keyClick(&controls.cmdGo, Qt::Key_Space);
    QCOMPARE(clicks.count(), 0);

    // The same mouse click now counts, which shows that the zero above came from the disabling and
    // not from input that never reached the button.
    controls.toolkit.setEnabled(Toolkit::Button::cmdGo, true);
    QTest::mouseClick(&controls.cmdGo, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
}

void TestQtToolkit::turningOnARunningTimerKeepsItsSchedule()
{
    // A player clicking "Go" faster than the interval turns the timer on again
    // and again; the next tick must not move. Its time is read on either side
    // of a turning on, with no event processed between: however slow the
    // machine, it can only have come nearer.
    Controls controls;
    QSignalSpy ticks(&controls.Timer1, &QTimer::timeout);
    controls.toolkit.setTimerOn(Toolkit::Timer::Timer1, true);
    for (int click = 0; click < 20; ++click) {
        QTest::qWait(30);
        // With 70 ms left, say, a restarted timer would jump back to about 100 ms and fail the
        // check below.
        const int due = controls.Timer1.remainingTime();
        controls.toolkit.setTimerOn(Toolkit::Timer::Timer1, true);
        QVERIFY2(controls.Timer1.remainingTime() <= due,
                 qPrintable(QString("the next tick moved from %1 ms to %2 ms away")
                                    .arg(due)
                                    .arg(controls.Timer1.remainingTime())));
    }
    // Turned on again about every 30 ms, a timer that restarted each time would hardly ever reach
    // its 100 ms.
    QVERIFY(ticks.count() > 0);

    controls.toolkit.setTimerOn(Toolkit::Timer::Timer1, false);
    // Counted after the turning off, so ticks from before it do not matter; the wait that follows
    // spans three intervals.
    const auto ticksWhenOff = ticks.count();
    QTest::qWait(300);
    QCOMPARE(ticks.count(), ticksWhenOff);
}

void TestQtToolkit::aClickDuringAWaitRunsNestedInsideIt()
{
    // Made before the window, it outlives the connections below, which end
    // with the window (clazy 1.11 does not look at their context).
    QStringList steps;
    MainWindow window;
    window.show();
    auto *cmdGo = window.findChild<QPushButton *>("cmdGo");
    auto *lblStatus = window.findChild<QLabel *>("lblStatus");

    // Pressing the button the first time queues a second click; connected after
    // the window's own handler, "done" is noted when a game handler has returned.
    connect(cmdGo, &QPushButton::pressed, &window,
            [&steps, cmdGo] { // clazy:exclude=lambda-in-connect
                steps << "pressed";
                // Without this condition the second press would queue a third click, and the
                // nesting would go deeper than the two levels expected below.
                if (steps.count() == 1)
                    postClick(cmdGo);
            });
    connect(cmdGo, &QPushButton::clicked, &window,
            [&steps] { steps << "done"; }); // clazy:exclude=lambda-in-connect

    postClick(cmdGo);
    // Runs the event loop until both handlers have returned; each click adds two steps, which
    // makes four.
    QVERIFY(QTest::qWaitFor([&] { return steps.count() == 4; }));
    // The second press comes before the first "done", so that click ran inside the first one's
    // wait. Clicks handled one after the other would give pressed, done, pressed, done.
    QCOMPARE(steps, QStringList({ "pressed", "pressed", "done", "done" }));
    QCOMPARE(lblStatus->text(), "You didn't click fast enough!");
    QVERIFY(!cmdGo->isEnabled());
}

// Creates the QApplication before any test runs, which the widgets and the installed translator
// need.
QTEST_MAIN(TestQtToolkit)
#include "tst_qt_toolkit.moc"
