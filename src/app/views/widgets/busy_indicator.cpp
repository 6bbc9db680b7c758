/*
 * Draws a ring of eight spokes that fade behind a leading one, and moves the lead by one spoke
 * every 100 milliseconds. The timer starts on each show event and stops on each hide event. Each
 * tick advances `step_` and asks for a repaint.
 */
#include "app/views/widgets/busy_indicator.h"

#include "app/views/widgets/vaskel_theme.h"

#include <QPainter>
#include <QTimerEvent>

namespace vaskel {

namespace {

constexpr int spokes = 8;

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BusyIndicator::sizeHint() const
{
    return {18, 18};
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    const qreal radius = std::min(width(), height()) / 2.0;
    QPen pen(VaskelTheme::muted.color(), radius / 4, Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The leading spoke is opaque, the ones behind it fade.
        QColor colour = pen.color();
        // For example, with `step_` 0, spoke 0 has an offset of 0 and alpha 1.0, spoke 1 gets 1 -
        // 0.8 * 1/8 = 0.9, and spoke 7 gets 0.3.
        colour.setAlphaF(1.0 - 0.8 * ((spoke - step_ + spokes) % spokes) / spokes);
        pen.setColor(colour);
        painter.setPen(pen);
        // Save and restore undo each rotation, so every spoke is rotated from the centre alone
        // rather than on top of the previous one.
        painter.save();
        painter.rotate(-360.0 * spoke / spokes);
        // The spoke runs from 45% to 85% of the radius, which leaves an empty hub in the middle.
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.85));
        painter.restore();
    }
}

void BusyIndicator::showEvent(QShowEvent*)
{
    timer_.start(100, this);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    timer_.stop();
}

void BusyIndicator::timerEvent(QTimerEvent* event)
{
    // Only this indicator's own timer advances the animation; any other timer event is ignored.
    if (event->timerId() == timer_.timerId()) {
        step_ = (step_ + 1) % spokes;
        update();
    }
}

} // namespace vaskel
