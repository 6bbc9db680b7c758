/*
 * Implements the link button. Each click hands the stored address to the opener. The size hint is
 * the single-line text size plus a margin on every side. Painting draws the text inside that
 * margin, underlined while the pointer is over it or it is pressed, and adds the style's focus
 * frame when it has focus.
 */
#include "app/views/help_link.h"

#include "app/views/vaskel_theme.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vaskel {

namespace {

// Pixels kept around the text on each side, room for the focus frame.
constexpr int focusMargin = 2;

} // namespace

HelpLink::HelpLink(const QString& text, const char* address, const TextRole& role, URLOpener& opener, QWidget* parent)
    : QAbstractButton(parent), url_(QString::fromLatin1(address))
{
    setText(text);
    applyTextRole(*this, {role.pixelSize, role.weight, VaskelTheme::accent});
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Hover events make the widget repaint on enter and leave, so the underline follows the
    // pointer.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this, &opener] { opener.openURL(url_); });
}

QSize HelpLink::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    return text + QSize(2 * focusMargin, 2 * focusMargin);
}

void HelpLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(underMouse() || isDown());
    painter.setFont(font);
    painter.setPen(VaskelTheme::accent.color());
    const QRect textArea = rect().adjusted(focusMargin, focusMargin, -focusMargin, -focusMargin);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace vaskel
