#pragma once
// Qt's own texts (the buttons of its message boxes, its file and print
// dialogs, the edit menu of a text field) in the language of the language
// file in use. Naming the language costs nothing; the translation is read
// and installed when it is first needed (a Qt dialog about to open, or the
// main window painted), so that a start in English never reads one.
#include <QString>

namespace fc {

// The language of Qt's own texts: a code such as "it" or "pl_PL"; empty,
// or a language Qt writes in itself ("en"), leaves Qt's own English.
// Nothing is read here.
void SetQtLanguage(const QString& code);
QString QtLanguage();
// Installs Qt's translation of the language set, or removes the one
// installed when the language no longer wants it; nothing when it is in
// place already. False when Qt has no translation of that language (its
// texts then stay English).
bool LoadQtTranslations();
// The file of Qt's translation of code, or empty when there is none.
QString QtTranslationFile(const QString& code);

} // namespace fc
