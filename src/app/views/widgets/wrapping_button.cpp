#include "app/views/widgets/wrapping_button.h"

#include "app/views/widgets/bordered_button.h"
#include "app/views/widgets/plain_text.h"

#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vaskel {

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 6;

// The widest piece of `text` between two places where a line may break (spaces, and between
// Chinese characters), so that no word has to be cut.
int widestUnbreakable(const QString& text, const QFontMetrics& metrics)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int widest = 0;
    qsizetype start = 0;
    while (breaks.toNextBoundary() != -1) {
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, breaks.position() - start).trimmed()));
        start = breaks.position();
    }
    return widest;
}

} // namespace

WrappingButton::WrappingButton(const QString& text, const TextRole& role, QWidget* parent)
    : QAbstractButton(parent), label_(plainLabel(role, text, this))
{
    setText(text);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrappingButton::sizeHint() const
{
    // One pixel of slack: the label rounds its text width up.
    const int width = label_->fontMetrics().horizontalAdvance(text()) + 1 + 2 * horizontalPadding;
    return {width, heightForWidth(width)};
}

QSize WrappingButton::minimumSizeHint() const
{
    // The height of the unwrapped text: layouts take the real height from heightForWidth(), and a
    // taller minimum would hold the button at its narrowest height at every width.
    const int width = widestUnbreakable(text(), label_->fontMetrics()) + 1 + 2 * horizontalPadding;
    return {width, sizeHint().height()};
}

int WrappingButton::heightForWidth(int width) const
{
    const int textHeight = label_->heightForWidth(std::max(1, width - 2 * horizontalPadding));
    return std::max(BorderedButton::largeHeight, textHeight + 2 * verticalPadding);
}

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void WrappingButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    label_->setGeometry(rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding));
}

} // namespace vaskel
