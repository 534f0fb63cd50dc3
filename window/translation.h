#ifndef TRANSLATION_H
#define TRANSLATION_H

class QLocale;
class QTranslator;

// Loads into `translator` the game's translation for the first of the
// locale's languages (QLocale::uiLanguages()) that the game has one for.
// English, the game's own language, has one that translates only Qt's
// layout direction, so that a player who puts it before another language
// reads English. The translations are looked for in tavrenel/translations
// under XDG_DATA_HOME, beside the program (in the build, and under the prefix
// it was installed to, wherever that was moved) and under each folder of
// XDG_DATA_DIRS. A file that does not load, or loads and does not translate
// that direction (one cut short), is passed by for the next, with one line on
// standard error for the first. Gives false where none holds: the texts stay
// English.
bool loadTranslation(QTranslator &translator, const QLocale &locale);

#endif
