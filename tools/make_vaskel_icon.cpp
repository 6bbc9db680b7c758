// Draws the program's icon (resources/VaskelIcon.png): a roll of canvas whose unrolled end carries
// a print inside its white border and dashed trim line. Only shapes and gradients, no text or
// fonts, so the same Qt gives the same bytes. The desktop's icon theme gets the same drawing at its
// smaller sizes (resources/icons/). Build and run by hand:
//   g++ -std=c++20 -fPIC tools/make_vaskel_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_vaskel_icon
//   /tmp/make_vaskel_icon resources/VaskelIcon.png
//   for size in 48 64 128 256; do /tmp/make_vaskel_icon resources/icons/tolve-print-vaskel-$size.png $size; done
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int side = 512;

void drawBackground(QPainter& painter)
{
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, QColor(0x24, 0x5b, 0x8a));
    sky.setColorAt(1, QColor(0x14, 0x2f, 0x4d));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(16, 16, side - 32, side - 32), 96, 96);
}

// The unrolled canvas hanging from the roll, with one print on it.
void drawSheet(QPainter& painter)
{
    const QRectF sheet(118, 200, 276, 250);
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.topRight());
    outline.lineTo(sheet.right(), sheet.bottom() - 10);
    // The loose end curls a little towards the viewer.
    outline.quadTo(sheet.center().x(), sheet.bottom() + 12, sheet.left(), sheet.bottom() - 10);
    outline.closeSubpath();

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawPath(outline.translated(8, 10));
    QLinearGradient cloth(0, sheet.top(), 0, sheet.bottom());
    cloth.setColorAt(0, QColor(0xd8, 0xcd, 0xb4));
    cloth.setColorAt(0.12, QColor(0xf7, 0xf2, 0xe6));
    cloth.setColorAt(1, QColor(0xee, 0xe6, 0xd3));
    painter.setBrush(cloth);
    painter.drawPath(outline);

    // The weave of the canvas.
    painter.save();
    painter.setClipPath(outline);
    painter.setPen(QPen(QColor(0x9c, 0x8b, 0x66, 34), 1));
    for (double x = sheet.left() + 3; x < sheet.right(); x += 6) {
        painter.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom() + 12));
    }
    for (double y = sheet.top() + 3; y < sheet.bottom() + 12; y += 6) {
        painter.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    }
    painter.restore();

    // The print inside its border, and the trim line around the border.
    const QRectF trim = sheet.adjusted(22, 34, -22, -30);
    const QRectF art = trim.adjusted(20, 20, -20, -20);
    QLinearGradient evening(0, art.top(), 0, art.bottom());
    evening.setColorAt(0, QColor(0xf4, 0xa2, 0x59));
    evening.setColorAt(0.6, QColor(0xf7, 0xd0, 0x8a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(evening);
    painter.drawRect(art);
    painter.save();
    painter.setClipRect(art);
    painter.setBrush(QColor(0xe7, 0x6f, 0x51));
    painter.drawEllipse(QPointF(art.left() + art.width() * 0.68, art.top() + art.height() * 0.38), 22, 22);
    QPainterPath farHills;
    farHills.moveTo(art.left(), art.bottom());
    farHills.lineTo(art.left(), art.top() + art.height() * 0.62);
    farHills.cubicTo(art.left() + 60, art.top() + 40, art.left() + 120, art.top() + 110, art.right(), art.top() + 70);
    farHills.lineTo(art.right(), art.bottom());
    painter.setBrush(QColor(0x2a, 0x9d, 0x8f));
    painter.drawPath(farHills);
    QPainterPath nearHills;
    nearHills.moveTo(art.left(), art.bottom());
    nearHills.lineTo(art.left(), art.bottom() - 28);
    nearHills.cubicTo(art.left() + 80, art.bottom() - 70, art.left() + 150, art.bottom() - 10, art.right(), art.bottom() - 46);
    nearHills.lineTo(art.right(), art.bottom());
    painter.setBrush(QColor(0x26, 0x46, 0x53));
    painter.drawPath(nearHills);
    painter.restore();

    QPen dashes(QColor(0x6b, 0x6b, 0x6b), 2.5);
    dashes.setDashPattern({4, 3});
    dashes.setCapStyle(Qt::FlatCap);
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(trim);
}

// The roll lying across the top, its left end facing the viewer.
void drawRoll(QPainter& painter)
{
    const double left = 104;
    const double right = 408;
    const double top = 92;
    const double bottom = 216;
    const double radiusX = 28;
    const double centerY = (top + bottom) / 2;

    QPainterPath body;
    body.moveTo(left, top);
    body.lineTo(right, top);
    body.arcTo(QRectF(right - radiusX, top, 2 * radiusX, bottom - top), 90, -180);
    body.lineTo(left, bottom);
    body.closeSubpath();
    QLinearGradient shade(0, top, 0, bottom);
    shade.setColorAt(0, QColor(0xe9, 0xe0, 0xca));
    shade.setColorAt(0.28, QColor(0xff, 0xfb, 0xf1));
    shade.setColorAt(0.7, QColor(0xe2, 0xd6, 0xbb));
    shade.setColorAt(1, QColor(0xa8, 0x97, 0x72));
    painter.setPen(QPen(QColor(0x7d, 0x6c, 0x4b), 2));
    painter.setBrush(shade);
    painter.drawPath(body);

    // The end face: the wound layers around a cardboard core.
    const QRectF face(left - radiusX, top, 2 * radiusX, bottom - top);
    QRadialGradient endShade(face.center(), bottom - top);
    endShade.setColorAt(0, QColor(0xf5, 0xee, 0xdc));
    endShade.setColorAt(1, QColor(0xd4, 0xc6, 0xa3));
    painter.setBrush(endShade);
    painter.drawEllipse(face);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xb3, 0xa2, 0x7c), 1.5));
    for (double layer = 0.84; layer > 0.3; layer -= 0.11) {
        painter.drawEllipse(QPointF(left, centerY), radiusX * layer, (bottom - top) / 2 * layer);
    }
    painter.setPen(QPen(QColor(0x6e, 0x55, 0x33), 2));
    painter.setBrush(QColor(0xa0, 0x7a, 0x48));
    painter.drawEllipse(QPointF(left, centerY), radiusX * 0.3, (bottom - top) / 2 * 0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3b, 0x2c, 0x1a));
    painter.drawEllipse(QPointF(left, centerY), radiusX * 0.17, (bottom - top) / 2 * 0.17);
}

} // namespace

int main(int argc, char** argv)
{
    const int pixels = argc == 3 ? std::atoi(argv[2]) : side;
    if ((argc != 2 && argc != 3) || pixels < 16 || pixels > side) {
        std::fprintf(stderr, "usage: %s output.png [pixels from 16 to %d]\n", argv[0], side);
        return 2;
    }
    QImage icon(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(double(pixels) / side, double(pixels) / side);
        drawBackground(painter);
        drawSheet(painter);
        drawRoll(painter);
    }
    if (!icon.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
