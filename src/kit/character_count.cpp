/*
 * Counts grapheme clusters, the characters a reader sees: each boundary found after the start ends
 * one.
 */
#include "character_count.h"

#include <QTextBoundaryFinder>

namespace vaskel {

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (boundaries.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

} // namespace vaskel
