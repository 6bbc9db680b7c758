#include "app/views/widgets/line_limited_label.h"

#include <QPainter>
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
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            // The last line that is shown takes the rest of the text, cut with an ellipsis.
            const QString rest = laidOut.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest.trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << laidOut.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const auto lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(lines) * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    const int width = fontMetrics().horizontalAdvance(QString(text_).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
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
