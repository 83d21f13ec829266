/*
 * Turns ini values into one of three stored forms and back. encode tests for escaping first, then
 * for wrapping, and otherwise stores the text plain. decode strips the outer quotes and unescapes
 * only a body that no wrapped value or old block could have produced. isOneLine lets the settings
 * loader spot stored values that must be encoded again.
 */
#include "IniValue.h"

#include "Wire.h"

#include <algorithm>
#include <cstring>

namespace {

bool isQuoted(QStringView text)
{
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// A surrogate that is not half of a pair cannot be written as UTF-8.
bool isLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

bool needsEscapes(QStringView value)
{
    if (value.isEmpty())
        return false;
    // Whitespace at either end forces the escaped form, so the edge character is written as a hex
    // escape rather than bare.
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (isControl(value.at(i)) || isLoneSurrogate(value, i))
            return true;
    }
    return false;
}

bool needsWrapping(QStringView value)
{
    return isQuoted(value) || value.startsWith(u"<<<");
}

// What an escaped body may not start with: a wrapped body of an earlier
// version started with one of these or ended with a blank.
bool isWrappedStart(QChar c)
{
    return c.isSpace() || c == u'"' || c == u'<';
}

void appendHexEscape(QString &out, QChar c)
{
    const bool small = c.unicode() < 0x100;
    out += small ? u"\\x" : u"\\u";
    out += QString::number(c.unicode(), 16).rightJustified(small ? 2 : 4, u'0').toUpper();
}

QString escapeBody(QStringView value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Edge characters are hex-escaped so the body meets isEscapedBody. Example: the value "a"
        // followed by a blank is stored as "\x22a\x22\x20" inside the outer quotes.
        const bool edge = (i == 0 && isWrappedStart(c)) || (i == value.size() - 1 && c.isSpace());
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u'\t')
            out += u"\\t";
        else if (edge || isControl(c) || isLoneSurrogate(value, i))
            appendHexEscape(out, c);
        else
            out += c;
    }
    return out;
}

int hexValue(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9' ? u - u'0'
            : u >= u'A' && u <= u'F'             ? u - u'A' + 10
            : u >= u'a' && u <= u'f'             ? u - u'a' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        // At most four digits are read, so the value stays within 0xFFFF.
        value = value * 16 + digit;
    }
    return value;
}

// An unknown or cut escape stays as it stands, backslash included.
QString unescapeBody(QStringView body)
{
    QString out;
    out.reserve(body.size());
    qsizetype i = 0;
    while (i < body.size()) {
        const QChar c = body.at(i);
        const QChar next = i + 1 < body.size() ? body.at(i + 1) : QChar();
        if (c != u'\\' || next.isNull()) {
            out += c;
            ++i;
            continue;
        }
        const int digits = next == u'x' ? 2 : next == u'u' ? 4 : 0;
        const bool whole = digits && i + 2 + digits <= body.size();
        const int code = whole ? hexValue(body.mid(i + 2, digits)) : -1;
        if (code >= 0) {
            out += QChar(char16_t(code));
            i += 2 + digits;
        } else if (next == u'\\' || next == u'n' || next == u'r' || next == u't') {
            out += next == u'\\' ? u'\\' : next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\t';
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool isEscapedBody(QStringView body)
{
    // This is the same rule escapeBody keeps at the body's first and last character.
    return !body.isEmpty() && !isWrappedStart(body.front()) && !body.back().isSpace();
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

namespace IniValue {

std::string encode(const QString &value)
{
    if (needsEscapes(value))
        return (u'"' + escapeBody(value) + u'"').toStdString();
    if (needsWrapping(value))
        return (u'"' + value + u'"').toStdString();
    return value.toStdString();
}

QString decode(const char *stored)
{
    const QString text = Wire::utf8Text(stored);
    if (!isQuoted(text))
        return text;
    const QStringView body = QStringView(text).mid(1, text.size() - 2);
    // A block of an earlier version holds its lines as they are.
    if (text.contains(u'\n') || !isEscapedBody(body))
        return body.toString();
    return unescapeBody(body);
}

bool isOneLine(const char *stored)
{
    const std::size_t size = std::strlen(stored);
    if (size == 0)
        return true;
    // encode never stores a line break, an edge blank or a bare "<<<" start in one line, so any of
    // these marks a value that came from a block.
    return std::none_of(stored, stored + size, isLineBreak) && !isBlank(stored[0])
        && !isBlank(stored[size - 1]) && std::strncmp(stored, "<<<", 3) != 0;
}

} // namespace IniValue
