// Where everything on the roll canvas lies, for one state of the roll: the scale, the rulers and
// their marks, the roll area and the white roll, every artwork's layer, picture and resize handle,
// the roll-end line and its caption. Coordinates are the canvas's logical pixels (the design's
// points) with the origin at the canvas's top-left corner; y grows along the roll.
//
// The canvas reads as a column: the horizontal ruler row (the unit label in the first 28 pixels,
// then the marks over the roll's width), then the vertical ruler column beside the roll area, then
// the roll-end caption; 16 pixels stay free after the roll and below the caption. The roll area
// keeps the length frozen by a running mouse gesture, so the content never shrinks under the
// pointer, while the white roll, the vertical ruler and the end line follow the live length.
#pragma once

#include "kit/layout/roll_layout.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {

class CanvasGeometry {
public:
    // One artwork as drawn: `layer` is its trim frame, `picture` the printed image centred in it,
    // `fitBox` the box its upright preview is fitted into before the quarter turns (the picture's
    // size, width and height swapped for an odd number of turns). Only a selected artwork has a
    // `handle`. `index` is the artwork's place in the layout's items.
    struct Artwork {
        std::size_t index = 0;
        QUuid id;
        QRectF layer;
        QRectF picture;
        QSizeF fitBox;
        std::int64_t quarterTurns = 0;
        bool selected = false;
        std::optional<QRectF> handle;
    };

    // A ruler label: the inches it names and the centre of its text.
    struct Mark {
        double inches = 0;
        QPointF centre;
    };

    enum class Part { body, handle };
    // The artwork under a point and the part of it that was hit.
    struct Hit {
        QUuid id;
        Part part = Part::body;

        friend bool operator==(const Hit&, const Hit&) = default;
    };

    static constexpr double rulerWidth = 28;
    static constexpr double rulerHeight = 24;
    static constexpr double trailingPadding = 16;
    static constexpr double bottomPadding = 16;
    static constexpr double captionGap = 8;
    // The handle is a 16-pixel symbol with 6 pixels around it.
    static constexpr double handleSide = 28;

    // The geometry of `layout` on a canvas offered `offeredWidth` pixels at `zoom`, with the length
    // `frozenLength` held by a running gesture (none without one), the artworks whose identity is
    // `selection` selected and a roll-end caption `captionHeight` pixels high.
    CanvasGeometry(const RollLayout& layout, double offeredWidth, double zoom, std::optional<double> frozenLength,
                   const std::optional<QUuid>& selection, double captionHeight);

    // The least and the most the zoom buttons scale the canvas.
    static constexpr double smallestZoom = 0.2;
    static constexpr double largestZoom = 3.0;

    // Pixels per inch: the roll's width fitted into the offered width less 48 pixels of rulers
    // and margin, at least 1, times the zoom. A fit that is not a number counts as 1.
    static double scaleFor(double offeredWidth, double rollWidthInches, double zoom);
    // Every multiple of 5 inches up to the roll's width, then the width itself when it is not one
    // of them. None for a width that is not a finite number of at least 0.
    static std::vector<double> horizontalMarks(double rollWidthInches);
    // The vertical ruler's step in inches: 5 below 1,000 inches of roll, then the power of ten of
    // a hundredth of the length (10 up to 10,000, 100 up to 100,000, …).
    static double verticalStep(double lengthInches);
    // 0, step, 2 × step, … up to the length. None for a length that is not a finite number of at
    // least 0, so such a roll is drawn without marks.
    static std::vector<double> verticalMarks(double lengthInches);
    // The indices of the labels of one ruler that can be read apart, in order: the first and the
    // last always, any other only when its text keeps `labelGap` pixels from the label kept before
    // it and from the last. `extents` are the texts' lengths along the ruler (`axis`), one per
    // label, each centred on its label's centre.
    static std::vector<std::size_t> legibleLabels(const std::vector<Mark>& labels, const std::vector<double>& extents,
                                                  Qt::Orientation axis);
    static constexpr double labelGap = 4;
    // The size of an image of `imageSize` fitted into `box` with its aspect ratio kept.
    static QSizeF fitted(QSizeF imageSize, QSizeF box);

    double scale() const { return scale_; }
    double widthInches() const { return widthInches_; }
    // The layout's length, and the length the roll area keeps (the frozen one while it is longer).
    double lengthInches() const { return lengthInches_; }
    double displayedLengthInches() const { return displayedLengthInches_; }

    // The whole content; finite, also for a length that is not.
    QSizeF contentSize() const;
    // The unit label's frame at the start of the horizontal ruler row.
    QRectF unitLabel() const;
    QPointF rollOrigin() const { return {rulerWidth, rulerHeight}; }
    // The roll area (the roll's width by the displayed length) and the white roll in it (by the
    // live length); a length that is not a finite number draws as 0.
    QRectF rollArea() const;
    QRectF roll() const;
    // The dashed line across the roll at its live length, and the caption's frame below the area.
    QLineF rollEnd() const;
    QRectF caption() const;
    std::vector<Mark> horizontalLabels() const;
    std::vector<Mark> verticalLabels() const;

    // In the layout's order, later ones drawn above earlier ones, save the selected one, which is
    // drawn above them all: an artwork moved or turned onto a neighbour stays in sight.
    const std::vector<Artwork>& artworks() const { return artworks_; }
    // The selected artwork among artworks(); null when none is.
    const Artwork* selectedArtwork() const;
    // What a press at `point` takes: the handles first, then the artworks, the topmost as drawn
    // first.
    std::optional<Hit> hitTest(QPointF point) const;

private:
    double scale_;
    double widthInches_;
    double lengthInches_;
    double displayedLengthInches_;
    double captionHeight_;
    std::vector<Artwork> artworks_;
};

} // namespace vaskel
