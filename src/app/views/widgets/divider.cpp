/*
 * A line whose 1 by 1 size hint and size policy keep it fixed across the rule and expanding along
 * it. Its paint event fills the whole rectangle with the line colour.
 */
#include "app/views/widgets/divider.h"

#include "app/views/widgets/vaskel_theme.h"

#include <QPainter>

namespace vaskel {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation)
{
    if (orientation == Qt::Horizontal) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize Divider::sizeHint() const
{
    return {1, 1};
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), VaskelTheme::line.color());
}

} // namespace vaskel
