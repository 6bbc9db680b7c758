/*
 * Fills the widget's whole rectangle as a rounded shape in the surface colour. When a stroke
 * colour is set, it then traces a 1-pixel outline along the same corners. `setStroke` stores the
 * colour and schedules a repaint, so a change shows on the next paint.
 */
#include "app/views/widgets/card.h"

#include <QPainter>
#include <QPainterPath>

namespace vaskel {

Card::Card(QWidget* parent) : QWidget(parent) {}

void Card::setStroke(std::optional<ThemeColour> colour)
{
    stroke_ = colour;
    update();
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, VaskelTheme::surface.color());
    if (stroke_) {
        // Half a pixel inwards, so that the 1-pixel outline covers whole pixels.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        QPen pen(stroke_->color(), 1);
        pen.setCapStyle(Qt::FlatCap);
        // A miter join with a flat cap keeps the stroke's ends and joins square, so they do not
        // spill past the inset outline.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(outline, pen);
    }
}

} // namespace vaskel
