// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qm_translation.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace {

// The blocks of a .qm file, and the fields of a message, as lrelease writes them.
constexpr quint8 hashesBlock = 0x42;
constexpr quint8 messagesBlock = 0x69;
constexpr quint8 dependenciesBlock = 0x96;
// Read by Qt alone, for lookups and plural forms: the game's texts have none.
constexpr quint8 otherBlocks[] = { 0x2f, 0x88, 0xa7 };

constexpr quint8 endField = 1;
constexpr quint8 translationField = 3;
constexpr quint8 obsoleteField = 5;
constexpr quint8 sourceTextField = 6;
constexpr quint8 contextField = 7;
constexpr quint8 commentField = 8;

constexpr QByteArrayView magic("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd",
                               16);

// Big-endian numbers and runs of bytes, each only where the data holds it whole.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : data(data) { }

    bool atEnd() const { return at == data.size(); }
    qsizetype position() const { return at; }

    std::optional<QByteArrayView> bytes(quint64 count)
    {
        // The difference is never negative, as `at` moves only after this check, so it can be
        // compared unsigned. With 10 bytes and `at` at 6, a count of 5 is more than the 4 left:
        // the answer is none, and `at` stays at 6.
        if (count > quint64(data.size() - at))
            return std::nullopt;
        const QByteArrayView taken = data.sliced(at, qsizetype(count));
        at += qsizetype(count);
        return taken;
    }

    std::optional<quint8> byte()
    {
        const auto taken = bytes(1);
        return taken ? std::optional<quint8>(quint8(taken->front())) : std::nullopt;
    }

    std::optional<quint32> number()
    {
        const auto taken = bytes(4);
        return taken ? std::optional<quint32>(qFromBigEndian<quint32>(taken->data()))
                     : std::nullopt;
    }

    // A length, then that many bytes.
    std::optional<QByteArrayView> counted()
    {
        // A length of 0 gives an empty run, which is not the same as none. Where the run does not
        // fit, the length itself has been consumed, so a caller has to give up rather than read
        // on.
        const auto length = number();
        return length ? bytes(*length) : std::nullopt;
    }

private:
    QByteArrayView data;
    qsizetype at = 0;
};

// Qt asks every translation this, and lays its windows out right to left
// where the answer is "RTL": marked here for lupdate to give every
// translation it.
const struct
{
    const char *source;
    const char *comment;
} layoutDirection = QT_TRANSLATE_NOOP3(
        "QGuiApplication", "QT_LAYOUT_DIRECTION",
        "Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in "
        "right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.");

struct GameText
{
    QByteArray context;
    QByteArray sourceText;
    QByteArray comment;
};

// Every text of the game, as lupdate lists them in the English source of
// the translations, which the program carries.
QList<GameText> gameTexts()
{
    QFile source(QStringLiteral(":/translations/tavrenel_en.ts"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QList<GameText> texts;
    QByteArray context;
    QXmlStreamReader ts(&source);
    while (!ts.atEnd()) {
        if (ts.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A context's name comes before its messages, so the last one read goes into each message
        // until the next. Source and comment elements fill in the message begun last.
        if (ts.name() == QLatin1String("name"))
            context = ts.readElementText().toUtf8();
        else if (ts.name() == QLatin1String("message"))
            texts.append({ context, {}, {} });
        else if (ts.name() == QLatin1String("source") && !texts.isEmpty())
            texts.last().sourceText = ts.readElementText().toUtf8();
        else if (ts.name() == QLatin1String("comment") && !texts.isEmpty())
            texts.last().comment = ts.readElementText().toUtf8();
    }
    // Broken XML gives no texts at all rather than those read so far: translatesEveryText() would
    // otherwise check a translation against part of the list.
    return ts.hasError() ? QList<GameText>() : texts;
}

} // namespace

bool QmTranslation::read(QByteArrayView qm)
{
    // Emptied first, so that each refusal below leaves nothing held; the new messages gather in
    // `read` and are taken over only after the last check.
    messages.clear();
    if (!qm.startsWith(magic))
        return false;
    Reader file(qm.sliced(magic.size()));
    std::optional<QByteArrayView> messageData, hashData;
    while (!file.atEnd()) {
        const auto tag = file.byte();
        const auto block = file.counted();
        if (!tag || !block || *tag == dependenciesBlock)
            return false;
        // A second block of messages or of hashes falls through to the last test and is refused
        // there, since neither tag is among the other blocks.
        if (*tag == messagesBlock && !messageData)
            messageData = block;
        else if (*tag == hashesBlock && !hashData)
            hashData = block;
        else if (!std::count(std::begin(otherBlocks), std::end(otherBlocks), *tag))
            return false;
    }
    if (!messageData)
        return false;

    QHash<Key, QString> read;
    QSet<qsizetype> starts;
    Reader fields(*messageData);
    while (!fields.atEnd()) {
        starts.insert(fields.position());
        std::optional<QByteArrayView> context, sourceText, comment, translation;
        // The end field closes a message. Where the data runs out before it, the missing field
        // still enters the loop, to be refused there.
        for (auto field = fields.byte(); !field || *field != endField; field = fields.byte()) {
            if (!field)
                return false;
            // This field alone has no length before its value: its four bytes are skipped as they
            // are.
            if (*field == obsoleteField) {
                if (!fields.bytes(4))
                    return false;
                continue;
            }
            const auto value = fields.counted();
            if (!value)
                return false;
            if (*field == translationField) {
                // UTF-16; plural forms follow the first, which is the game's.
                if (value->size() % 2)
                    return false;
                translation = translation.value_or(*value);
            } else if (*field == sourceTextField) {
                sourceText = value;
            } else if (*field == contextField) {
                context = value;
            } else if (*field == commentField) {
                comment = value;
            } else {
                return false;
            }
        }
        // A comment may be missing and then counts as empty. The others must be there, though a
        // value of length 0 passes here.
        if (!context || !sourceText || !translation)
            return false;
        // Two bytes make one UTF-16 unit, so 6 bytes give a text of 3. The conversion then
        // overwrites every unit left uninitialized.
        QString text(translation->size() / 2, Qt::Uninitialized);
        qFromBigEndian<char16_t>(translation->data(), text.size(), text.data());
        // Copied, since the views point into the caller's data, which need not outlive this call.
        const Key key{ context->toByteArray(), sourceText->toByteArray(),
                       comment.value_or(QByteArrayView()).toByteArray() };
        if (!read.contains(key))
            read.insert(key, text);
    }
    // Qt's lookups go through the hashes: each must lead to a message.
    if (hashData) {
        // Pairs of a hash and an offset, 8 bytes each: a block of 12 fails at its second pair,
        // which has no offset. An offset into the middle of a message is refused as well, since
        // only the starts were collected.
        Reader hashes(*hashData);
        while (!hashes.atEnd()) {
            const auto hash = hashes.number();
            const auto offset = hashes.number();
            if (!hash || !offset || !starts.contains(qsizetype(*offset)))
                return false;
        }
    }
    messages = read;
    return true;
}

bool QmTranslation::translatesEveryText() const
{
    const QList<GameText> texts = gameTexts();
    if (texts.isEmpty())
        return false;
    for (const GameText &text : texts) {
        const QString translation = translate(text.context.constData(), text.sourceText.constData(),
                                              text.comment.constData());
        // The layout direction is held to its two values. Any other text needs a translation, and
        // one with %1 has to keep it: without it, arg() would find no place for the score in
        // "Score: %1.".
        if (text.sourceText == layoutDirection.source) {
            if (translation != QLatin1String("LTR") && translation != QLatin1String("RTL"))
                return false;
        } else if (translation.isEmpty()
                   || (text.sourceText.contains("%1") && !translation.contains(u"%1"))) {
            return false;
        }
    }
    return true;
}

// Without a match it gives a null string, at which Qt goes on to the next translator and at last
// to the source text. The plural count is left unnamed because it plays no part in the lookup.
QString QmTranslation::translate(const char *context, const char *sourceText,
                                 const char *disambiguation, int) const
{
    const QByteArray comment(disambiguation ? disambiguation : "");
    // As Qt looks a text up: with its disambiguating comment, then without.
    auto found = messages.constFind({ context, sourceText, comment });
    if (found == messages.cend() && !comment.isEmpty())
        found = messages.constFind({ context, sourceText, {} });
    return found == messages.cend() ? QString() : *found;
}

// read() fills the messages kept here and not the base class's own store, so the base's answer
// would not tell of them.
bool QmTranslation::isEmpty() const
{
    return messages.isEmpty();
}
