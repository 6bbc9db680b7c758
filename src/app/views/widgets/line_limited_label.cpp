/*
 * Wraps its text into a capped number of lines. `lines` repeatedly asks `firstLineLength` how many
 * characters fit and cuts them off. It stops at the line before the limit, which takes all of the
 * remaining text with an ellipsis. `heightForWidth`, `sizeHint` and `paintEvent` all go through
 * `shownLines`, so the lines painted are the ones the height was reserved for.
 */
#include "app/views/widgets/line_limited_label.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace vaskel {

LineLimitedLabel::LineLimitedLabel(int maximumLines, const TextRole& role, QWidget* parent)
    : QWidget(parent), maximumLines_(std::max(1, maximumLines))
{
    applyTextRole(*this, role);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    // Identical text returns early, with no relayout and no repaint.
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::shownLines(int width) const
{
    return lines(text_, font(), width < 0 ? this->width() : width, maximumLines_);
}

QStringList LineLimitedLabel::lines(const QString& text, const QFont& font, int width, int maximumLines)
{
    if (text.isEmpty()) {
        return {};
    }
    width = std::max(1, width);
    maximumLines = std::max(1, maximumLines);
    QString rest = text;
    // Newlines become Unicode line separators, which `QTextLayout` treats as forced breaks and
    // `firstLineLength` detects.
    rest.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QStringList lines;
    while (!rest.isEmpty()) {
        // With a limit of 3, the first two lines are laid out normally and the third gets
        // everything left over.
        if (lines.size() == maximumLines - 1) {
            // The last line that is shown takes the rest of the text, cut with an ellipsis.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << QFontMetrics(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
            break;
        }
        const qsizetype length = firstLineLength(rest, font, width);
        // Trimming drops the space left at a word break at either end of the line.
        lines << rest.left(length).trimmed();
        rest.remove(0, length);
    }
    return lines;
}

qsizetype LineLimitedLabel::firstLineLength(const QString& text, const QFont& font, int width)
{
    const auto laidOut = [&](QTextOption::WrapMode mode) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(mode);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        // At least one character is taken even when none fits, so the loop in `lines` always moves
        // forward and ends.
        const qsizetype length = std::max(1, line.textLength());
        layout.endLayout();
        return length;
    };
    const qsizetype atWord = laidOut(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The line is kept when it holds all of the text or ended at a forced break; here `atWord` is
    // always at least 1.
    if (atWord == text.size() || text.at(atWord - 1) == QChar::LineSeparator) {
        return atWord;
    }
    // A word that no line holds is broken anyway; it starts here rather than leave this line
    // short, which would waste one of the few lines on a number or a word or two.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(atWord);
    // When no boundary follows, `toNextBoundary` returns -1, and the word then runs to the end of
    // the text.
    const qsizetype wordEnd = breaks.toNextBoundary();
    const QString word = text.mid(atWord, wordEnd < 0 ? -1 : wordEnd - atWord).trimmed();
    // When the next word fits on a line of its own, ordinary word wrapping stands. Only a word
    // wider than a whole line makes this line fill up to its last character.
    if (QFontMetricsF(font).horizontalAdvance(word) <= width) {
        return atWord;
    }
    return laidOut(QTextOption::WrapAnywhere);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const auto lines = std::max<qsizetype>(1, shownLines(width).size());
    // Empty text still reserves one line's height.
    return int(lines) * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    // The preferred width is the whole text on one line, with newlines counted as spaces.
    const int width = fontMetrics().horizontalAdvance(QString(text_).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // At least four average characters wide and one line high, however long the text.
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineSpacing = fontMetrics().lineSpacing();
    int top = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, top, width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += lineSpacing;
    }
}

} // namespace vaskel
