/*
 * Counts and cuts text on the same grapheme-cluster boundaries from QTextBoundaryFinder, so the
 * length a limit checks and the prefix a truncation keeps agree.
 */
#include "kit/store/character_count.h"

#include <QTextBoundaryFinder>

namespace vaskel {

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary reached after the start closes one cluster. For "ab" the boundaries are 1 and
    // 2, giving 2.
    while (boundaries.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString firstCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype character = 0; character < count; ++character) {
        const qsizetype next = boundaries.toNextBoundary();
        // If the text has fewer clusters than `count`, the loop stops at the end and the whole
        // text is returned.
        if (next < 0) {
            break;
        }
        end = next;
    }
    return text.first(end);
}

} // namespace vaskel
