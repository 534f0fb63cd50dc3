// The window's texts in the window's own font, on the offscreen platform.
#include "main_window.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void everyTextFitsItsBox_data();
    void everyTextFitsItsBox();
};

void TestMainWindow::everyTextFitsItsBox_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("Label1") << "Label1" << "Score:" << 1;
    QTest::newRow("the widest score") << "time" << "16777216" << 1;
    QTest::newRow("the message") << "lblStatus" << "You didn't click fast enough!" << 2;
    QTest::newRow("cmdGo") << "cmdGo" << "Go" << 1;
    QTest::newRow("cmdClear") << "cmdClear" << "Clear Score" << 1;
    QTest::newRow("cmdExit") << "cmdExit" << "Exit" << 1;
}

void TestMainWindow::everyTextFitsItsBox()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(int, lines);
    MainWindow window;
    QCOMPARE(QFontInfo(window.font()).family(), "Liberation Sans");

    QRect box;
    QRect needed;
    if (auto *label = window.findChild<QLabel *>(control)) {
        box = label->contentsRect();
        needed = label->fontMetrics().boundingRect(box, int(label->alignment()) | Qt::TextWordWrap,
                                                   text);
    } else {
        auto *button = window.findChild<QPushButton *>(control);
        QVERIFY(button);
        // Room for the frame and the focus rectangle around the caption.
        box = button->rect().adjusted(6, 6, -6, -6);
        needed = button->fontMetrics().boundingRect(text);
        needed.moveCenter(box.center());
    }
    QVERIFY2(box.contains(needed), qPrintable(QString("needs %1x%2 in %3x%4")
        .arg(needed.width()).arg(needed.height()).arg(box.width()).arg(box.height())));
    QCOMPARE(needed.height() / QFontMetrics(window.font()).lineSpacing(), lines);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
