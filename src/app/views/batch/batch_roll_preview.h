// The drawing of a proposed roll in the batch sizing sheet: the whole roll at once, white, scaled
// into the space the sheet gives it, with every artwork's preview in its place and turn, every
// trim frame as a thin dashed outline and every artwork's number in the corner of its border. It
// only reads: the layout it is given and the previews of the model, through the display images,
// which it tells how finely it draws them.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"
#include "kit/layout/roll_layout.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <vector>

namespace vaskel {

class DisplayImageCache;

// Where a layout is drawn in an area of a given size, in the area's pixels.
struct BatchPreviewGeometry {
    struct Artwork {
        // The printed artwork without its border.
        QRectF artwork;
        // The trim frame: the artwork with its 2.5-inch border.
        QRectF trim;
        // The box the preview is fitted into before it is turned: the artwork in the image's own
        // orientation, so the box is the artwork rectangle with width and height swapped for an
        // odd number of turns.
        QSizeF imageBox;
        // Clockwise quarter turns, 0 to 3.
        int quarterTurns = 0;
        // The centre of the artwork's number: the middle of the border's top-left corner.
        QPointF numberCentre;
    };

    // Pixels per inch: the larger scale at which the roll, 12 pixels smaller than the area each
    // way, fits (a roll shorter than an inch counts as one inch long); 0 when the area leaves no
    // room, never negative.
    double scale = 0;
    // The white roll, at the top of the area and centred across it.
    QRectF roll;
    // One entry per artwork of the layout, in list order.
    std::vector<Artwork> artworks;
};

BatchPreviewGeometry previewGeometry(const RollLayout& layout, const QSizeF& area);

class BatchRollPreview : public QWidget {
public:
    BatchRollPreview(VaskelModel& model, DisplayImageCache& images, QWidget* parent = nullptr);

    // The layout drawn; an empty roll until one is set.
    const RollLayout& roll() const { return roll_; }
    void setRoll(const RollLayout& roll);

    // "Optimized preview, 60 inches wide, 42.5 inches long, 3 artworks".
    static QString accessibleLabel(const RollLayout& roll);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tellDrawing();

    DisplayImageCache& images_;
    RollLayout roll_;
    ViewSync sync_;
};

} // namespace vaskel
