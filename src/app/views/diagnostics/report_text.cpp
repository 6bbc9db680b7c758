/*
 * Sets up a read-only, frameless text edit without scroll bars whose height is worked out from its
 * width, so the page around it does the scrolling. setText resets the cached measurement.
 * heightForWidth lays out a clone of the document at the asked width and caches the result for
 * that one width, and sizeHint goes through it. Wheel events are ignored so that they reach the
 * parent.
 */
#include "app/views/diagnostics/report_text.h"

#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace vaskel {

ReportText::ReportText(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    // Only the selection flags are set, so the text can be selected but not edited.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ReportText::setText(const QString& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    setPlainText(text);
    // The next heightForWidth lays out again even at the cached width, because the text changed.
    measuredWidth_ = -1;
    updateGeometry();
}

int ReportText::heightForWidth(int width) const
{
    if (width != measuredWidth_) {
        // Laid out on a copy, so that asking never disturbs what is shown.
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(font());
        // Clamped to 1, so a zero or negative width still lays out: a width of 0 with no frame
        // lays out at 1 pixel.
        copy->setTextWidth(std::max(width - 2 * frameWidth(), 1));
        // Rounded up, so a fractional document height never clips the last line.
        measuredHeight_ = int(std::ceil(copy->size().height())) + 2 * frameWidth();
        measuredWidth_ = width;
    }
    return measuredHeight_;
}

QSize ReportText::sizeHint() const
{
    const int width = QTextEdit::sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize ReportText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth(), fontMetrics().lineSpacing()};
}

void ReportText::wheelEvent(QWheelEvent* event)
{
    // Ignored, so the parent's scroll area scrolls instead.
    event->ignore();
}

} // namespace vaskel
