#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {

// Qt asks every translation this, and lays its windows out right to left
// where the answer is "RTL"; marked here so that every translation has it.
[[maybe_unused]] const struct {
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
    QStringList folders{
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + subfolder,
        program + "/share" + subfolder,
        QDir::cleanPath(program + "/" TAVRENEL_DATA_FROM_PROGRAM + subfolder)};
    for (const QString &folder : QStandardPaths::standardLocations(
             QStandardPaths::GenericDataLocation))
        folders << folder + subfolder;
    folders.removeDuplicates();
    return folders;
}

} // namespace

bool loadTranslation(QTranslator &translator, const QLocale &locale)
{
    for (const QString &folder : translationFolders()) {
        if (translator.load(locale, "tavrenel", "_", folder))
            return true;
    }
    return false;
}
