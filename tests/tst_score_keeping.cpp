// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tick of Timer1 and the click on "Clear Score", on their own and in the
// middle of nested games, against the fake toolkit.
#include "fake_toolkit.h"
#include "game_control.h"
#include "score_keeping.h"

#include <QTest>

using Button = Toolkit::Button;

namespace {

constexpr char message[] = "You didn't click fast enough!";

QString shown(const QString &time, const QString &status, bool goEnabled, bool timerOn)
{
    return QStringLiteral("time \"%1\" | lblStatus \"%2\" | cmdGo %3 | Timer1 %4")
            .arg(time, status, goEnabled ? "enabled" : "disabled", timerOn ? "on" : "off");
}

// What the window shows with no game.
QString ready()
{
    return shown("", "", true, false);
}

// The window's handlers on the fake, with a tick every 1000 passes.
struct Window
{
    FakeToolkit toolkit;
    GameControl gameControl{ toolkit };
    ScoreKeeping scoreKeeping{ toolkit };
    QStringList seen;

    Window()
    {
        toolkit.onClick(Button::cmdGo, [this] { gameControl.cmdGo_Click(); });
        toolkit.onClick(Button::cmdClear, [this] { scoreKeeping.cmdClear_Click(); });
        toolkit.onTick([this] { scoreKeeping.Timer1_Tick(); });
        toolkit.tickEvery(1000);
    }

    void look() { seen << QString::fromStdString(toolkit.shown()); }
    void lookInPass(int pass, int wait = FakeToolkit::innermost)
    {
        toolkit.runInPass(
                pass, [this] { look(); }, wait);
    }
};

} // namespace

class TestScoreKeeping : public QObject
{
    Q_OBJECT

private slots:
    void aTickAddsOne_data();
    void aTickAddsOne();
    void clearWithNoGameRunningMakesReady_data();
    void clearWithNoGameRunningMakesReady();
    void clearDuringAGameRestartsTheCount();
    void clearWhileEnclosingWaitsFinish();
    void goWhileEnclosingWaitsFinishStartsANestedGame();
};

void TestScoreKeeping::aTickAddsOne_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty") << ""
                           << "1";
    QTest::newRow("not a number") << "abc"
                                  << "1";
    QTest::newRow("one") << "1"
                         << "2";
    QTest::newRow("a new digit") << "9"
                                 << "10";
    QTest::newRow("ten million") << "9999999"
                                 << "10000000";
    QTest::newRow("past ten million") << "10000000"
                                      << "10000001";
    QTest::newRow("two to the 24th") << "16777215"
                                     << "16777216";
    QTest::newRow("where a float stops counting") << "16777216"
                                                  << "16777216";
}

void TestScoreKeeping::aTickAddsOne()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    FakeToolkit toolkit;
    ScoreKeeping scoreKeeping(toolkit);
    toolkit.setCaption(Toolkit::Label::time, before.toStdString());
    scoreKeeping.Timer1_Tick();
    QCOMPARE(QString::fromStdString(toolkit.caption(Toolkit::Label::time)), after);
}

void TestScoreKeeping::clearWithNoGameRunningMakesReady_data()
{
    QTest::addColumn<bool>("afterAGame");
    QTest::newRow("before any game") << false;
    QTest::newRow("after a game") << true;
}

void TestScoreKeeping::clearWithNoGameRunningMakesReady()
{
    QFETCH(bool, afterAGame);
    Window window;
    if (afterAGame) {
        window.toolkit.click(Button::cmdGo);
        window.look();
    }
    window.toolkit.click(Button::cmdClear);
    window.look();

    // 99 ticks fit into one wait of 99,999 passes.
    const QStringList expected = afterAGame
            ? QStringList{ shown("99", message, false, false), ready() }
            : QStringList{ ready() };
    QCOMPARE(window.seen, expected);
}

void TestScoreKeeping::clearDuringAGameRestartsTheCount()
{
    Window window;
    window.lookInPass(5500);
    window.toolkit.clickInPass(5600, Button::cmdClear);
    window.lookInPass(5700);
    window.lookInPass(6000);
    window.toolkit.click(Button::cmdGo);
    window.look();

    QVERIFY(window.toolkit.scriptDone());
    QCOMPARE(window.seen,
             QStringList({
                     shown("5", " ", true, true),
                     shown("", "", true, true),
                     shown("1", "", true, true),
                     // The ticks at passes 6000 to 99000.
                     shown("94", message, false, false),
             }));
}

void TestScoreKeeping::clearWhileEnclosingWaitsFinish()
{
    Window window;
    // The second click's wait runs out at pass 100499, ending the game; the
    // first wait then makes its remaining passes from its pass 501 on.
    window.toolkit.clickInPass(500, Button::cmdGo);
    window.lookInPass(600, 1);
    window.toolkit.clickInPass(700, Button::cmdClear, 1);
    window.lookInPass(800, 1);
    window.toolkit.click(Button::cmdGo);
    window.look();
    window.toolkit.click(Button::cmdClear);
    window.look();

    QVERIFY(window.toolkit.scriptDone());
    QCOMPARE(window.seen,
             QStringList({
                     shown("100", message, false, false),
                     ready(),
                     // The first wait runs out: the message is back and "Go" disabled.
                     shown("", message, false, false),
                     // No wait is pending any more: ready for good.
                     ready(),
             }));
}

void TestScoreKeeping::goWhileEnclosingWaitsFinishStartsANestedGame()
{
    Window window;
    window.toolkit.clickInPass(500, Button::cmdGo);
    window.toolkit.clickInPass(700, Button::cmdClear, 1);
    window.toolkit.clickInPass(800, Button::cmdGo, 1);
    window.lookInPass(900, 1);
    window.toolkit.click(Button::cmdGo);
    window.look();

    QVERIFY(window.toolkit.scriptDone());
    // The new game lasts one full wait, 99 ticks, nested in the first wait,
    // which afterwards ends once more without touching the score.
    QCOMPARE(window.seen,
             QStringList({
                     shown("99", message, false, false),
                     shown("99", message, false, false),
             }));
    QCOMPARE(window.toolkit.passes(), 3 * 99999);
}

QTEST_APPLESS_MAIN(TestScoreKeeping)
#include "tst_score_keeping.moc"
