/*
 * Paints the roll from a CanvasGeometry that refresh() builds out of the model's layout, zoom,
 * gesture frame length and selection, and passes mouse presses, drags, releases and hiding on to
 * gestures_. refresh() rebuilds and resizes only when one of these or the offered width differs.
 * Otherwise it only repaints pictures whose preview changed. pictures_ records the preview (cache
 * key and reading state) each artwork showed when its picture was last painted in full, and
 * updateChangedPictures() compares against it. previews_ caches scaled, rotated pixmaps per
 * artwork. After each paint, dropFarPreviews() trims both maps to the artworks near the visible
 * area.
 */
#include "app/views/roll/roll_canvas_widget.h"

#include "app/model/artwork_size_text.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/roll/roll_canvas_accessible.h"
#include "app/views/widgets/symbols.h"
#include "base/machine_number.h"
#include "localization/vaskel_language.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace vaskel {

namespace {

// The platform's plain grey, which the trim line and the placeholder are drawn in.
const QColor platformGray(142, 142, 147);
// Alpha of the dashed trim outline drawn around each artwork layer.
constexpr qreal trimOpacity = 0.8;
// Alpha of the grey fill behind a missing preview.
constexpr qreal placeholderOpacity = 0.15;
// Alpha of the black artwork title text.
constexpr qreal titleOpacity = 0.7;
// Gap in pixels between a layer's left edge and its title.
constexpr qreal titleInset = 4;
constexpr qreal handleRadius = 4;
constexpr int handleSymbolSize = 16;
// Pen width of the focus frame, which is inset by half of it.
constexpr int focusFrameWidth = 2;

// Replaces the alpha instead of multiplying it, so the colour's own alpha does not matter.
QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// The pattern is in pen widths, so at 1 px {6, 4} gives 6-px dashes and 4-px gaps. Flat caps keep
// the dashes at exactly that length.
QPen dashedPen(const QColor& colour, QList<qreal> pattern)
{
    QPen pen(colour, 1);
    pen.setDashPattern(pattern);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A pixel extent a widget can take.
int widgetExtent(double pixels)
{
    // Clamps, then rounds up: 1234.2 becomes 1235, negatives become 0, and huge values become
    // QWIDGETSIZE_MAX.
    return int(std::ceil(std::clamp(pixels, 0.0, double(QWIDGETSIZE_MAX))));
}

} // namespace

RollCanvasWidget::RollCanvasWidget(VaskelModel& model, DisplayImageCache& images, QWidget* parent)
    : QWidget(parent),
      model_(model),
      images_(images),
      gestures_(model),
      placeholderSymbol_(symbolPixmap(Symbol::photoBadgeExclamationmark, VaskelTheme::basePixelSize, Qt::black, 2)),
      readingSymbol_(symbolPixmap(Symbol::arrowClockwise, VaskelTheme::basePixelSize, Qt::black, 2)),
      handleSymbol_(symbolPixmap(Symbol::arrowUpLeftAndArrowDownRight, handleSymbolSize, Qt::black, 2))
{
    RollCanvasAccessible::install();
    // The canvas takes focus by Tab only; clicking it does not move the focus.
    setFocusPolicy(Qt::TabFocus);
    // A finer or relinked preview drawn at its place.
    connect(&images, &DisplayImageCache::imageReady, this, &RollCanvasWidget::updateChangedPictures, Qt::QueuedConnection);
}

void RollCanvasWidget::refresh(double offeredWidth)
{
    // Framing holds everything besides the layout that changes the geometry; equal framing and
    // layout skip the rebuild.
    const Framing framing{offeredWidth, model_.rollZoom(), model_.rollGestureFrameLength(), model_.selectedArtworkID()};
    if (geometry_ && framing == framing_ && model_.rollLayout() == layout_) {
        // Previews arriving one by one change nothing else; repainting the whole canvas for each
        // would keep the GUI thread busy.
        updateChangedPictures();
        return;
    }
    framing_ = framing;
    layout_ = model_.rollLayout();
    const double scale = CanvasGeometry::scaleFor(offeredWidth, layout_.widthInches, framing.zoom);
    // The caption is wrapped to the roll's width in pixels (at least 1). Its height is measured
    // first so that the geometry's content size leaves room for it below the roll.
    const int captionWidth = std::max(1, widgetExtent(scale * layout_.widthInches));
    QFont font = labelFont();
    // INT_MAX / 2 acts as a practically unbounded height while keeping the rect's arithmetic from
    // overflowing.
    const int captionHeight = QFontMetrics(font)
                                  .boundingRect(QRect(0, 0, captionWidth, INT_MAX / 2), Qt::AlignRight | Qt::TextWordWrap,
                                                captionText())
                                  .height();
    geometry_.emplace(layout_, offeredWidth, framing.zoom, framing.frozenLength, framing.selection, captionHeight);
    const QSizeF content = geometry_->contentSize();
    // The widget takes exactly the geometry's content size, rounded up, which is what the scroll
    // area scrolls.
    resize(widgetExtent(content.width()), widgetExtent(content.height()));
    // Skipped inside when scale, width and length are unchanged.
    layOutRulerLabels();
    setAccessibleName(rollAccessibleName());
    update();
}

QString RollCanvasWidget::rollAccessibleName() const
{
    return localizedText("%1 英寸卷布画板，导出长度 %2 英寸，%3 幅作品", "%1-inch roll canvas, export length %2 inches, %3 artworks")
        .arg(formatInchesForMessage(layout_.widthInches), formatInchesForMessage(layout_.lengthInches()),
             QString::number(layout_.items.size()));
}

// Static so the accessible children can name an artwork without a canvas instance.
QString RollCanvasWidget::artworkAccessibleName(const RollArtwork& artwork)
{
    return localizedText("%1，画面 %2 乘 %3 英寸，手裁框左侧 %4，距卷首 %5 英寸",
                         "%1, artwork %2 by %3 inches, trim frame %4 inches from the left and %5 inches from the roll "
                         "start")
        .arg(artwork.title, artworkSizeText(artwork.widthInches), artworkSizeText(artwork.heightInches()),
             QString::fromStdString(shortestDecimalText(artwork.xInches)),
             QString::fromStdString(shortestDecimalText(artwork.yInches)));
}

QFont RollCanvasWidget::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(labelPixelSize);
    return font;
}

QString RollCanvasWidget::captionText() const
{
    return localizedText("卷布底部 · %1 英寸 · 最下方作品白边 2.5 英寸", "Roll end · %1 in · Lowest artwork has a 2.5-inch bottom border")
        .arg(formatInchesForMessage(layout_.lengthInches()));
}

// Draws the rulers, the white roll, the artworks (the selected one last, so it lies on top), the
// roll end and the focus frame, in that order.
void RollCanvasWidget::paintEvent(QPaintEvent* event)
{
    if (!geometry_) {
        return;
    }
    const QRectF exposed = event->rect();
    // Updates far apart arrive as one event whose rect spans the artworks between them, which are
    // not painted.
    const QRegion& painted = event->region();
    // The visible area this paint leaves untouched; notePainted uses it to tell a partial repaint
    // from a full one.
    const QRegion unpainted = visibleRegion() - painted;
    QPainter painter(this);
    painter.setFont(labelFont());
    paintRulers(painter, exposed);
    painter.fillRect(geometry_->roll(), Qt::white);
    // The layer is grown by 1 px so an update touching only the outline still repaints the
    // artwork.
    const auto paintExposed = [&](const CanvasGeometry::Artwork& artwork) {
        // The outlines reach a pixel beyond the frame.
        if (painted.intersects(artwork.layer.adjusted(-1, -1, 1, 1).toAlignedRect())) {
            paintArtwork(painter, artwork, layout_.items.at(artwork.index), unpainted);
        }
    };
    for (const CanvasGeometry::Artwork& artwork : geometry_->artworks()) {
        if (!artwork.selected) {
            paintExposed(artwork);
        }
    }
    if (const CanvasGeometry::Artwork* selected = geometry_->selectedArtwork()) {
        paintExposed(*selected);
    }
    paintRollEnd(painter, exposed);
    // The frame follows the visible part, not the whole canvas, and is inset by half the pen width
    // so the 2-px line stays inside it.
    if (hasFocus()) {
        // The keyboard is on the roll: a frame along the part of the canvas on screen.
        painter.setPen(QPen(VaskelTheme::accent.color(), focusFrameWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = focusFrameWidth / 2.0;
        painter.drawRect(QRectF(visibleRegion().boundingRect()).adjusted(inset, inset, -inset, -inset));
    }
    dropFarPreviews();
}

// Two pictures differ when the preview image changes or when the original's reading state flips.
RollCanvasWidget::Picture RollCanvasWidget::pictureOf(const RollArtwork& item, const QImage& image) const
{
    return {image.cacheKey(), model_.readingOriginal(item)};
}

// Only visible artworks are checked; each one never fully painted, or now showing a different
// picture, gets its picture rect repainted.
void RollCanvasWidget::updateChangedPictures()
{
    if (!geometry_) {
        return;
    }
    const QRectF shown = visibleRegion().boundingRect();
    for (const CanvasGeometry::Artwork& artwork : geometry_->artworks()) {
        if (!artwork.layer.intersects(shown)) {
            continue;
        }
        const auto drawn = pictures_.find(artwork.id);
        const RollArtwork& item = layout_.items.at(artwork.index);
        if (drawn == pictures_.end() || drawn->second != pictureOf(item, images_.image(item))) {
            update(artwork.picture.toAlignedRect());
        }
    }
}

// Keeps entries for artworks meeting the visible rect grown by its own size on every side. For
// example, a shown rect of (0, 2000, 800, 600) gives (-800, 1400, 2400, 1800).
void RollCanvasWidget::dropFarPreviews()
{
    // A zoomed-in canvas scrolled through the roll would otherwise keep a large copy of every preview.
    const QRectF shown = visibleRegion().boundingRect();
    const QRectF near = shown.adjusted(-shown.width(), -shown.height(), shown.width(), shown.height());
    std::set<QUuid> kept;
    for (const CanvasGeometry::Artwork& artwork : geometry_->artworks()) {
        if (artwork.layer.intersects(near)) {
            kept.insert(artwork.id);
        }
    }
    std::erase_if(previews_, [&kept](const auto& entry) { return !kept.contains(entry.first); });
    std::erase_if(pictures_, [&kept](const auto& entry) { return !kept.contains(entry.first); });
}

// Focus in and out repaint so the focus frame appears and disappears.
void RollCanvasWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void RollCanvasWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void RollCanvasWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Scrolling moves the canvas under the frame.
    if (hasFocus()) {
        update();
    }
}

const std::vector<RollCanvasWidget::RulerLabel>& RollCanvasWidget::rulerLabels(Qt::Orientation axis) const
{
    return axis == Qt::Horizontal ? horizontalLabels_ : verticalLabels_;
}

// Keyed on scale, width and length, the only inputs the label marks and texts depend on here.
void RollCanvasWidget::layOutRulerLabels()
{
    // A long roll has hundreds of labels, each measured in its font.
    const auto roll = std::tuple(geometry_->scale(), geometry_->widthInches(), geometry_->lengthInches());
    if (labelledRoll_ == roll) {
        return;
    }
    labelledRoll_ = roll;
    horizontalLabels_ = layOutRulerLabels(Qt::Horizontal);
    verticalLabels_ = layOutRulerLabels(Qt::Vertical);
}

// Horizontal marks show formatted inches; vertical ones show the whole-number part. Each label's
// extent along its axis goes to legibleLabels, which picks which ones to keep. Each kept box is
// centred on its mark: "12" measuring 14x16 at centre (100, 8) gets the box (93, 0, 14, 16).
std::vector<RollCanvasWidget::RulerLabel> RollCanvasWidget::layOutRulerLabels(Qt::Orientation axis) const
{
    const bool horizontal = axis == Qt::Horizontal;
    const std::vector<CanvasGeometry::Mark> marks = horizontal ? geometry_->horizontalLabels() : geometry_->verticalLabels();
    const QFontMetricsF metrics(labelFont());
    std::vector<QString> texts;
    std::vector<double> extents;
    for (const CanvasGeometry::Mark& mark : marks) {
        texts.push_back(horizontal ? formatInchesForMessage(mark.inches)
                                   : QString::fromStdString(fixedNumberText(std::trunc(mark.inches), 0)));
        const QSizeF size = metrics.size(Qt::TextSingleLine, texts.back());
        extents.push_back(horizontal ? size.width() : size.height());
    }
    std::vector<RulerLabel> labels;
    for (const std::size_t index : CanvasGeometry::legibleLabels(marks, extents, axis)) {
        const QSizeF size = metrics.size(Qt::TextSingleLine, texts[index]);
        labels.push_back({texts[index], QRectF(marks[index].centre - QPointF(size.width() / 2, size.height() / 2), size)});
    }
    return labels;
}

// The unit label uses the text colour and the rest use the muted colour; labels outside the
// exposed rect are skipped.
void RollCanvasWidget::paintRulers(QPainter& painter, const QRectF& exposed) const
{
    painter.setPen(VaskelTheme::text.color());
    painter.drawText(geometry_->unitLabel(), Qt::AlignCenter, localizedText("英寸", "in"));
    painter.setPen(VaskelTheme::muted.color());
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        for (const RulerLabel& label : rulerLabels(axis)) {
            if (label.box.intersects(exposed)) {
                painter.drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine, label.text);
            }
        }
    }
}

// White fill first, so a missing or transparent preview shows on white; then the picture, the trim
// outline, the selection outline, the title and the handle.
void RollCanvasWidget::paintArtwork(QPainter& painter, const CanvasGeometry::Artwork& artwork, const RollArtwork& item,
                                    const QRegion& unpainted)
{
    painter.fillRect(artwork.layer, Qt::white);
    const Picture picture = paintPicture(painter, artwork, item);
    notePainted(artwork, picture, unpainted);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(dashedPen(withOpacity(platformGray, trimOpacity), {6, 4}));
    painter.drawRect(artwork.layer);
    if (artwork.selected) {
        painter.setPen(QPen(VaskelTheme::accent.color(), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRect(artwork.layer);
    }

    const QFontMetrics metrics = painter.fontMetrics();
    // The title band is one line tall along the layer's top edge. Its elide width is held at 0
    // when the layer is narrower than the inset.
    const QRectF title(artwork.layer.left() + titleInset, artwork.layer.top(), artwork.layer.width() - titleInset,
                       metrics.height());
    painter.setPen(withOpacity(Qt::black, titleOpacity));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(item.title, Qt::ElideRight, int(std::max(0.0, title.width()))));

    // Only artworks whose geometry gives a handle get the accent badge and its symbol.
    if (artwork.handle) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(*artwork.handle, handleRadius, handleRadius);
        painter.fillPath(shape, VaskelTheme::accent.color());
        const QSizeF symbol(handleSymbolSize, handleSymbolSize);
        painter.drawPixmap(QRectF(artwork.handle->center() - QPointF(symbol.width() / 2, symbol.height() / 2), symbol),
                           handleSymbol_, QRectF(handleSymbol_.rect()));
        painter.restore();
    }
}

// With no image, draws the grey placeholder and a badge, and returns the picture so its state is
// still recorded.
RollCanvasWidget::Picture RollCanvasWidget::paintPicture(QPainter& painter, const CanvasGeometry::Artwork& artwork,
                                                         const RollArtwork& item)
{
    const QImage source = images_.image(item);
    const Picture picture = pictureOf(item, source);
    if (source.isNull()) {
        painter.fillRect(artwork.picture, withOpacity(platformGray, placeholderOpacity));
        const QSizeF symbol(VaskelTheme::basePixelSize, VaskelTheme::basePixelSize);
        // The warning only once the original could not be read.
        const QPixmap& badge = picture.reading ? readingSymbol_ : placeholderSymbol_;
        painter.drawPixmap(QRectF(artwork.picture.center() - QPointF(symbol.width() / 2, symbol.height() / 2), symbol),
                           badge, QRectF(badge.rect()));
        return picture;
    }
    const QPixmap& preview = scaledPreview(artwork, source);
    // An empty scaled size yields a null pixmap, and nothing is drawn.
    if (preview.isNull()) {
        return picture;
    }
    const QSizeF fitted = CanvasGeometry::fitted(source.size(), artwork.fitBox);
    // Odd quarter turns swap the sides: a 200x100 fit turned once occupies 100x200, centred in the
    // picture rect.
    const QSizeF footprint = artwork.quarterTurns % 2 == 0 ? fitted : fitted.transposed();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(artwork.picture.center() - QPointF(footprint.width() / 2, footprint.height() / 2), footprint),
                       preview, QRectF(preview.rect()));
    painter.restore();
    return picture;
}

// Records the picture only when its whole area was repainted now. Otherwise, if it changed, the
// old record is dropped and the full area is scheduled, so the rest of the screen catches up.
void RollCanvasWidget::notePainted(const CanvasGeometry::Artwork& artwork, const Picture& picture, const QRegion& unpainted)
{
    const QRect area = artwork.picture.toAlignedRect();
    if (!unpainted.intersects(area)) {
        pictures_.insert_or_assign(artwork.id, picture);
        return;
    }
    // The rest of what is on screen still shows the picture painted before.
    const auto drawn = pictures_.find(artwork.id);
    if (drawn == pictures_.end() || drawn->second != picture) {
        pictures_.erase(artwork.id);
        update(area);
    }
}

// Example: a 1000x800 source fitted to 300x240 at a ratio of 2 is scaled to 600x480. At a ratio of
// 4 it would be 1200x960, which exceeds the source, so 1000x800 is used.
const QPixmap& RollCanvasWidget::scaledPreview(const CanvasGeometry::Artwork& artwork, const QImage& source)
{
    // Device pixels, but never more than the preview has: a larger picture is scaled up as it is
    // drawn, so a zoomed roll does not keep enlarged copies.
    const QSize wanted = (CanvasGeometry::fitted(source.size(), artwork.fitBox) * devicePixelRatioF()).toSize();
    const QSize pixels = wanted.width() > source.width() || wanted.height() > source.height() ? source.size() : wanted;
    ScaledPreview& entry = previews_[artwork.id];
    if (entry.sourceKey == source.cacheKey() && entry.pixels == pixels && entry.quarterTurns == artwork.quarterTurns
        && !entry.pixmap.isNull()) {
        return entry.pixmap;
    }
    // The entry is reset before the empty check, so a null pixmap never counts as a cache hit
    // later.
    entry = ScaledPreview{source.cacheKey(), pixels, artwork.quarterTurns, {}};
    if (pixels.isEmpty()) {
        return entry.pixmap;
    }
    QImage scaled = pixels == source.size() ? source : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Only the remainder modulo 4 is applied, so five quarter turns rotate by 90 degrees.
    if (const std::int64_t turns = artwork.quarterTurns % 4; turns != 0) {
        scaled = scaled.transformed(QTransform().rotate(90.0 * double(turns)));
    }
    entry.pixmap = QPixmap::fromImage(scaled);
    return entry.pixmap;
}

// The dashed roll-end line is drawn on every paint; the caption only when it meets the exposed
// rect.
void RollCanvasWidget::paintRollEnd(QPainter& painter, const QRectF& exposed) const
{
    painter.setPen(dashedPen(VaskelTheme::accent.color(), {8, 4}));
    painter.drawLine(geometry_->rollEnd());
    const QRectF caption = geometry_->caption();
    if (caption.intersects(exposed)) {
        painter.setPen(VaskelTheme::muted.color());
        painter.drawText(caption, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, captionText());
    }
}

// Other buttons, and presses before any geometry exists, go to the base class. A left press hands
// the hit test at the local position and the global position to the gestures.
void RollCanvasWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !geometry_) {
        QWidget::mousePressEvent(event);
        return;
    }
    gestures_.press(geometry_->hitTest(event->position()), event->globalPosition());
}

// Drags are reported in global coordinates together with the current scale, only while the left
// button is held.
void RollCanvasWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (geometry_ && (event->buttons() & Qt::LeftButton)) {
        gestures_.move(event->globalPosition(), geometry_->scale());
    }
}

void RollCanvasWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        gestures_.release();
    }
}

// Hiding the canvas tells the gestures it disappeared, even in the middle of a drag.
void RollCanvasWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    gestures_.disappear();
}

} // namespace vaskel
