/*
 * Turns one roll layout into canvas pixels. The constructor fixes the scale and the live and
 * displayed lengths, and maps each item's trim rectangle to an Artwork. The const accessors derive
 * every other frame from those fields, so they can be called in any order. Static helpers choose
 * the ruler marks and thin their labels, and hitTest reads the stored artworks from the top down.
 */
#include "app/views/roll/canvas_geometry.h"

#include "kit/layout/print_units.h"

#include <algorithm>
#include <cmath>

namespace vaskel {

namespace {

constexpr double fitMargin = 48;
// With a 12-inch roll the horizontal marks are 0, 5, 10 and 12.
constexpr double horizontalMarkStep = 5;
constexpr double horizontalLabelInset = 8;
constexpr double horizontalLabelY = 12;
constexpr double verticalLabelX = 13;
constexpr double verticalLabelTop = 7;

// A length in pixels as far as it can be drawn: what is not a finite number takes no room.
double drawable(double pixels)
{
    return std::isfinite(pixels) ? pixels : 0;
}

// A layer that fails this is left out of artworks_, so neither drawing nor hit testing ever meets
// it.
bool finiteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

} // namespace

// displayedLengthInches_ keeps the frozen length only while the live one does not exceed it: live
// 40 with frozen 50 shows 50, and live 60 shows 60. A NaN live length shows as NaN. It reads
// lengthInches_, which is declared before it and so is already set.
CanvasGeometry::CanvasGeometry(const RollLayout& layout, double offeredWidth, double zoom,
                               std::optional<double> frozenLength, const std::optional<QUuid>& selection,
                               double captionHeight)
    : scale_(scaleFor(offeredWidth, layout.widthInches, zoom)),
      widthInches_(layout.widthInches),
      lengthInches_(layout.lengthInches()),
      displayedLengthInches_(frozenLength && lengthInches_ <= *frozenLength ? *frozenLength : lengthInches_),
      captionHeight_(captionHeight)
{
    const double border = PrintUnits::whiteBorderInches;
    for (std::size_t index = 0; index < layout.items.size(); ++index) {
        const RollArtwork& item = layout.items[index];
        const Rect trim = item.trimRectInches();
        // At scale 10, a trim at (2, 3) sized 4 by 5 becomes the rect (48, 54, 40, 50).
        const QRectF layer(rulerWidth + scale_ * trim.x, rulerHeight + scale_ * trim.y, scale_ * trim.width,
                           scale_ * trim.height);
        if (!finiteRect(layer)) {
            continue;
        }
        const QRectF picture = layer.adjusted(scale_ * border, scale_ * border, -scale_ * border, -scale_ * border);
        const bool selected = selection == item.id;
        std::optional<QRectF> handle;
        if (selected) {
            handle = QRectF(layer.right() - handleSide, layer.bottom() - handleSide, handleSide, handleSide);
        }
        // index counts layout items, skipped ones included. A negative odd turn count gives -1
        // from %, so it swaps the box too.
        const Artwork artwork{index,
                              item.id,
                              layer,
                              picture,
                              item.rotationQuarterTurns % 2 == 0 ? picture.size() : picture.size().transposed(),
                              item.rotationQuarterTurns,
                              selected,
                              handle};
        artworks_.push_back(artwork);
    }
}

double CanvasGeometry::scaleFor(double offeredWidth, double rollWidthInches, double zoom)
{
    // 1000 offered pixels for a 19-inch roll fit (1000 - 48) / 19 ≈ 50.1 pixels per inch, or ≈
    // 100.2 at zoom 2. 0 / 0 is NaN and counts as 1.
    const double fit = (offeredWidth - fitMargin) / rollWidthInches;
    return (std::isnan(fit) ? 1 : std::max(fit, 1.0)) * zoom;
}

std::vector<double> CanvasGeometry::horizontalMarks(double rollWidthInches)
{
    std::vector<double> marks;
    if (!(std::isfinite(rollWidthInches) && rollWidthInches >= 0)) {
        return marks;
    }
    for (double index = 0; horizontalMarkStep * index <= rollWidthInches; ++index) {
        marks.push_back(horizontalMarkStep * index);
    }
    // For any width of at least 0 the loop pushes 0, so back() has an element. A width of 10 ends
    // on a multiple and adds nothing.
    if (marks.back() != rollWidthInches) {
        marks.push_back(rollWidthInches);
    }
    return marks;
}

double CanvasGeometry::verticalStep(double lengthInches)
{
    // For 2,500 inches, a hundredth is 25, its log10 floors to 1, and the step is 10. Lengths
    // under 100 clamp to 1, which gives 1 and then 5.
    return std::max(std::pow(10.0, std::floor(std::log10(std::max(lengthInches / 100, 1.0)))), 5.0);
}

std::vector<double> CanvasGeometry::verticalMarks(double lengthInches)
{
    std::vector<double> marks;
    if (!(std::isfinite(lengthInches) && lengthInches >= 0)) {
        return marks;
    }
    // The step grows with the length, so there are never more than a thousand marks.
    const double step = verticalStep(lengthInches);
    // 23 inches at step 5 gives 4, so the marks run from 0 to 20. Unlike the horizontal ruler, the
    // length itself is not added.
    const double count = std::floor(lengthInches / step);
    for (double index = 0; index <= count; ++index) {
        marks.push_back(step * index);
    }
    return marks;
}

std::vector<std::size_t> CanvasGeometry::legibleLabels(const std::vector<Mark>& labels, const std::vector<double>& extents,
                                                       Qt::Orientation axis)
{
    Q_ASSERT(labels.size() == extents.size());
    std::vector<std::size_t> legible;
    if (labels.empty()) {
        return legible;
    }
    const auto position = [axis](const Mark& mark) { return axis == Qt::Horizontal ? mark.centre.x() : mark.centre.y(); };
    const auto start = [&](std::size_t index) { return position(labels[index]) - extents[index] / 2; };
    const auto end = [&](std::size_t index) { return position(labels[index]) + extents[index] / 2; };
    const std::size_t last = labels.size() - 1;
    legible.push_back(0);
    for (std::size_t index = 1; index < last; ++index) {
        // Each middle label is measured from the last kept one. Centres 10, 14, 30, 50 with
        // extents 6 drop 14, which starts at 11, before 13 + 4 = 17. They keep 30, since 27 ≥ 17
        // and 33 + 4 ≤ 47.
        if (start(index) >= end(legible.back()) + labelGap && end(index) + labelGap <= start(last)) {
            legible.push_back(index);
        }
    }
    // A single label gives last 0 and is kept only once.
    if (last > 0) {
        legible.push_back(last);
    }
    return legible;
}

QSizeF CanvasGeometry::fitted(QSizeF imageSize, QSizeF box)
{
    return imageSize.scaled(box, Qt::KeepAspectRatio);
}

QSizeF CanvasGeometry::contentSize() const
{
    // At scale 10, a 20 by 50 inch roll with a 14-pixel caption gives 28 + 200 + 16 = 244 wide by
    // 24 + 500 + 8 + 14 + 16 = 562 high.
    return {rulerWidth + drawable(scale_ * widthInches_) + trailingPadding,
            rulerHeight + drawable(scale_ * displayedLengthInches_) + captionGap + captionHeight_ + bottomPadding};
}

QRectF CanvasGeometry::unitLabel() const
{
    return {0, 0, rulerWidth, rulerHeight};
}

QRectF CanvasGeometry::rollArea() const
{
    return {rollOrigin(), QSizeF(drawable(scale_ * widthInches_), drawable(scale_ * displayedLengthInches_))};
}

QRectF CanvasGeometry::roll() const
{
    return {rollOrigin(), QSizeF(drawable(scale_ * widthInches_), drawable(scale_ * lengthInches_))};
}

QLineF CanvasGeometry::rollEnd() const
{
    // Taken from roll(), not rollArea(), so the line marks the live length while the area holds a
    // longer frozen one.
    const QRectF live = roll();
    return {live.bottomLeft(), live.bottomRight()};
}

QRectF CanvasGeometry::caption() const
{
    const QRectF area = rollArea();
    return {area.left(), area.bottom() + captionGap, area.width(), captionHeight_};
}

std::vector<CanvasGeometry::Mark> CanvasGeometry::horizontalLabels() const
{
    const double width = drawable(scale_ * widthInches_);
    std::vector<Mark> labels;
    for (const double inches : horizontalMarks(widthInches_)) {
        // At scale 10 on a 12-inch roll, the labels centre at 8, 50, 100 and 112 rather than at 0
        // and 120 at the ends.
        const double x = std::min(std::max(scale_ * inches, horizontalLabelInset), width - horizontalLabelInset);
        labels.push_back({inches, QPointF(rulerWidth + x, horizontalLabelY)});
    }
    return labels;
}

std::vector<CanvasGeometry::Mark> CanvasGeometry::verticalLabels() const
{
    std::vector<Mark> labels;
    for (const double inches : verticalMarks(lengthInches_)) {
        labels.push_back({inches, QPointF(verticalLabelX, rulerHeight + std::max(scale_ * inches, verticalLabelTop))});
    }
    return labels;
}

const CanvasGeometry::Artwork* CanvasGeometry::selectedArtwork() const
{
    const auto selected = std::ranges::find_if(artworks_, &Artwork::selected);
    return selected == artworks_.end() ? nullptr : &*selected;
}

std::optional<CanvasGeometry::Hit> CanvasGeometry::hitTest(QPointF point) const
{
    for (auto artwork = artworks_.rbegin(); artwork != artworks_.rend(); ++artwork) {
        if (artwork->handle && artwork->handle->contains(point)) {
            return Hit{artwork->id, Part::handle};
        }
    }
    // The selected artwork is drawn above all the others, so where it overlaps a neighbour it
    // wins.
    if (const Artwork* selected = selectedArtwork(); selected && selected->layer.contains(point)) {
        return Hit{selected->id, Part::body};
    }
    for (auto artwork = artworks_.rbegin(); artwork != artworks_.rend(); ++artwork) {
        if (artwork->layer.contains(point)) {
            return Hit{artwork->id, Part::body};
        }
    }
    return std::nullopt;
}

} // namespace vaskel
