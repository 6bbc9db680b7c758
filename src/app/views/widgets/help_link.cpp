/*
 * A button drawn as link text. A click passes `url_` to `model.openURL`, and because the model is
 * the connection's context, the connection ends when the model is destroyed. Painting draws the
 * text inset by a focus margin, underlines it while the pointer is over it or it is pressed, and
 * adds the style's focus frame when it has focus. `helpLinkRow` lines links up from the leading
 * edge.
 */
#include "app/views/widgets/help_link.h"

#include "app/views/widgets/text_role.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vaskel {

namespace {

constexpr int focusMargin = 2;
constexpr TextRole linkRole{14, QFont::Normal, VaskelTheme::accent};

} // namespace

HelpLink::HelpLink(const QString& text, const char* address, VaskelModel& model, QWidget* parent)
    : QAbstractButton(parent), url_(QString::fromLatin1(address))
{
    setText(text);
    applyTextRole(*this, linkRole);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Hover repaints are turned on so that the underline follows the pointer in and out.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, &model, [this, &model] { model.openURL(url_); });
}

QSize HelpLink::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    // The margin surrounds the text on every side: an 80 by 17 text asks for 84 by 21.
    return text + QSize(2 * focusMargin, 2 * focusMargin);
}

void HelpLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = this->font();
    font.setUnderline(underMouse() || isDown());
    painter.setFont(font);
    painter.setPen(linkRole.colour.color());
    const QRect textArea = rect().adjusted(focusMargin, focusMargin, -focusMargin, -focusMargin);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace vaskel

namespace vaskel {

QHBoxLayout* helpLinkRow(std::initializer_list<HelpLink*> links)
{
    auto* row = new QHBoxLayout;
    for (HelpLink* link : links) {
        row->addWidget(link);
    }
    // The trailing stretch takes the spare width, so the links stay packed at the start; the
    // returned layout has no parent until the caller adds it somewhere.
    row->addStretch(1);
    return row;
}

} // namespace vaskel
