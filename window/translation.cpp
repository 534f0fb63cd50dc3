// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "translation.h"

#include "qm_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Far more than any translation of the game's few texts takes.
constexpr qint64 largestFile = 1 << 20;

// Where the translations may be, in order: the player's own data folder,
// so that a mended one shows at once; beside the program, where the build
// puts them and where it was installed, so that they are found wherever the
// program is started from and wherever its prefix was moved; then every
// folder of XDG_DATA_DIRS.
QStringList translationFolders()
{
    const QString subfolder = QStringLiteral("/tavrenel/translations");
    const QString program = QCoreApplication::applicationDirPath();
    QStringList folders{ QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 + subfolder,
                         program + "/share" + subfolder,
                         QDir::cleanPath(program + "/" TAVRENEL_DATA_FROM_PROGRAM + subfolder) };
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << folder + subfolder;
    folders.removeDuplicates();
    return folders;
}

// The script a modifier of a locale's name names (latin, cyrillic), if any.
QLocale::Script scriptNamed(const QString &modifier)
{
    if (modifier.isEmpty())
        return QLocale::AnyScript;
    for (int script = QLocale::AnyScript + 1; script <= QLocale::LastScript; ++script) {
        if (QLocale::scriptToString(QLocale::Script(script)).toLower() == modifier)
            return QLocale::Script(script);
    }
    return QLocale::AnyScript;
}

// gettext's name for a script, as a modifier of the language (sr@latin),
// from the part of a locale's name that follows the language: Qt's code for
// it (sr_Latn), or the modifier itself, as Qt reads LANGUAGE's sr@latin
// (sr-latin). Empty for a territory, or for nothing.
QString scriptModifier(const QString &part)
{
    if (part.size() == 4 && part.at(0).isUpper()) {
        const QLocale::Script script = QLocale::codeToScript(part);
        return script == QLocale::AnyScript ? QString() : QLocale::scriptToString(script).toLower();
    }
    const bool lowerCase =
            std::all_of(part.begin(), part.end(), [](QChar letter) { return letter.isLower(); });
    return part.size() > 3 && lowerCase ? part : QString();
}

// Every translation file in the folders, by name, each in the order of the
// folders: each folder is read once, however many languages are asked for.
QHash<QString, QStringList> translationFiles(const QStringList &folders)
{
    QHash<QString, QStringList> files;
    for (const QString &folder : folders) {
        // In the order the folder holds them: sorted, they would cost more
        // than the rest of the search.
        QDirIterator entries(folder, { QStringLiteral("tavrenel_*.qm") },
                             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            files[entries.fileName()] << entries.filePath();
        }
    }
    return files;
}

bool read(QmTranslation &translation, const QString &path)
{
    // Opened, a named pipe would wait for a writer for ever.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray qm = file.read(largestFile + 1);
    return qm.size() <= largestFile && translation.read(qm) && translation.translatesEveryText();
}

} // namespace

bool loadTranslation(QmTranslation &translation, const QLocale &locale)
{
    // The languages before English, which needs no file, but the C locale,
    // which Qt gives for each it does not know: an English player's game,
    // or one of a language of none, reads no folder.
    QStringList wanted = translationNames(locale.uiLanguages());
    if (const qsizetype english = wanted.indexOf(QLatin1String("en")); english >= 0)
        wanted.resize(english);
    wanted.removeAll(QLatin1String("C"));
    if (wanted.isEmpty())
        return false;
    const QHash<QString, QStringList> files = translationFiles(translationFolders());
    bool told = false;
    for (const QString &language : std::as_const(wanted)) {
        for (const QString &path : files.value("tavrenel_" + language + ".qm")) {
            if (read(translation, path))
                return true;
            if (!std::exchange(told, true))
                std::fprintf(stderr,
                             "tavrenel: the translation %s cannot be read; the game passes it "
                             "by.\n",
                             qPrintable(QDir::toNativeSeparators(path)));
        }
    }
    return false;
}

QStringList translationNames(const QStringList &uiLanguages)
{
    QStringList names;
    for (QString language : uiLanguages) {
        language.replace('-', '_');
        for (qsizetype end = language.size(); end > 0; end = language.lastIndexOf('_', end - 1)) {
            const QString shorter = language.left(end);
            if (!shorter.contains('_')) {
                const QString modifier = scriptModifier(language.section('_', 1, 1));
                if (!modifier.isEmpty())
                    names << shorter + '@' + modifier;
            }
            names << shorter;
        }
    }
    names.removeDuplicates();
    return names;
}

QLocale localeNamed(const QString &name)
{
    const QLocale named(name.section('@', 0, 0).section('.', 0, 0));
    const QLocale::Script script = scriptNamed(name.section('@', 1));
    return script == QLocale::AnyScript ? named
                                        : QLocale(named.language(), script, named.territory());
}

QLocale playersLocale()
{
    if (!qEnvironmentVariableIsEmpty("LANGUAGE"))
        return QLocale();
    QString name = qEnvironmentVariable("LC_ALL");
    for (const char *variable : { "LC_MESSAGES", "LANG" }) {
        if (name.isEmpty())
            name = qEnvironmentVariable(variable);
    }
    return scriptNamed(name.section('@', 1)) == QLocale::AnyScript ? QLocale() : localeNamed(name);
}
