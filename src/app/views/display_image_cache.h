// The artworks' previews as the screen draws them. An artwork's preview becomes a display image
// (8-bit sRGB, RasterDisplay::toDisplayImage) once, away from the GUI thread, and stays cached by
// the artwork's identity for every view that shows it (the artwork list, the canvas, the batch
// preview). Previews are up to 2400 pixels a side, so an image is kept once per artwork, never per
// size it is drawn at; an entry goes as soon as the model replaces or drops that artwork's preview.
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
    explicit DisplayImageCache(VaskelModel& model, QObject* parent = nullptr);

    // The display image of `artwork`'s preview while the model holds one that matches the artwork
    // (VaskelModel::metadata); a null image without such a preview, while the image is being made
    // and when the preview cannot be shown. Asking starts making it; imageReady follows.
    QImage image(const RollArtwork& artwork);

    // The artworks that have an entry, made or being made.
    std::size_t size() const { return entries_.size(); }

    // `display` (what toDisplayImage gives) as a QImage over the same pixels, which it keeps alive.
    static QImage wrap(const Raster& display);

signals:
    // The display image of the artwork `id` has been made.
    void imageReady(const QUuid& id);

private:
    using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct Entry {
        // The preview's pixels the image is made from.
        Pixels source;
        QImage image;
    };

    // Drops the entries whose preview the model replaced or no longer holds.
    void dropStaleEntries();

    VaskelModel& model_;
    std::map<QUuid, Entry> entries_;
};

} // namespace vaskel
