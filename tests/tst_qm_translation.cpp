// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's own reader of .qm files, against the files the build makes and
// against files spoilt the ways a disk, a copy or an editor spoils them.
#include "qm_translation.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray bigEndian(quint32 number)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(number, bytes.data());
    return bytes;
}

QByteArray counted(const QByteArray &bytes)
{
    return bigEndian(quint32(bytes.size())) + bytes;
}

QByteArray utf16(const QString &text)
{
    QByteArray bytes(text.size() * 2, '\0');
    qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// A .qm file as lrelease lays one out: the magic number, then blocks of a
// tag and a length, the messages among them, each field a tag and a length.
struct QmFile
{
    struct Message
    {
        QByteArray context, sourceText, comment;
        QString translation;
    };
    QList<Message> messages;
    QByteArray extraBlocks;

    QByteArray messageBlock(QList<quint32> *starts) const
    {
        QByteArray block;
        for (const Message &message : messages) {
            starts->append(quint32(block.size()));
            block += '\x03' + counted(utf16(message.translation));
            block += '\x08' + counted(message.comment);
            block += '\x06' + counted(message.sourceText);
            block += '\x07' + counted(message.context) + '\x01';
        }
        return block;
    }

    QByteArray bytes() const
    {
        QList<quint32> starts;
        const QByteArray messageData = messageBlock(&starts);
        QByteArray hashes;
        for (quint32 start : starts)
            hashes += bigEndian(0) + bigEndian(start);
        return QByteArray("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd", 16)
                + '\x42' + counted(hashes) + '\x69' + counted(messageData) + extraBlocks;
    }
};

// Every text of the game, in German.
QmFile german()
{
    return { { { "GameControl", "You didn't click fast enough!", "", "Nicht schnell genug!" },
               { "MainWindow", "Score:", "", "Stand:" },
               { "MainWindow", "Go", "", "Los" },
               { "MainWindow", "Clear Score", "", "Zurücksetzen" },
               { "MainWindow", "Exit", "", "Beenden" },
               { "MainWindow", "Tavrenel", "", "Tavrenel" },
               { "QGuiApplication", "QT_LAYOUT_DIRECTION", "", "LTR" },
               { "QtToolkit", "Score: %1.", "", "Punktestand: %1." } },
             {} };
}

QByteArray installed(const QString &language)
{
    QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      "tavrenel/translations/tavrenel_" + language + ".qm"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQmTranslation : public QObject
{
    Q_OBJECT

private slots:
    void theBuiltTranslationsReadWhole();
    void spoiltFilesAreRefused_data();
    void spoiltFilesAreRefused();
    void anyByteChangedOrCutIsReadSafely();
};

void TestQmTranslation::theBuiltTranslationsReadWhole()
{
    for (const char *language : { "de", "ar", "th" }) {
        QmTranslation translation;
        QVERIFY2(translation.read(installed(language)), qPrintable(language));
        QVERIFY(translation.translatesEveryText());
    }
    QmTranslation translation;
    QVERIFY(translation.read(installed("de")));
    QCOMPARE(translation.translate("MainWindow", "Go"), "Los");
    // With its comment, as Qt asks, and without.
    QCOMPARE(translation.translate("QGuiApplication", "QT_LAYOUT_DIRECTION", "any comment"), "LTR");
    QCOMPARE(translation.translate("MainWindow", "Stop"), QString());
    QCOMPARE(translation.translate("GameControl", "Go"), QString());
    QVERIFY(!translation.isEmpty());
}

void TestQmTranslation::spoiltFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("qm");
    QTest::addColumn<bool>("read");

    const QByteArray whole = german().bytes();
    QTest::newRow("whole") << whole << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("the magic number alone") << whole.first(16) << false;
    QTest::newRow("no magic number") << whole.sliced(16) << false;
    QTest::newRow("the last byte cut") << whole.chopped(1) << false;
    QTest::newRow("a block longer than the file")
            << QByteArray(whole).replace(17, 4, bigEndian(1u << 31)) << false;
    QTest::newRow("a block of an unknown kind") << whole + '\x55' + counted("x") << false;
    QTest::newRow("a block that loads another file")
            << whole + '\x96' + counted(counted(utf16("/etc/passwd"))) << false;

    QmFile oddLength = german();
    oddLength.messages[0].translation = "x";
    QByteArray odd = oddLength.bytes();
    // The first translation's length, made odd.
    odd.replace(odd.indexOf(QByteArray("\x03\0\0\0\x02", 5)) + 4, 1, "\x03");
    QTest::newRow("a translation of an odd length") << odd << false;

    QmFile noContext = german();
    noContext.messages[0].context.clear();
    QByteArray contextless = noContext.bytes();
    contextless.replace(QByteArray("\x07\0\0\0\0\x01", 6), QByteArray("\x01", 1));
    QTest::newRow("a message without its context") << contextless << false;

    QByteArray wrongHash = whole;
    // The first hash's offset, past every message's start.
    wrongHash.replace(16 + 1 + 4 + 4, 4, bigEndian(1));
    QTest::newRow("a hash that leads to no message") << wrongHash << false;
}

void TestQmTranslation::spoiltFilesAreRefused()
{
    QFETCH(QByteArray, qm);
    QFETCH(bool, read);
    QmTranslation translation;
    QCOMPARE(translation.read(qm), read);
    QCOMPARE(translation.isEmpty(), !read);
}

void TestQmTranslation::anyByteChangedOrCutIsReadSafely()
{
    const QByteArray whole = installed("de");
    QVERIFY(!whole.isEmpty());
    QmTranslation german;
    QVERIFY(german.read(whole));
    const auto sameAsWhole = [&german](const QmTranslation &translation) {
        for (const char *text : { "Score:", "Go", "Clear Score", "Exit", "Tavrenel" }) {
            if (translation.translate("MainWindow", text) != german.translate("MainWindow", text))
                return false;
        }
        return true;
    };
    // Cut anywhere, the file is refused, or is whole but for blocks the
    // game does not read; a byte changed at random at each place is refused,
    // or taken whole where it is a translation of every text still.
    QRandomGenerator random(1);
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QmTranslation cut;
        QVERIFY2(!cut.read(whole.first(at)) || !cut.translatesEveryText() || sameAsWhole(cut),
                 qPrintable(QString::number(at)));
        QByteArray changed = whole;
        changed[at] = char(changed[at] ^ (1 + random.bounded(255)));
        QmTranslation mutant;
        if (mutant.read(changed) && mutant.translatesEveryText())
            QVERIFY(!mutant.translate("MainWindow", "Go").isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestQmTranslation)
#include "tst_qm_translation.moc"
