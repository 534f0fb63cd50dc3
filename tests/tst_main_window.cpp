// The window's texts in the window's own font, in English and in every
// translation, at the desktop's usual text size and larger, and its places
// in either direction, on the offscreen platform. Run at scale 1 and at
// scale 2 (QT_SCALE_FACTOR).
#include "main_window.h"
#include "translation.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRawFont>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QTranslator>

#include <cmath>

namespace {

// The desktop's text sizes against its usual one: GNOME's Large Text is 1.25.
const double textScales[] = {1.0, 1.25, 1.5};
const char *const message = "You didn't click fast enough!";
const char *const controlNames[] = {"Label1", "time", "lblStatus", "cmdGo", "cmdClear", "cmdExit"};

// The languages the game has a translation for, by the names of their files.
QStringList translatedLanguages()
{
    const QDir folder(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                             "tavrenel/translations",
                                             QStandardPaths::LocateDirectory));
    QStringList languages;
    for (const QString &file : folder.entryList({"tavrenel_*.qm"})) {
        const QString language = file.mid(9).chopped(3);
        if (language != "en")
            languages << language;
    }
    return languages;
}

// What keeps `text` from showing whole in `control`, in as many lines as
// its box holds; empty where it fits.
QString misfit(const QWidget *control, const QString &text, int *lines = nullptr)
{
    QRect box;
    QRect needed;
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        box = label->contentsRect();
        needed = label->fontMetrics().boundingRect(
            box, int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
                     | Qt::TextWordWrap, text);
    } else {
        // Room for the frame and the focus rectangle around the caption.
        box = control->rect().adjusted(6, 6, -6, -6);
        needed = control->fontMetrics().boundingRect(text);
        needed.moveCenter(box.center());
    }
    if (lines)
        *lines = needed.height() / control->fontMetrics().lineSpacing();
    if (box.contains(needed))
        return QString();
    return QString("\"%1\" needs %2x%3 in %4x%5").arg(text).arg(needed.width())
        .arg(needed.height()).arg(box.width()).arg(box.height());
}

// The characters of `text` that no font at hand can draw in `font`: they
// would show as empty boxes. Names the fonts that draw the rest.
QString missingGlyphs(const QFont &font, const QString &text, QStringList *families)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        *families << run.rawFont().familyName();
        missing += run.glyphIndexes().count(0);
    }
    return missing ? QString("%1 of \"%2\" drawn as empty boxes").arg(missing).arg(text)
                   : QString();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void everyTextFitsItsBox_data();
    void everyTextFitsItsBox();
    void everyTranslationFitsAndIsDrawn_data();
    void everyTranslationFitsAndIsDrawn();
    void englishWhereThereIsNoOtherLanguage_data();
    void englishWhereThereIsNoOtherLanguage();
    void rightToLeftMirrorsThePlacesNotTheFocusOrder();
};

void TestMainWindow::everyTextFitsItsBox_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("textScale");
    for (const double scale : textScales) {
        const QByteArray at = " at " + QByteArray::number(scale);
        QTest::newRow("Label1" + at) << "Label1" << "Score:" << 1 << scale;
        QTest::newRow("the widest score" + at) << "time" << "16777216" << 1 << scale;
        QTest::newRow("the message" + at) << "lblStatus" << message << 2 << scale;
        QTest::newRow("cmdGo" + at) << "cmdGo" << "Go" << 1 << scale;
        QTest::newRow("cmdClear" + at) << "cmdClear" << "Clear Score" << 1 << scale;
        QTest::newRow("cmdExit" + at) << "cmdExit" << "Exit" << 1 << scale;
    }
}

void TestMainWindow::everyTextFitsItsBox()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(double, textScale);
    MainWindow window;
    window.setLook({.textScale = textScale});
    // The whole window scales, its boxes with it.
    QCOMPARE(window.size(), QSize(std::lround(322 * textScale), std::lround(213 * textScale)));
    QCOMPARE(QFontInfo(window.font()).family(), "Liberation Sans");
    // English asks for no font that it does not draw with.
    QCOMPARE(window.font().families(), QStringList{"Liberation Sans"});
    int linesTaken = 0;
    const QString unfit = misfit(window.findChild<QWidget *>(control), text, &linesTaken);
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit));
    QCOMPARE(linesTaken, lines);
}

void TestMainWindow::everyTranslationFitsAndIsDrawn_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("textScale");
    const QStringList languages = translatedLanguages();
    // German, French, Spanish, Italian, both Portugueses, Dutch, Polish, Czech,
    // Swedish, Finnish, Danish, Norwegian Bokmål, Turkish, Russian, Ukrainian,
    // Greek, Japanese, Korean, both Chinese, Arabic, Hebrew and Catalan.
    QVERIFY2(languages.size() >= 24, qPrintable(languages.join(' ')));
    for (const QString &language : languages) {
        for (const double scale : textScales)
            QTest::addRow("%s at %g", qPrintable(language), scale) << language << scale;
    }
}

void TestMainWindow::everyTranslationFitsAndIsDrawn()
{
    QFETCH(QString, language);
    QFETCH(double, textScale);
    QTranslator translation;
    QVERIFY(loadTranslation(translation, QLocale(language)));
    QApplication::installTranslator(&translation);
    MainWindow window;
    window.setLook({.textScale = textScale});
    const bool rightToLeft = language == "ar" || language == "he";
    QCOMPARE(window.isRightToLeft(), rightToLeft);
    QCOMPARE(window.windowTitle(), "Tavrenel");

    QHash<QString, QString> texts;
    for (const char *name : controlNames)
        texts[name] = window.findChild<QWidget *>(name)->property("text").toString();
    texts["time"] = "16777216";
    texts["lblStatus"] = QCoreApplication::translate("GameControl", message);
    QVERIFY(texts["lblStatus"] != message);

    QStringList unfit;
    QStringList families;
    for (const char *name : controlNames) {
        const QWidget *control = window.findChild<QWidget *>(name);
        const QString text = texts[name];
        if (QString problem = misfit(control, text); !problem.isEmpty())
            unfit << QString("%1: %2").arg(name, problem);
        if (QString problem = missingGlyphs(control->font(), text, &families); !problem.isEmpty())
            unfit << QString("%1: %2").arg(name, problem);
    }
    families.removeDuplicates();
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join("; ") + "; drawn with " + families.join(", ")));
    if (textScale == 1.0)
        qInfo("%s drawn with %s", qPrintable(language), qPrintable(families.join(", ")));
}

void TestMainWindow::englishWhereThereIsNoOtherLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("POSIX") << "POSIX";
    QTest::newRow("English") << "en_US";
    QTest::newRow("British English") << "en_GB";
    QTest::newRow("Swahili, which the game lacks") << "sw_KE";
}

void TestMainWindow::englishWhereThereIsNoOtherLanguage()
{
    QFETCH(QString, locale);
    QTranslator translation;
    if (loadTranslation(translation, QLocale(locale)))
        QApplication::installTranslator(&translation);
    MainWindow window;
    QStringList texts{window.windowTitle()};
    for (const char *name : controlNames)
        texts << window.findChild<QWidget *>(name)->property("text").toString();
    texts << QCoreApplication::translate("GameControl", message);
    QCOMPARE(texts, QStringList({"Tavrenel", "Score:", "", " ", "Go", "Clear Score", "Exit",
                                 message}));
    QVERIFY(!window.isRightToLeft());
}

void TestMainWindow::rightToLeftMirrorsThePlacesNotTheFocusOrder()
{
    MainWindow leftToRight;
    QApplication::setLayoutDirection(Qt::RightToLeft);
    MainWindow rightToLeft;

    const int width = leftToRight.width();
    for (const char *name : controlNames) {
        const QRect place = leftToRight.findChild<QWidget *>(name)->geometry();
        const QRect mirrored = rightToLeft.findChild<QWidget *>(name)->geometry();
        QCOMPARE(mirrored, QRect(width - place.right() - 1, place.y(), place.width(),
                                 place.height()));
    }
    // "Go" on the right, "Exit" on the left; the labels read from the right.
    QVERIFY(rightToLeft.findChild<QWidget *>("cmdGo")->x()
            > rightToLeft.findChild<QWidget *>("cmdExit")->x());
    const auto *status = rightToLeft.findChild<QLabel *>("lblStatus");
    QVERIFY(QStyle::visualAlignment(status->layoutDirection(), status->alignment())
            & Qt::AlignRight);

    QStringList focusOrder;
    for (QWidget *control = rightToLeft.findChild<QWidget *>("cmdExit");
         focusOrder.size() < 3; control = control->nextInFocusChain()) {
        if (control->focusPolicy() & Qt::TabFocus)
            focusOrder << control->objectName();
    }
    QCOMPARE(focusOrder, QStringList({"cmdExit", "cmdGo", "cmdClear"}));
    QApplication::setLayoutDirection(Qt::LayoutDirectionAuto);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
