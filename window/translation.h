// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TRANSLATION_H
#define TRANSLATION_H

#include <QStringList>

class QLocale;
class QmTranslation;

// Loads into `translation` the game's translation for the first of the
// locale's languages (QLocale::uiLanguages()) that the game speaks: English,
// the language its texts are written in, needs none. The translations are
// looked for in tavrenel/translations under XDG_DATA_HOME, beside the program
// (in the build, and under the prefix it was installed to, wherever that was
// moved) and under each folder of XDG_DATA_DIRS, in that order. A file that
// cannot be read, is no translation whole, or leaves a text of the game
// untranslated is passed by for the next, with one line on standard error for
// the first. Gives false where none holds: the texts stay English.
bool loadTranslation(QmTranslation &translation, const QLocale &locale);

// The names a translation of the game is looked for by, in order, for a
// locale's languages (QLocale::uiLanguages()): each language, then each
// shorter form of it, as Qt looks for its own; and before the language
// alone gettext's name for its script, which the game's file for a
// language written in more than one script carries (tavrenel_sr@latin.qm).
QStringList translationNames(const QStringList &uiLanguages);

// The locale the player's desktop asks for, as Qt reads it from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG, but with the script that the C library's
// name of it gives by its modifier (LANG=sr_RS.UTF-8@latin), where LANGUAGE
// is not set: Qt passes the modifier by.
QLocale playersLocale();

// The locale of a name as gettext and the C library write it, whose
// modifier may name its script: sr@latin, sr_RS.UTF-8@latin.
QLocale localeNamed(const QString &name);

#endif
