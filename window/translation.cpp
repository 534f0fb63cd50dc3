#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>
#include <utility>

namespace {

// Qt asks every translation this, and lays its windows out right to left
// where the answer is "RTL"; marked here so that every translation has it.
const struct
{
    const char *source;
    const char *comment;
} layoutDirection = QT_TRANSLATE_NOOP3(
        "QGuiApplication", "QT_LAYOUT_DIRECTION",
        "Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in "
        "right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.");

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

// The files a translation for the locale's languages may be in, in the
// order Qt looks for them: each language, then each shorter form of it.
QStringList fileNames(const QLocale &locale)
{
    QStringList names;
    for (QString language : locale.uiLanguages()) {
        language.replace('-', '_');
        for (qsizetype end = language.size(); end > 0; end = language.lastIndexOf('_', end - 1))
            names << "tavrenel_" + language.left(end) + ".qm";
    }
    names.removeDuplicates();
    return names;
}

// A file cut short may load and translate nothing: a translation holds where
// it answers the question Qt asks every one.
bool holds(const QTranslator &translator)
{
    const QString direction = translator.translate("QGuiApplication", layoutDirection.source,
                                                   layoutDirection.comment);
    return direction == "LTR" || direction == "RTL";
}

} // namespace

bool loadTranslation(QTranslator &translator, const QLocale &locale)
{
    bool told = false;
    for (const QString &folder : translationFolders()) {
        for (const QString &name : fileNames(locale)) {
            const QString path = folder + '/' + name;
            if (!QFileInfo::exists(path))
                continue;
            if (translator.load(path) && holds(translator))
                return true;
            if (!std::exchange(told, true))
                std::fprintf(stderr,
                             "tavrenel: the translation %s cannot be read; "
                             "the game passes it by.\n",
                             qPrintable(QDir::toNativeSeparators(path)));
        }
    }
    return false;
}
