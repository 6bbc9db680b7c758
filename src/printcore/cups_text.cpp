/*
 * Cuts tool output into lines and white-space tokens and trims it, returning QStringView slices
 * that refer into the caller's text, so that text must outlive them.
 */
#include "printcore/cups_text.h"

namespace vaskel {
namespace {

bool isHorizontalSpace(QChar character)
{
    // Zs includes the space and the no-break space but no line break, so horizontal trimming
    // leaves line breaks in place.
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

template <typename Predicate>
QStringView trimmed(QStringView text, Predicate isTrimmed)
{
    while (!text.isEmpty() && isTrimmed(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isTrimmed(text.back())) {
        text.chop(1);
    }
    return text;
}

// keepEmpty keeps the piece between adjacent separators: lines keep it, tokens drop it. No piece
// follows a final separator, because start then equals the size, and an empty text gives no
// pieces.
template <typename Predicate>
std::vector<QStringView> pieces(QStringView text, Predicate isSeparator, bool keepEmpty)
{
    std::vector<QStringView> result;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (isSeparator(text[index])) {
            if (keepEmpty || index > start) {
                result.push_back(text.sliced(start, index - start));
            }
            start = index + 1;
        }
    }
    if (start < text.size()) {
        result.push_back(text.sliced(start));
    }
    return result;
}

} // namespace

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isWhiteSpace(QChar character)
{
    return character.isSpace();
}

std::vector<QStringView> textLines(QStringView text)
{
    return pieces(text, isLineBreak, true);
}

QStringView trimmedHorizontalSpace(QStringView text)
{
    return trimmed(text, isHorizontalSpace);
}

QStringView trimmedWhiteSpace(QStringView text)
{
    return trimmed(text, isWhiteSpace);
}

std::vector<QStringView> whiteSpaceTokens(QStringView text)
{
    return pieces(text, isWhiteSpace, false);
}

} // namespace vaskel
