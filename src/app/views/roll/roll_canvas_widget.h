// The roll as it will be printed, painted in one widget that sits in the board's scroll area: the
// two inch rulers, the white roll, every artwork on its white border with its preview (fitted and
// turned clockwise by its quarter turns) or the grey placeholder, its dashed trim line and its
// title, the selected artwork's accent outline and resize handle, the dashed roll end and its
// caption. The placeholder carries the warning badge, or, while the original is still being read,
// the refresh ring. Texts and pens keep their pixel sizes at every zoom.
//
// The pointer goes to CanvasGestures. The widget takes the keyboard focus by Tab, never by a click;
// while it has it, an accent frame runs along the part of it on screen, the arrow keys nudge the
// selected artwork (through the keyboard view) and Page Up and Page Down scroll the roll. Painting covers only the exposed area, and each artwork's preview
// is scaled and turned once per size it is drawn at, never beyond the preview's own pixels; the
// scaled copies are kept only for the artworks on screen and about a screen around them, and the
// ruler labels only for the scale and roll they were laid out for. For assistive technology the
// canvas names the roll, and each artwork is a child that names itself, its size and its place.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/roll/canvas_gestures.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace vaskel {

class DisplayImageCache;

class RollCanvasWidget : public QWidget {
    Q_OBJECT

public:
    RollCanvasWidget(VaskelModel& model, DisplayImageCache& images, QWidget* parent = nullptr);

    // Re-reads the model for a canvas offered `offeredWidth` pixels: rebuilds the geometry, takes
    // its size and repaints.
    void refresh(double offeredWidth);

    // The roll and geometry last read; the geometry is absent before the first refresh.
    const RollLayout& layout() const { return layout_; }
    const std::optional<CanvasGeometry>& geometry() const { return geometry_; }

    // "60-inch roll canvas, export length 18.333 inches, 3 artworks".
    QString rollAccessibleName() const;
    // "A, artwork 20.00 by 13.333333 inches, trim frame 0.0 inches from the left and 0.0 inches
    // from the roll start": the size in artwork size texts, the place in the shortest decimal form
    // (independent of the locale).
    static QString artworkAccessibleName(const RollArtwork& artwork);

    // A ruler label as drawn: its text and the box the text is centred in.
    struct RulerLabel {
        QString text;
        QRectF box;
    };
    // The labels of the ruler along `axis`, in order; one that would touch its neighbour at a
    // small scale is left out, the two at the ends never are.
    const std::vector<RulerLabel>& rulerLabels(Qt::Orientation axis) const;

    static constexpr int labelPixelSize = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct ScaledPreview {
        qint64 sourceKey = 0;
        QSize pixels;
        std::int64_t quarterTurns = 0;
        QPixmap pixmap;
    };
    // What the geometry was made for besides the layout.
    struct Framing {
        double offeredWidth = 0;
        double zoom = 0;
        std::optional<double> frozenLength;
        std::optional<QUuid> selection;

        friend bool operator==(const Framing&, const Framing&) = default;
    };
    // What an artwork's picture showed when it was painted: its preview image (0 for none), and
    // whether its placeholder said the original was being read.
    struct Picture {
        qint64 image = 0;
        bool reading = false;

        friend bool operator==(const Picture&, const Picture&) = default;
    };

    // Lays the ruler labels out again when the scale or the roll's size changed.
    void layOutRulerLabels();
    std::vector<RulerLabel> layOutRulerLabels(Qt::Orientation axis) const;
    void paintRulers(QPainter& painter, const QRectF& exposed) const;
    // Paints `artwork`; `unpainted` is what this paint leaves of the canvas on screen.
    void paintArtwork(QPainter& painter, const CanvasGeometry::Artwork& artwork, const RollArtwork& item,
                      const QRegion& unpainted);
    // Paints `artwork`'s picture and says what it showed.
    Picture paintPicture(QPainter& painter, const CanvasGeometry::Artwork& artwork, const RollArtwork& item);
    // Remembers `picture` as shown for `artwork` once the paint covered all of it that is on
    // screen; one that covered only part of it and showed another picture than before has the
    // whole of it painted again.
    void notePainted(const CanvasGeometry::Artwork& artwork, const Picture& picture, const QRegion& unpainted);
    void paintRollEnd(QPainter& painter, const QRectF& exposed) const;
    // The preview `source` of `artwork` scaled to the size it is drawn at (at most its own) and
    // turned; cached per artwork.
    const QPixmap& scaledPreview(const CanvasGeometry::Artwork& artwork, const QImage& source);
    // What `item`'s picture shows with `image`, its preview.
    Picture pictureOf(const RollArtwork& item, const QImage& image) const;
    // Repaints the pictures on screen that would now show otherwise than they were painted.
    void updateChangedPictures();
    // Forgets the scaled previews, and the pictures painted, of the artworks that lie more than a
    // screen away from the part of the canvas on screen.
    void dropFarPreviews();
    QFont labelFont() const;
    QString captionText() const;

    VaskelModel& model_;
    DisplayImageCache& images_;
    CanvasGestures gestures_;
    RollLayout layout_;
    Framing framing_;
    std::optional<CanvasGeometry> geometry_;
    std::map<QUuid, ScaledPreview> previews_;
    std::map<QUuid, Picture> pictures_;
    // The ruler labels, and the scale, width and length they were laid out for.
    std::vector<RulerLabel> horizontalLabels_;
    std::vector<RulerLabel> verticalLabels_;
    std::optional<std::tuple<double, double, double>> labelledRoll_;
    QPixmap placeholderSymbol_;
    QPixmap readingSymbol_;
    QPixmap handleSymbol_;
};

} // namespace vaskel
