// How the printing system tools' text is cut into lines and tokens. Every character with the
// Unicode White_Space property lies in the Basic Multilingual Plane, so looking at UTF-16 code
// units one by one is exact.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace vaskel {

// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029.
bool isLineBreak(QChar character);

// A character with the Unicode White_Space property: spaces, tabs and every line break.
bool isWhiteSpace(QChar character);

// The text cut at every line break; each one ends a line, so "a\r\nb" gives "a", "", "b", and a
// text ending in a line break has no empty last line.
std::vector<QStringView> textLines(QStringView text);

// Without the space separators (Unicode category Zs) and tabs at either end; line breaks stay.
QStringView trimmedHorizontalSpace(QStringView text);

// Without white space, line breaks included, at either end.
QStringView trimmedWhiteSpace(QStringView text);

// The non-empty runs of characters between white space.
std::vector<QStringView> whiteSpaceTokens(QStringView text);

} // namespace vaskel
