// The artworks' previews as the screen draws them. The model keeps every preview in display form
// (8-bit sRGB, no larger than the canvas draws it at its largest zoom), so an image here is the
// model's own pixels seen as a QImage, never a copy, shared by every view that shows the artwork
// (the artwork list, the canvas, the batch preview). The cache also tells the model how fine that
// largest drawing is on the screens there are, for the roll width of the moment.
#pragma once

#include "app/model/vaskel_model.h"

#include <QImage>
#include <QObject>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vaskel {

class DisplayImageCache : public QObject {
    Q_OBJECT

public:
    // Sets the model's previewPixelsPerInch to largestPixelsPerInch() for its roll, and again
    // whenever the roll width changes.
    explicit DisplayImageCache(VaskelModel& model, QObject* parent = nullptr);

    // The display image of `artwork`'s preview while the model holds one that matches the artwork
    // (VaskelModel::metadata) and has pixels; a null image otherwise.
    QImage image(const RollArtwork& artwork);

    // The artworks whose images have been asked for and are still the model's.
    std::size_t size() const { return entries_.size(); }

    // `display` (what toDisplayImage gives) as a QImage over the same pixels, which it keeps alive.
    static QImage wrap(const Raster& display);
    // Device pixels per inch of a roll `rollWidthInches` wide at the canvas's largest zoom on a
    // canvas as wide as the widest screen: no view draws a preview finer than that.
    static double largestPixelsPerInch(double rollWidthInches);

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

    // Drops the entries whose preview the model replaced or no longer holds, announcing the
    // replaced ones.
    void dropStaleEntries();

    VaskelModel& model_;
    std::map<QUuid, Entry> entries_;
};

} // namespace vaskel
