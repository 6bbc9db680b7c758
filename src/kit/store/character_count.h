// Lengths of operator-entered text as the operator sees them.
#pragma once

#include <QString>

namespace vaskel {

// The number of user-perceived characters (extended grapheme clusters) in `text`: "é" written as
// e plus a combining accent, a flag and a family emoji joined by zero-width joiners count one each.
qsizetype characterCount(const QString& text);

// The first `count` user-perceived characters of `text`, so that no accent or emoji is cut in half.
QString firstCharacters(const QString& text, qsizetype count);

} // namespace vaskel
