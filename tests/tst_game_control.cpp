// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The click on "Go" against the fake toolkit, where every pass is counted.
#include "fake_toolkit.h"
#include "game_control.h"

#include <QTest>

using Button = Toolkit::Button;

namespace {

constexpr char over[] = "lblStatus \"You didn't click fast enough!\"";

QStringList takeLog(FakeToolkit &toolkit)
{
    QStringList lines;
    for (const auto &line : toolkit.takeLog())
        lines << QString::fromStdString(line);
    return lines;
}

// What the end of one wait writes, at the given pass count.
QStringList waitEnds(long long pass)
{
    const QString at = QStringLiteral("@%1 ").arg(pass);
    return { at + over, at + "Timer1 off", at + "cmdGo disabled" };
}

} // namespace

class TestGameControl : public QObject
{
    Q_OBJECT

private slots:
    void oneClickWaitsOutItsPassesThenEndsTheGame();
    void clicksDuringAWaitNest_data();
    void clicksDuringAWaitNest();
    void atTheLimitAClickStartsNoWait();
};

void TestGameControl::oneClickWaitsOutItsPassesThenEndsTheGame()
{
    FakeToolkit toolkit;
    GameControl game(toolkit);
    toolkit.onClick(Button::cmdGo, [&game] { game.cmdGo_Click(); });

    bool runningInLastPass = false;
    toolkit.runInPass(99999, [&] {
        runningInLastPass =
                toolkit.isTimerOn() && toolkit.caption(Toolkit::Label::lblStatus) == " ";
    });
    toolkit.click(Button::cmdGo);

    QVERIFY(runningInLastPass);
    QCOMPARE(toolkit.passes(), 99999);
    QCOMPARE(takeLog(toolkit), QStringList{ "@0 Timer1 on" } + waitEnds(99999));
    QCOMPARE(toolkit.caption(Toolkit::Label::lblStatus), "You didn't click fast enough!");
    QVERIFY(!toolkit.isTimerOn());
    QVERIFY(!toolkit.isEnabled(Button::cmdGo));

    // The game is over: "Go" takes no more clicks.
    toolkit.click(Button::cmdGo);
    QCOMPARE(toolkit.passes(), 99999);
}

void TestGameControl::clicksDuringAWaitNest_data()
{
    // Each further click comes in the given pass of the wait innermost at that moment.
    QTest::addColumn<QList<int>>("clickPasses");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("second click in pass 500") << QList<int>{ 500 }
                                              << QStringList{ "@0 Timer1 on", "@500 Timer1 on" }
                    + waitEnds(500 + 99999) // the second wait runs out first,
                    + waitEnds(500 + 99999 + 99999
                               - 500); // then the first makes its remaining passes

    QTest::newRow("second click in the last pass")
            << QList<int>{ 99999 }
            << QStringList{ "@0 Timer1 on", "@99999 Timer1 on" } + waitEnds(2 * 99999LL)
                    + waitEnds(2 * 99999LL);

    QTest::newRow("third click nested in the second")
            << QList<int>{ 500, 10 }
            << QStringList{ "@0 Timer1 on", "@500 Timer1 on", "@510 Timer1 on" }
                    + waitEnds(510 + 99999) + waitEnds(510 + 99999 + 99999 - 10)
                    + waitEnds(3 * 99999LL);
}

void TestGameControl::clicksDuringAWaitNest()
{
    QFETCH(QList<int>, clickPasses);
    QFETCH(QStringList, log);

    FakeToolkit toolkit;
    GameControl game(toolkit);
    toolkit.onClick(Button::cmdGo, [&game] { game.cmdGo_Click(); });
    for (int pass : clickPasses)
        toolkit.clickInPass(pass, Button::cmdGo);
    toolkit.click(Button::cmdGo);

    QVERIFY(toolkit.scriptDone());
    QCOMPARE(takeLog(toolkit), log);
    QCOMPARE(toolkit.passes(), (clickPasses.size() + 1) * 99999LL);
    QCOMPARE(toolkit.waitDepth(), 0);
}

void TestGameControl::atTheLimitAClickStartsNoWait()
{
    FakeToolkit toolkit;
    GameControl game(toolkit, 2);
    toolkit.onClick(Button::cmdGo, [&game] { game.cmdGo_Click(); });

    int depthAtLimit = 0;
    toolkit.clickInPass(1, Button::cmdGo); // the second wait: the limit
    toolkit.clickInPass(5, Button::cmdGo); // starts nothing
    toolkit.runInPass(6, [&] { depthAtLimit = toolkit.waitDepth(); });
    // Once the innermost wait has run out there is room again, as soon as
    // "Go" is enabled: a new game nests inside the first wait.
    toolkit.runInPass(
            10, [&] { toolkit.setEnabled(Button::cmdGo, true); }, 1);
    toolkit.clickInPass(20, Button::cmdGo, 1);
    toolkit.click(Button::cmdGo);

    QVERIFY(toolkit.scriptDone());
    QCOMPARE(depthAtLimit, 2);
    const long long secondEnds = 1 + 99999;
    const long long thirdStarts = secondEnds + 20 - 1;
    const QStringList log = QStringList{ "@0 Timer1 on", "@1 Timer1 on" } + waitEnds(secondEnds)
            + QStringList{ QStringLiteral("@%1 cmdGo enabled").arg(secondEnds + 10 - 1),
                           QStringLiteral("@%1 Timer1 on").arg(thirdStarts) }
            + waitEnds(thirdStarts + 99999) + waitEnds(3 * 99999LL);
    QCOMPARE(takeLog(toolkit), log);
}

QTEST_APPLESS_MAIN(TestGameControl)
#include "tst_game_control.moc"
