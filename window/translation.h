// SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TRANSLATION_H
#define TRANSLATION_H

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

#endif
