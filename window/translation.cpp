#include "translation.h"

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

} // namespace

bool loadTranslation(QTranslator &translator, const QLocale &locale)
{
    const QStringList folders = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, "tavrenel/translations",
        QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        if (translator.load(locale, "tavrenel", "_", folder))
            return true;
    }
    return false;
}
