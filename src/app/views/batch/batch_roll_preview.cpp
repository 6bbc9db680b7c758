/*
 * Draws a proposed roll from a pixel geometry that the free function previewGeometry computes from
 * the layout and the widget's size. The scale from previewScale is also passed to the display
 * image cache whenever the roll or the size changes, so that previews can be prepared at a
 * matching resolution. The widget repaints on roll-facet changes and when an image becomes ready.
 * roll_ itself changes only through setRoll.
 */
#include "app/views/batch/batch_roll_preview.h"

#include "app/model/batch_arrangement_preview.h"
#include "app/views/roll/display_image_cache.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vaskel {
namespace {

constexpr double margin = 12;
constexpr int numberPixelSize = 10;

// Converts a rectangle in roll inches to pixels offset from the roll's top-left corner.
QRectF scaled(const Rect& inches, const QPointF& origin, double scale)
{
    return {origin.x() + inches.x * scale, origin.y() + inches.y * scale, inches.width * scale, inches.height * scale};
}

QPen trimFramePen()
{
    QPen pen(QColor(128, 128, 128), 0.5);
    // In pen widths: 3 pixels on, 2 off.
    pen.setDashPattern({6, 4});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// BatchPreviewGeometry::scale.
double previewScale(const RollLayout& layout, const QSizeF& area)
{
    // Example: an area of 280×240 and a roll 60 inches wide and 42.5 long give across = 268 / 60 ≈
    // 4.467 and along = 228 / 42.5 ≈ 5.365, so the scale is about 4.467.
    const double across = (area.width() - margin) / layout.widthInches;
    // The floor of one inch keeps an empty or very short roll from dividing by zero.
    const double along = (area.height() - margin) / std::max(layout.lengthInches(), 1.0);
    // A length quotient that is no number leaves the width quotient.
    const double scale = along < across ? along : across;
    // A zero width (infinite quotient) or an area smaller than the margin (negative quotient)
    // yields 0 instead.
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

} // namespace

BatchPreviewGeometry previewGeometry(const RollLayout& layout, const QSizeF& area)
{
    const double width = layout.widthInches;
    const double length = layout.lengthInches();
    BatchPreviewGeometry geometry;
    geometry.scale = previewScale(layout, area);
    const double s = geometry.scale;
    // Centred across the area: with the numbers above, x = (280 − 60 × 4.467) / 2 = 6.
    geometry.roll = QRectF((area.width() - width * s) / 2, 0, width * s, length * s);
    const QPointF origin = geometry.roll.topLeft();
    // Half the white border, so the number sits in the middle of the border's top-left corner
    // square.
    constexpr double corner = PrintUnits::whiteBorderInches / 2;
    for (const RollArtwork& item : layout.items) {
        BatchPreviewGeometry::Artwork artwork;
        artwork.artwork = scaled(item.artworkRectInches(), origin, s);
        artwork.trim = scaled(item.trimRectInches(), origin, s);
        // Normalises negative turns as well: −1 gives ((−1 % 4) + 4) % 4 = 3.
        artwork.quarterTurns = int(((item.rotationQuarterTurns % 4) + 4) % 4);
        artwork.imageBox = artwork.quarterTurns % 2 == 0 ? artwork.artwork.size() : artwork.artwork.size().transposed();
        artwork.numberCentre = artwork.trim.topLeft() + QPointF(corner * s, corner * s);
        geometry.artworks.push_back(artwork);
    }
    return geometry;
}

BatchRollPreview::BatchRollPreview(VaskelModel& model, DisplayImageCache& images, QWidget* parent)
    : QWidget(parent), images_(images), sync_(*this, model, VaskelModel::Facet::roll, [this] { update(); })
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&images, &DisplayImageCache::imageReady, this, [this] { update(); });
    // At this point roll_ is still the empty default layout.
    setAccessibleName(accessibleLabel(roll_));
}

void BatchRollPreview::setRoll(const RollLayout& roll)
{
    roll_ = roll;
    setAccessibleName(accessibleLabel(roll_));
    // The cache learns the new scale before the repaint asks it for images.
    tellDrawing();
    update();
}

void BatchRollPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tellDrawing();
}

void BatchRollPreview::tellDrawing()
{
    // Uses the same scale function as paintEvent, so the cache is told exactly the scale that is
    // drawn.
    images_.setDrawing(*this, previewScale(roll_, size()));
}

QString BatchRollPreview::accessibleLabel(const RollLayout& roll)
{
    return localizedText("省布预览，%1 英寸宽，%2 英寸长，%3 幅作品", "Optimized preview, %1 inches wide, %2 inches long, %3 artworks")
        .arg(batchNumber(roll.widthInches), batchNumber(roll.lengthInches()), QString::number(roll.items.size()));
}

QSize BatchRollPreview::sizeHint() const
{
    return {280, 240};
}

QSize BatchRollPreview::minimumSizeHint() const
{
    // A zero minimum lets the sheet shrink the preview fully, and previewScale then returns 0.
    return {0, 0};
}

void BatchRollPreview::paintEvent(QPaintEvent*)
{
    const BatchPreviewGeometry geometry = previewGeometry(roll_, size());
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.fillRect(geometry.roll, Qt::white);

    QFont numberFont = font();
    numberFont.setPixelSize(numberPixelSize);
    numberFont.setWeight(QFont::Normal);
    painter.setFont(numberFont);
    const QPen framePen = trimFramePen();
    // geometry.artworks and roll_.items share indices because previewGeometry fills one entry per
    // item in order.
    for (std::size_t index = 0; index < geometry.artworks.size(); ++index) {
        const BatchPreviewGeometry::Artwork& artwork = geometry.artworks[index];
        // An artwork without a ready image still gets its frame and number.
        if (const QImage image = images_.image(roll_.items[index]); !image.isNull()) {
            // The image is fitted into the unturned box and then rotated about the artwork's
            // centre, so after the turn it fills the artwork rectangle.
            const QSizeF fitted = QSizeF(image.size()).scaled(artwork.imageBox, Qt::KeepAspectRatio);
            painter.save();
            painter.translate(artwork.artwork.center());
            // Clockwise on screen, y growing downwards.
            painter.rotate(90.0 * artwork.quarterTurns);
            painter.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), image);
            painter.restore();
        }
        painter.setPen(framePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(artwork.trim);
        painter.setPen(Qt::black);
        // A 40×20 box centred on numberCentre, wide enough for numbers of several digits.
        const QSizeF box(4 * numberPixelSize, 2 * numberPixelSize);
        const QRectF numberBox(artwork.numberCentre - QPointF(box.width() / 2, box.height() / 2), box);
        // Numbers are 1-based, matching the accessibility names of the sizing rows.
        painter.drawText(numberBox, Qt::AlignCenter, QString::number(index + 1));
    }
}

} // namespace vaskel
