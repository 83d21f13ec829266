#pragma once
// The English-to-Chinese table and the program's current language.
//
// English is the source text; "cn" answers from the table. Selecting "cn"
// installs a translator on the application that answers from the table in
// any context (plus Qt's own Chinese strings for the buttons of its dialogs),
// so every window re-translates on QEvent::LanguageChange; selecting "en"
// removes both.

#include <QList>
#include <QString>

namespace Language {

inline const QString English = QStringLiteral("en");
inline const QString Chinese = QStringLiteral("cn");

struct Entry {
    QString english;   // the exact English text
    QString chinese; // its Chinese text
};

// Registers the languages "en" and "cn" and fills "cn" from the table. The
// current language is unset until Language::select (Language::lookup then returns its
// argument).
void init();
// Makes "cn" or "en" current and installs or removes the translators on the
// running application. Any other name leaves Language::lookup returning its argument
// and the windows in English.
void select(const QString &lang);
QString current();

// Text the program puts on screen at run time: in "cn" the table's value, or
// an empty text when `text` is not a key; otherwise `text` itself.
QString lookup(const QString &text);
// The windows' own translation: in "cn" the table's value when `text` is a
// key, otherwise `text` unchanged (for message and input boxes).
QString translate(const QString &text);

// The table's assignments in their order (a key assigned twice appears twice).
const QList<Language::Entry> &tableEntries();

} // namespace Language
