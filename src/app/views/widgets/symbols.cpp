/*
 * Paints each Symbol from QPainterPath shapes onto a transparent pixmap whose painter is scaled so
 * that one grid unit spans side/24 device pixels. symbolPixmap sets up that painter and hands a
 * Glyph to paint(), which switches on the symbol and strokes, fills or cuts paths in grid
 * coordinates. Helpers such as circle, polyline, uTurn and trayBox build the repeated shapes. A
 * cut clears pixels that are already painted, so call order within a case matters: a cut erases
 * only what came before it. symbolIcon renders an enabled and a disabled pixmap at ratios 1 and 2.
 */
#include "app/views/widgets/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace vaskel {

namespace {

constexpr qreal grid = 24;
// The default stroke width is in grid units, so it scales with the pixmap: at 48 device pixels it
// is 3.6 pixels wide.
constexpr qreal strokeWidth = 1.8;

// Paints in grid units; `cut` erases (for holes such as the lock in the shield).
class Glyph {
public:
    Glyph(QPainter& painter, const QColor& colour) : painter_(painter), colour_(colour) {}

    void stroke(const QPainterPath& path, qreal width = strokeWidth)
    {
        // Round caps and joins soften line ends and corners.
        painter_.strokePath(path, QPen(colour_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    void fill(const QPainterPath& path) { painter_.fillPath(path, colour_); }
    void cut(const QPainterPath& path)
    {
        // Clear mode makes covered pixels transparent whatever the brush is; the normal mode is
        // restored so that later strokes blend again.
        painter_.setCompositionMode(QPainter::CompositionMode_Clear);
        painter_.fillPath(path, Qt::black);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void cutStroke(const QPainterPath& path, qreal width)
    {
        // Turns a line into a filled band `width` units wide, so a line can be erased in the same
        // way as an area.
        QPainterPathStroker stroker(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        cut(stroker.createStroke(path));
    }

private:
    QPainter& painter_;
    QColor colour_;
};

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF& point : points) {
        // The first point starts the path and each later point adds a segment; an empty list gives
        // an empty path.
        if (path.elementCount() == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath plus(QPointF centre, qreal arm)
{
    QPainterPath path = polyline({centre - QPointF(arm, 0), centre + QPointF(arm, 0)});
    // A separate subpath, so the two arms cross without being joined.
    path.addPath(polyline({centre - QPointF(0, arm), centre + QPointF(0, arm)}));
    return path;
}

// Sits just off the photo frame's lower-right corner, which the frame at (2, 4, 17, 14) puts at
// (19, 18).
constexpr QPointF badgeCentre{18.5, 18.5};

// A framed landscape with a filled disc over its lower-right corner, for a badge to be cut into.
void photoWithBadge(Glyph& glyph)
{
    glyph.stroke(roundedRect(QRectF(2, 4, 17, 14), 2.5));
    glyph.stroke(polyline({{4.5, 15.5}, {9, 10.5}, {12, 13.5}, {14, 11.5}, {16.5, 14}}));
    glyph.fill(circle({14.5, 7.8}, 1.5));
    // Cutting a disc of radius 6.3 before filling one of radius 5 leaves a transparent gap 1.3
    // units wide between the frame and the badge. Callers then cut their mark into the disc.
    glyph.cut(circle(badgeCentre, 6.3));
    glyph.fill(circle(badgeCentre, 5));
}

// A U-turn arrow from the right going round to the left; mirrored for the forward arrow.
QPainterPath uTurn(bool forward)
{
    QPainterPath path;
    path.moveTo(4, 9);
    path.lineTo(14.5, 9);
    path.cubicTo(18, 9, 20.5, 11.5, 20.5, 14.5);
    path.cubicTo(20.5, 17.5, 18, 20, 14.5, 20);
    path.lineTo(10, 20);
    path.addPath(polyline({{8.5, 4.5}, {4, 9}, {8.5, 13.5}}));
    // The transform maps x to 24 − x, so the shaft's start at x 4 moves to x 20 and the arrow
    // turns the other way.
    return forward ? QTransform(-1, 0, 0, 1, grid, 0).map(path) : path;
}

// A tray from `top` to `bottom`, with the dip of its floor.
QPainterPath trayBox(qreal top, qreal bottom)
{
    // For trayBox(13, 21) the floor is at 16.5 and dips to 18.5 between x 9.5 and 14.5; the top of
    // the box stays open.
    const qreal floor = bottom - 4.5;
    QPainterPath path = polyline({{3, top}, {3, bottom}, {21, bottom}, {21, top}});
    path.addPath(polyline({{3, floor}, {8, floor}, {9.5, floor + 2}, {14.5, floor + 2}, {16, floor}, {21, floor}}));
    return path;
}

QPainterPath magnifyingGlass()
{
    QPainterPath path = circle({10, 10}, 6.8);
    path.addPath(polyline({{15, 15}, {21, 21}}));
    return path;
}

void paint(Symbol symbol, Glyph& glyph)
{
    switch (symbol) {
    case Symbol::photoBadgePlus:
        photoWithBadge(glyph);
        // The plus is erased from the filled badge and shows the background through it.
        glyph.cutStroke(plus(badgeCentre, 2.4), 1.6);
        return;
    case Symbol::trayAndArrowDown:
        glyph.stroke(trayBox(13, 21));
        glyph.stroke(polyline({{12, 2.5}, {12, 13.5}}));
        glyph.stroke(polyline({{8.5, 10}, {12, 13.5}, {15.5, 10}}));
        return;
    case Symbol::rectangle3Group:
        glyph.stroke(roundedRect(QRectF(2.5, 3.5, 9, 17), 1.5));
        glyph.stroke(roundedRect(QRectF(14, 3.5, 7.5, 7.5), 1.5));
        glyph.stroke(roundedRect(QRectF(14, 13, 7.5, 7.5), 1.5));
        return;
    case Symbol::squareAndArrowUp:
        glyph.stroke(polyline({{8.5, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {15.5, 9}}));
        glyph.stroke(polyline({{12, 2.5}, {12, 15}}));
        glyph.stroke(polyline({{8.5, 6}, {12, 2.5}, {15.5, 6}}));
        return;
    case Symbol::printer:
        glyph.stroke(polyline({{7, 8}, {7, 3}, {17, 3}, {17, 8}}));
        glyph.stroke(roundedRect(QRectF(3, 8, 18, 9), 2));
        // Clears the body's outline where the sheet lies, so the sheet stroked next is not crossed
        // by the body's bottom edge.
        glyph.cut(roundedRect(QRectF(6, 12.5, 12, 9.5), 0));
        glyph.stroke(roundedRect(QRectF(7, 13, 10, 8), 1));
        glyph.fill(circle({17.8, 11}, 1));
        return;
    case Symbol::lockShieldFill: {
        QPainterPath shield;
        shield.moveTo(12, 1.5);
        shield.lineTo(20.5, 4.5);
        shield.lineTo(20.5, 11);
        shield.cubicTo(20.5, 16.5, 16.8, 20, 12, 22.5);
        shield.cubicTo(7.2, 20, 3.5, 16.5, 3.5, 11);
        shield.lineTo(3.5, 4.5);
        shield.closeSubpath();
        glyph.fill(shield);
        QPainterPath shackle;
        shackle.moveTo(9.6, 11.5);
        // A negative sweep runs clockwise, so the arc goes from the left of its rectangle over the
        // top to the right. This makes an arch whose legs come down to the lock body at y 11.5.
        shackle.arcTo(QRectF(9.6, 6.8, 4.8, 5.6), 180, -180);
        shackle.lineTo(14.4, 11.5);
        glyph.cutStroke(shackle, 1.6);
        // The shackle and then the body are erased from the filled shield, leaving the lock as
        // holes.
        glyph.cut(roundedRect(QRectF(8.3, 11, 7.4, 6.2), 1.2));
        return;
    }
    case Symbol::infoCircle:
        glyph.stroke(circle({12, 12}, 9.8));
        glyph.fill(circle({12, 7.6}, 1.35));
        glyph.stroke(polyline({{12, 11}, {12, 16.8}}), 2.1);
        return;
    case Symbol::arrowClockwise: {
        // Clockwise from the upper right round to just right of the top, the head pointing on.
        const QRectF ring(3.5, 3.5, 17, 17);
        QPainterPath arc;
        arc.arcMoveTo(ring, 40);
        // A sweep of −320 from 40° ends at 80°, which leaves the gap in the upper right.
        arc.arcTo(ring, 40, -320);
        glyph.stroke(arc);
        const qreal end = qDegreesToRadians(80.0);
        const QPointF tip(12 + 8.5 * std::cos(end), 12 - 8.5 * std::sin(end));
        // along is the clockwise tangent at 80°, the direction the arc travels at its end. The tip
        // is about (13.5, 3.6), and both barbs sit 3.2 units back along the tangent and 3.2 units
        // to either side, so the head points onward.
        const QPointF along(std::sin(end), std::cos(end));
        const QPointF across(-along.y(), along.x());
        glyph.stroke(polyline({tip + 3.2 * (across - along), tip, tip - 3.2 * (across + along)}));
        return;
    }
    case Symbol::pauseCircle:
        glyph.stroke(circle({12, 12}, 9.8));
        glyph.stroke(polyline({{9.5, 8}, {9.5, 16}}), 2.1);
        glyph.stroke(polyline({{14.5, 8}, {14.5, 16}}), 2.1);
        return;
    case Symbol::waveformPathECG:
        glyph.stroke(polyline({{1.5, 12}, {6, 12}, {8, 8}, {11, 19}, {14.5, 4}, {17, 14}, {18.5, 12}, {22.5, 12}}));
        return;
    case Symbol::rotateRight: {
        glyph.stroke(roundedRect(QRectF(3, 11, 11, 10), 1.5));
        QPainterPath arc;
        arc.moveTo(9, 7.5);
        arc.cubicTo(13, 3.5, 18.5, 4.5, 20, 10);
        glyph.stroke(arc);
        // The head's vertex is (20, 10), where the curve ends.
        glyph.stroke(polyline({{16.8, 9.2}, {20, 10}, {21.2, 6.8}}));
        return;
    }
    case Symbol::arrowUturnBackward:
        glyph.stroke(uTurn(false));
        return;
    case Symbol::arrowUturnForward:
        glyph.stroke(uTurn(true));
        return;
    case Symbol::minusMagnifyingGlass:
        glyph.stroke(magnifyingGlass());
        glyph.stroke(polyline({{6.8, 10}, {13.2, 10}}));
        return;
    case Symbol::plusMagnifyingGlass:
        glyph.stroke(magnifyingGlass());
        glyph.stroke(plus({10, 10}, 3.2));
        return;
    case Symbol::photoBadgeExclamationmark:
        photoWithBadge(glyph);
        // The stem and dot of the exclamation mark are erased from the badge disc.
        glyph.cutStroke(polyline({badgeCentre - QPointF(0, 2.9), badgeCentre + QPointF(0, 0.3)}), 1.6);
        glyph.cut(circle(badgeCentre + QPointF(0, 2.8), 0.95));
        return;
    case Symbol::xmark:
        glyph.stroke(polyline({{5.5, 5.5}, {18.5, 18.5}}), 2.2);
        glyph.stroke(polyline({{18.5, 5.5}, {5.5, 18.5}}), 2.2);
        return;
    case Symbol::arrowUpLeftAndArrowDownRight:
        glyph.stroke(polyline({{5, 5}, {19, 19}}));
        glyph.stroke(polyline({{5, 11.5}, {5, 5}, {11.5, 5}}));
        glyph.stroke(polyline({{12.5, 19}, {19, 19}, {19, 12.5}}));
        return;
    case Symbol::tray:
        glyph.stroke(polyline({{3, 12}, {6.5, 5}, {17.5, 5}, {21, 12}}));
        glyph.stroke(trayBox(12, 20));
        return;
    case Symbol::docRichtext:
        glyph.stroke(polyline({{14, 2.5}, {5, 2.5}, {5, 21.5}, {19, 21.5}, {19, 7.5}, {14, 2.5}, {14, 7.5}, {19, 7.5}}));
        glyph.stroke(polyline({{8, 11}, {16, 11}}), 1.5);
        glyph.stroke(polyline({{8, 14}, {11.5, 14}}), 1.5);
        glyph.stroke(polyline({{8, 17}, {11.5, 17}}), 1.5);
        glyph.fill(roundedRect(QRectF(13, 13.2, 3.6, 4.6), 0.6));
        return;
    case Symbol::rectangleOnRectangleAngled: {
        const QRectF front(2.5, 9, 14, 11);
        // The back sheet is tilted by 14 degrees about (14, 10): translating there, rotating and
        // translating back keeps that point fixed.
        glyph.stroke(QTransform().translate(14, 10).rotate(-14).translate(-14, -10).map(roundedRect(QRectF(7.5, 4, 14, 11), 2)));
        // Clears the back sheet's lines under and 1.6 units around the front sheet, so there is a
        // gap between the two.
        glyph.cut(roundedRect(front.adjusted(-1.6, -1.6, 1.6, 1.6), 3));
        glyph.stroke(roundedRect(front, 2));
        return;
    }
    }
}

} // namespace

QPixmap symbolPixmap(Symbol symbol, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    // The side is rounded to whole device pixels: 15 logical pixels at ratio 1.25 give 18.75,
    // which becomes 19.
    const int side = int(std::lround(pixelSize * devicePixelRatio));
    QPixmap pixmap(side, side);
    // Starts transparent, so only the strokes and fills show and every cut returns pixels to this
    // background.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // With side 48 the scale is 2, so the 24-unit grid fills the pixmap.
        painter.scale(side / grid, side / grid);
        Glyph glyph(painter, colour);
        paint(symbol, glyph);
    }
    // Layouts then see the pixmap as about pixelSize logical pixels, however many device pixels it
    // holds.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(Symbol symbol, int pixelSize, ThemeColour colour)
{
    QIcon icon;
    // Each ratio gets an enabled pixmap in `colour` and a disabled one in the blended disabled
    // text colour.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(symbolPixmap(symbol, pixelSize, colour.color(), ratio), QIcon::Normal);
        icon.addPixmap(symbolPixmap(symbol, pixelSize, VaskelTheme::disabledText(), ratio), QIcon::Disabled);
    }
    return icon;
}

} // namespace vaskel
