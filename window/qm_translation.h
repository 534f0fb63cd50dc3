// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef QM_TRANSLATION_H
#define QM_TRANSLATION_H

#include <QByteArray>
#include <QHash>
#include <QTranslator>

// A translation of the game's texts, read from the .qm file that Qt's
// lrelease writes by a reader of the game's own: Qt's QTranslator trusts its
// files, and reads past the end of one a single changed byte has spoilt.
// Every block and message is checked to lie inside the file, and every
// message to name its context and source text and to hold a translation.
// A file that asks for other files to be loaded with it is refused.
class QmTranslation : public QTranslator
{
public:
    // Takes the messages of a .qm file in place of those held. Gives false,
    // holding none, where the data is not such a file whole.
    bool read(QByteArrayView qm);

    // Whether every text the game shows or says has a translation here, and
    // the layout direction one that Qt understands: the window is never half
    // in one language and half in another.
    bool translatesEveryText() const;

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    struct Key
    {
        QByteArray context;
        QByteArray sourceText;
        QByteArray comment;

        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.context, key.sourceText, key.comment);
        }
    };

    QHash<Key, QString> messages;
};

#endif
