#pragma once
// How one value of program.ini is stored on its line, so that the INI reader
// gives back exactly the value written and no value can start a line of its
// own (a key, a section, the end of a block).
//
//   plain    the value itself. Every value without a line break, a control
//            character or a blank at either end, unless it is enclosed in
//            double quotes or starts with "<<<".
//   wrapped  the value in one pair of double quotes: a value enclosed in
//            quotes or starting with "<<<" and otherwise plain.
//   escaped  the value in double quotes with \\ \n \r \t \xHH \uHHHH escapes,
//            for everything else. Its first character after the quote is
//            never a blank, a quote or "<" and its last never a blank; no
//            wrapped value ever looked like that, so the two stay apart.
//
// Earlier versions wrote plain and wrapped values the same way, and values
// with line breaks as "<<<" blocks; those blocks still read as before.

#include <QString>

#include <string>

namespace IniValue {

// The text to store for `value`: one line, as the reader will give it back.
std::string encode(const QString &value);
// The value of a stored text as the reader gave it (a block's text included).
QString decode(const char *stored);
// False for a stored text that the reader would not give back unchanged from
// one line (it came from a block): it has to be stored again in its own form.
bool isOneLine(const char *stored);

} // namespace IniValue
