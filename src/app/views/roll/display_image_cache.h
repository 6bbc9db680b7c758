// The artworks' previews as the screen draws them. The model keeps every preview in display form
// (8-bit sRGB, about as large as the views draw it now), so an image here is the model's own
// pixels seen as a QImage, never a copy, shared by every view that shows the artwork (the artwork
// list, the canvas, the batch preview). The views tell the cache how finely they draw, and the
// cache tells the model (VaskelModel::setPreviewView): the finest density any view draws a
// printed inch at, the largest side any draws a preview at however small its artwork, and the
// part of the roll the canvas shows with the density it draws that part at.
#pragma once

#include "app/model/vaskel_model.h"
#include "kit/layout/rect.h"

#include <QImage>
#include <QObject>
#include <QUuid>

class QWidget;

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vaskel {

class DisplayImageCache : public QObject {
    Q_OBJECT

public:
    explicit DisplayImageCache(VaskelModel& model, QObject* parent = nullptr);

    // The display image of `artwork`'s preview while the model holds one that matches the artwork
    // (VaskelModel::metadata) and has pixels; a null image otherwise.
    QImage image(const RollArtwork& artwork);

    // The artworks whose images have been asked for and are still the model's.
    std::size_t size() const { return entries_.size(); }

    // `display` (what toDisplayImage gives) as a QImage over the same pixels, which it keeps alive.
    static QImage wrap(const Raster& display);

    // `view` draws previews with `pixelsPerInch` of its logical pixels for one printed inch, and a
    // preview's longer side with at least `leastSide` logical pixels however small its artwork,
    // until it says otherwise or is destroyed; the model is told them in the view's device pixels.
    void setDrawing(const QWidget& view, double pixelsPerInch, int leastSide = 0);
    // The canvas `view` shows `visibleInches` of the roll (in inches from its top-left corner)
    // with `visiblePixelsPerInch` of its logical pixels for one printed inch, and wants every
    // artwork beyond them drawn with `pixelsPerInch`, as setDrawing() says; until it says
    // otherwise or is destroyed.
    void setCanvas(const QWidget& view, double pixelsPerInch, const Rect& visibleInches, double visiblePixelsPerInch);

signals:
    // The model replaced the preview of the artwork `id`, whose image had been asked for.
    void imageReady(const QUuid& id);

private:
    using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct Entry {
        // The preview's pixels the image shows.
        Pixels source;
        QImage image;
    };

    struct Drawing {
        double pixelsPerInch = 0;
        std::uint32_t leastSide = 0;
    };
    struct Canvas {
        const QObject* view = nullptr;
        Rect visibleInches;
        double visiblePixelsPerInch = 0;
    };

    // Records `view`'s drawing in device pixels, without telling the model.
    void recordDrawing(const QWidget& view, double pixelsPerInch, int leastSide);

    // Drops the entry of the artwork `id` when the model replaced its preview or no longer holds
    // one, announcing a replaced one.
    void dropStaleEntry(const QUuid& id);
    // Tells the model what the views draw now, when that changed.
    void tellModel();

    VaskelModel& model_;
    std::map<QUuid, Entry> entries_;
    std::map<const QObject*, Drawing> drawings_;
    std::optional<Canvas> canvas_;
};

} // namespace vaskel
