#include "app/views/widgets/underlined_line_edit.h"

#include "app/views/widgets/vaskel_theme.h"

#include <QPainter>

namespace vaskel {

UnderlinedLineEdit::UnderlinedLineEdit(int verticalPadding, QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(0, verticalPadding, 0, verticalPadding);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

int UnderlinedLineEdit::widthFor(const QString& text) const
{
    // A line edit keeps two pixels on each side of its text and one for the cursor.
    constexpr int lineEditSides = 2 * 2 + 1;
    const QMargins margins = textMargins() + contentsMargins();
    return fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + lineEditSides;
}

void UnderlinedLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), VaskelTheme::line.color());
}

} // namespace vaskel
