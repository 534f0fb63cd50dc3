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
// would show as empty boxes; and the clusters the shaper could not form,
// which it draws around a dotted circle (U+25CC), a virama or coeng left
// standing among them. Names the fonts that draw the rest.
QString missingGlyphs(const QFont &font, const QString &text, QStringList *families)
{
    qsizetype missing = 0;
    qsizetype broken = 0;
    for (const QGlyphRun &run : glyphRuns(font, text)) {
        *families << run.rawFont().familyName();
        missing += run.glyphIndexes().count(0);
        const QList<quint32> dottedCircle = run.rawFont().glyphIndexesForString(QChar(0x25CC));
        if (!dottedCircle.isEmpty() && dottedCircle[0] != 0)
            broken += run.glyphIndexes().count(dottedCircle[0]);
    }
    QStringList problems;
    if (missing)
        problems << QString("%1 of \"%2\" drawn as empty boxes").arg(missing).arg(text);
    if (broken)
        problems << QString("%1 cluster of \"%2\" broken, around a dotted circle")
                            .arg(broken)
                            .arg(text);
    return problems.join("; ");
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
    void messageBreaksBetweenWords_data();
    void messageBreaksBetweenWords();
    void englishWhereThereIsNoOtherLanguage_data();
    void englishWhereThereIsNoOtherLanguage();
    void rightToLeftMirrorsThePlacesNotTheFocusOrder();
    void aScriptOfTheLanguageByItsName_data();
    void aScriptOfTheLanguageByItsName();
    void aScriptOfTheLanguageFromTheDesktop_data();
    void aScriptOfTheLanguageFromTheDesktop();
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
    QVERIFY(loadTranslation(translation, localeNamed(language)));
    QApplication::installTranslator(&translation);
    MainWindow window;
    window.setLook({ .textScale = textScale });
    const bool rightToLeft = QStringList({ "ar", "fa", "he", "ug", "ur" }).contains(language);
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
    QLocale::setDefault(localeNamed(language));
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
    QTest::newRow("Uyghur joined") << "ug"
                                   << "نومۇر";
    QTest::newRow("Nepali conjunct") << "ne"
                                     << "क्लिक";
    QTest::newRow("Khmer coeng") << "km"
                                 << "ពិន្ទុ";
    QTest::newRow("Burmese medial before its consonant") << "my"
                                                         << "မြန်မြန်";
    QTest::newRow("Sinhala vowel sign before its consonant") << "si"
                                                             << "වේගය";
    QTest::newRow("Tibetan stack") << "bo"
                                   << "ཁྱེད་";
    QTest::newRow("Dzongkha stack") << "dz"
                                    << "ཁྱོད་";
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

void TestMainWindow::messageBreaksBetweenWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<double>("textScale");
    // The message's words as it writes them, each with what parts it from
    // the next: nothing in Thai, where Qt finds the words with libthai; a
    // zero width space in Khmer and Lao, spaces between phrases in Burmese;
    // in Tibetan and Dzongkha the tsheg that ends each syllable, after which
    // a line may break, the syllables of one word joined by the tsheg that
    // holds a line together.
    const QString zw(QChar(0x200B));
    const QString nb(QChar(0x0F0C));
    const struct
    {
        const char *language;
        QStringList words;
    } messages[] = {
        { "th", { "คุณ", "คลิก", "เร็ว", "ไม่", "พอ", "เสีย", "แล้ว!" } },
        { "km", { "អ្នក" + zw, "ចុច" + zw, "មិន" + zw, "លឿន" + zw, "គ្រប់គ្រាន់" + zw, "ទេ!" } },
        { "lo", { "ທ່ານ" + zw, "ຄລິກ" + zw, "ໄວ" + zw, "ບໍ່" + zw, "ພໍ" + zw, "ແລ້ວ!" } },
        { "my", { "လုံလောက်အောင် ", "မြန်မြန် ", "မ", "နှိပ်", "ခဲ့ပါ!" } },
        { "bo", { "ཁྱེད་", "ཀྱིས་", "མྱུར" + nb + "པོར་ ", "རྡེབ་", "མ་", "ཐུབ་", "པ" + nb + "རེད།" } },
        { "dz", { "ཁྱོད་", "ཀྱིས་ ", "མགྱོགས" + nb + "དྲགས་ ", "ཨེབ" + nb + "གཏང་", "མ་", "འབད།" } },
    };
    for (const auto &[language, words] : messages) {
        for (const double scale : textScales)
            QTest::addRow("%s at %g", language, scale) << language << words << scale;
    }
}

// Where a language writes no spaces between its words, the message's two
// lines part between two of them, where the language marks a break, or Qt
// finds it.
void TestMainWindow::messageBreaksBetweenWords()
{
    QFETCH(QString, language);
    QFETCH(QStringList, words);
    QFETCH(double, textScale);
    QmTranslation translation;
    QVERIFY(loadTranslation(translation, QLocale(language)));
    QApplication::installTranslator(&translation);
    MainWindow window;
    window.setLook({ .textScale = textScale });
    const QString text = QCoreApplication::translate("GameControl", message);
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
    // At the usual text size each takes both lines; larger, one may fit in one.
    QVERIFY(layout.lineCount() <= 2);
    if (textScale == 1.0)
        QCOMPARE(layout.lineCount(), 2);
    if (layout.lineCount() == 1)
        return;
    const int second = layout.lineAt(1).textStart();
    QVERIFY2(between.contains(second), qPrintable(text.left(second) + " | " + text.mid(second)));
    if (textScale == 1.0)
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
    QTest::newRow("Faroese, which the game lacks") << "fo_FO";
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

void TestMainWindow::aScriptOfTheLanguageByItsName_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("file");
    // As Qt 6.4 reads LANGUAGE=sr@latin, and as QLocale names each script.
    QTest::newRow("sr@latin in LANGUAGE")
            << QStringList{ "sr-latin", "sr-Cyrl-RS", "sr-RS", "sr" } << "sr@latin";
    QTest::newRow("Latin script") << QLocale("sr_Latn_RS").uiLanguages() << "sr@latin";
    QTest::newRow("Cyrillic script") << QLocale("sr_Cyrl_RS").uiLanguages() << "sr";
    QTest::newRow("the language's own script") << QLocale("sr_RS").uiLanguages() << "sr";
    QTest::newRow("gettext's name") << localeNamed("sr@latin").uiLanguages() << "sr@latin";
    QTest::newRow("the C library's name")
            << localeNamed("sr_RS.UTF-8@latin").uiLanguages() << "sr@latin";
    QTest::newRow("a language of one script") << QLocale("hr_HR").uiLanguages() << "hr";
}

// A language written in two scripts is read in the one the player names,
// and in its own where the player names none: of the game's files for
// Serbian and Croatian, the first looked for is that script's.
void TestMainWindow::aScriptOfTheLanguageByItsName()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, file);
    const QStringList files{ "sr", "sr@latin", "hr" };
    QStringList found;
    for (const QString &name : translationNames(uiLanguages)) {
        if (files.contains(name))
            found << name;
    }
    QVERIFY2(!found.isEmpty(), qPrintable(translationNames(uiLanguages).join(' ')));
    QCOMPARE(found.first(), file);
}

void TestMainWindow::aScriptOfTheLanguageFromTheDesktop_data()
{
    QTest::addColumn<QByteArrayList>("environment");
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("go");
    const int qtsReading = QLocale::AnyScript;
    QTest::newRow("LANG") << QByteArrayList{ "LANG=sr_RS.UTF-8@latin" } << int(QLocale::LatinScript)
                          << "Kreni";
    QTest::newRow("LC_MESSAGES") << QByteArrayList{ "LC_MESSAGES=sr_RS@latin", "LANG=de_DE.UTF-8" }
                                 << int(QLocale::LatinScript) << "Kreni";
    QTest::newRow("LC_ALL") << QByteArrayList{ "LC_ALL=sr_RS.UTF-8@latin", "LANG=de_DE.UTF-8" }
                            << int(QLocale::LatinScript) << "Kreni";
    QTest::newRow("Cyrillic, the language's own") << QByteArrayList{ "LANG=sr_RS.UTF-8@cyrillic" }
                                                  << int(QLocale::CyrillicScript) << "Крени";
    // Qt's own reading of this test's locale, in English.
    QTest::newRow("a modifier that names no script")
            << QByteArrayList{ "LANG=de_DE.UTF-8@euro" } << qtsReading << "Go";
    QTest::newRow("LANGUAGE before all")
            << QByteArrayList{ "LANGUAGE=en", "LANG=sr_RS.UTF-8@latin" } << qtsReading << "Go";
}

// The C library names the script by a modifier, which Qt passes by.
void TestMainWindow::aScriptOfTheLanguageFromTheDesktop()
{
    QFETCH(QByteArrayList, environment);
    QFETCH(int, script);
    QFETCH(QString, go);
    const char *const variables[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };
    QHash<QByteArray, QByteArray> saved;
    for (const char *variable : variables) {
        if (qEnvironmentVariableIsSet(variable))
            saved[variable] = qgetenv(variable);
        qunsetenv(variable);
    }
    for (const QByteArray &setting : environment)
        qputenv(setting.split('=').first().constData(), setting.split('=').last());
    const QLocale locale = playersLocale();
    for (const char *variable : variables) {
        if (saved.contains(variable))
            qputenv(variable, saved[variable]);
        else
            qunsetenv(variable);
    }
    if (script == QLocale::AnyScript) {
        QCOMPARE(locale, QLocale());
    } else {
        QCOMPARE(locale.language(), QLocale::Serbian);
        QCOMPARE(locale.territory(), QLocale::Serbia);
        QCOMPARE(locale.script(), QLocale::Script(script));
    }

    QmTranslation translation;
    if (loadTranslation(translation, locale))
        QApplication::installTranslator(&translation);
    MainWindow window;
    QCOMPARE(window.findChild<QPushButton *>("cmdGo")->text(), go);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
