// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's texts in the window's own font, in English and in every
// translation, at the desktop's usual text size and larger, and its places
// in either direction, on the offscreen platform. Run at scale 1 and at
// scale 2 (QT_SCALE_FACTOR).
#include "main_window.h"
#include "qm_translation.h"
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
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

namespace {

// The desktop's text sizes against its usual one: GNOME's Large Text is 1.25.
const double textScales[] = { 1.0, 1.25, 1.5 };
const char *const message = "You didn't click fast enough!";
const char *const controlNames[] = {
    "Label1", "time", "lblStatus", "cmdGo", "cmdClear", "cmdExit"
};

// The languages the game has a translation for, by the names of their files.
QStringList translatedLanguages()
{
    const QDir folder(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                             "tavrenel/translations",
                                             QStandardPaths::LocateDirectory));
    QStringList languages;
    for (const QString &file : folder.entryList({ "tavrenel_*.qm" })) {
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
                box,
                int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
                        | Qt::TextWordWrap,
                text);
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
    return QString("\"%1\" needs %2x%3 in %4x%5")
            .arg(text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(box.width())
            .arg(box.height());
}

// The glyphs `text` is drawn with in `font`, on one line: a run for each font.
QList<QGlyphRun> glyphRuns(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

// The characters of `text` that no font at hand can draw in `font`: they
// would show as empty boxes. Names the fonts that draw the rest.
QString missingGlyphs(const QFont &font, const QString &text, QStringList *families)
{
    qsizetype missing = 0;
    for (const QGlyphRun &run : glyphRuns(font, text)) {
        *families << run.rawFont().familyName();
        missing += run.glyphIndexes().count(0);
    }
    return missing ? QString("%1 of \"%2\" drawn as empty boxes").arg(missing).arg(text)
                   : QString();
}

// One tick of `timer`, at once.
void tick(QTimer *timer)
{
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

// Every text the window shows in the language installed: its controls' and
// the message.
QString shownTexts(const QWidget &window)
{
    QStringList texts;
    for (const char *name : controlNames)
        texts << window.findChild<QWidget *>(name)->property("text").toString();
    return texts.join(' ') + ' ' + QCoreApplication::translate("GameControl", message);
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
    void complexScriptsAreShaped_data();
    void complexScriptsAreShaped();
    void thaiBreaksBetweenWords();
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
        QTest::newRow("Label1" + at) << "Label1"
                                     << "Score:" << 1 << scale;
        QTest::newRow("the widest score" + at) << "time"
                                               << "16777216" << 1 << scale;
        QTest::newRow("the message" + at) << "lblStatus" << message << 2 << scale;
        QTest::newRow("cmdGo" + at) << "cmdGo"
                                    << "Go" << 1 << scale;
        QTest::newRow("cmdClear" + at) << "cmdClear"
                                       << "Clear Score" << 1 << scale;
        QTest::newRow("cmdExit" + at) << "cmdExit"
                                      << "Exit" << 1 << scale;
    }
}

void TestMainWindow::everyTextFitsItsBox()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(double, textScale);
    MainWindow window;
    window.setLook({ .textScale = textScale });
    // The whole window scales, its boxes with it.
    QCOMPARE(window.size(), QSize(std::lround(322 * textScale), std::lround(213 * textScale)));
    QCOMPARE(QFontInfo(window.font()).family(), "Liberation Sans");
    // English asks for no font that it does not draw with.
    QCOMPARE(window.font().families(), QStringList{ "Liberation Sans" });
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
    QmTranslation translation;
    QVERIFY(loadTranslation(translation, QLocale(language)));
    QApplication::installTranslator(&translation);
    MainWindow window;
    window.setLook({ .textScale = textScale });
    const bool rightToLeft = QStringList({ "ar", "fa", "he", "ur" }).contains(language);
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
    // The rest is the same at every text size.
    if (textScale != 1.0)
        return;
    qInfo("%s drawn with %s", qPrintable(language), qPrintable(families.join(", ")));

    // The score stays in the digits the rules write and read back, whatever
    // digits the language has of its own.
    QLocale::setDefault(QLocale(language));
    auto *timer = window.findChild<QTimer *>("Timer1");
    auto *time = window.findChild<QLabel *>("time");
    timer->start();
    for (const char *score : { "1", "2", "3" }) {
        tick(timer);
        QCOMPARE(time->text(), score);
    }
    QLocale::setDefault(QLocale::c());
}

void TestMainWindow::complexScriptsAreShaped_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("word");
    // Conjuncts, vowel signs drawn before their consonant, and Arabic
    // script's joined letters, each from the language's own texts.
    QTest::newRow("Hindi conjunct") << "hi"
                                    << "क्लिक";
    QTest::newRow("Marathi conjunct") << "mr"
                                      << "क्लिक";
    QTest::newRow("Bengali conjunct") << "bn"
                                      << "স্কোর";
    QTest::newRow("Gujarati conjunct") << "gu"
                                       << "ક્લિક";
    QTest::newRow("Punjabi vowel sign before its consonant") << "pa"
                                                             << "ਕਲਿੱਕ";
    QTest::newRow("Telugu conjunct") << "te"
                                     << "స్కోర్";
    QTest::newRow("Tamil vowel sign around its consonant") << "ta"
                                                           << "தொடங்கு";
    QTest::newRow("Kannada conjunct") << "kn"
                                      << "ಕ್ಲಿಕ್";
    QTest::newRow("Malayalam conjunct") << "ml"
                                        << "ക്ലിക്ക്";
    QTest::newRow("Arabic joined") << "ar"
                                   << "النتيجة";
    QTest::newRow("Persian joined") << "fa"
                                    << "امتیاز";
    QTest::newRow("Urdu joined") << "ur"
                                 << "اسکور";
}

// Shaped, a word is drawn with other glyphs than its letters' own, in another
// order: the letters with a visible virama in place of a conjunct, or Arabic
// letters standing apart, would be its letters' own glyphs one by one.
void TestMainWindow::complexScriptsAreShaped()
{
    QFETCH(QString, language);
    QFETCH(QString, word);
    QmTranslation translation;
    QVERIFY(loadTranslation(translation, QLocale(language)));
    QApplication::installTranslator(&translation);
    MainWindow window;
    QVERIFY2(shownTexts(window).contains(word), qPrintable(shownTexts(window)));

    const QList<QGlyphRun> runs = glyphRuns(window.findChild<QWidget *>("lblStatus")->font(), word);
    QCOMPARE(runs.size(), 1);
    const QList<quint32> shaped = runs[0].glyphIndexes();
    const QList<quint32> letters = runs[0].rawFont().glyphIndexesForString(word);
    QVERIFY2(shaped != letters, qPrintable(runs[0].rawFont().familyName()));
    QApplication::removeTranslator(&translation);
}

// Thai has no spaces between words: the message's two lines part between two
// of its words, where Qt finds them with libthai.
void TestMainWindow::thaiBreaksBetweenWords()
{
    QmTranslation translation;
    QVERIFY(loadTranslation(translation, QLocale("th")));
    QApplication::installTranslator(&translation);
    MainWindow window;
    const QString text = QCoreApplication::translate("GameControl", message);
    const QStringList words{ "คุณ", "คลิก", "เร็ว", "ไม่", "พอ", "เสีย", "แล้ว!" };
    QCOMPARE(text, words.join(""));
    QList<qsizetype> between;
    for (qsizetype end = 0; const QString &word : words)
        between << (end += word.size());

    const auto *status = window.findChild<QLabel *>("lblStatus");
    QTextLayout layout(text, status->font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(status->contentsRect().width());
    layout.endLayout();
    QCOMPARE(layout.lineCount(), 2);
    const int second = layout.lineAt(1).textStart();
    QVERIFY2(between.contains(second), qPrintable(text.left(second) + " | " + text.mid(second)));
    qInfo("%s", qPrintable(text.left(second) + " | " + text.mid(second)));
    QApplication::removeTranslator(&translation);
}

void TestMainWindow::englishWhereThereIsNoOtherLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("POSIX") << "POSIX";
    QTest::newRow("English") << "en_US";
    QTest::newRow("British English") << "en_GB";
    QTest::newRow("Icelandic, which the game lacks") << "is_IS";
}

void TestMainWindow::englishWhereThereIsNoOtherLanguage()
{
    QFETCH(QString, locale);
    QmTranslation translation;
    if (loadTranslation(translation, QLocale(locale)))
        QApplication::installTranslator(&translation);
    MainWindow window;
    QStringList texts{ window.windowTitle() };
    for (const char *name : controlNames)
        texts << window.findChild<QWidget *>(name)->property("text").toString();
    texts << QCoreApplication::translate("GameControl", message);
    QCOMPARE(texts,
             QStringList({ "Tavrenel", "Score:", "", " ", "Go", "Clear Score", "Exit", message }));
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
        QCOMPARE(mirrored,
                 QRect(width - place.right() - 1, place.y(), place.width(), place.height()));
    }
    // "Go" on the right, "Exit" on the left; the labels read from the right.
    QVERIFY(rightToLeft.findChild<QWidget *>("cmdGo")->x()
            > rightToLeft.findChild<QWidget *>("cmdExit")->x());
    const auto *status = rightToLeft.findChild<QLabel *>("lblStatus");
    QVERIFY(QStyle::visualAlignment(status->layoutDirection(), status->alignment())
            & Qt::AlignRight);

    QStringList focusOrder;
    for (auto *control = rightToLeft.findChild<QWidget *>("cmdExit"); focusOrder.size() < 3;
         control = control->nextInFocusChain()) {
        if (control->focusPolicy() & Qt::TabFocus)
            focusOrder << control->objectName();
    }
    QCOMPARE(focusOrder, QStringList({ "cmdExit", "cmdGo", "cmdClear" }));
    QApplication::setLayoutDirection(Qt::LayoutDirectionAuto);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
