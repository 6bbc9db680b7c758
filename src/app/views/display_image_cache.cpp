/*
 * Keeps one display image per artwork id, made away from the GUI thread from the model's preview
 * and tied to the exact pixel buffer it came from. image() returns the cached image when its
 * source is the preview's current buffer. Otherwise it stores an entry with an empty image and
 * queues a background conversion; the conversion's callback fills that entry and emits imageReady.
 * When the model reports a roll change, entries whose preview is gone or now uses another buffer
 * are dropped.
 */
#include "app/views/display_image_cache.h"

#include "kit/image/raster_display.h"

#include <QPointer>

#include <utility>

namespace vaskel {

DisplayImageCache::DisplayImageCache(VaskelModel& model, QObject* parent) : QObject(parent), model_(model)
{
    connect(&model, &VaskelModel::changed, this, [this](VaskelModel::Facets facets) {
        if (facets & VaskelModel::Facet::roll) {
            dropStaleEntries();
        }
    });
}

QImage DisplayImageCache::image(const RollArtwork& artwork)
{
    const ImageMetadata* metadata = model_.metadata(artwork);
    if (!metadata || !metadata->preview.pixels) {
        return {};
    }
    const Raster& preview = metadata->preview;
    // A hit depends on the identity of the shared buffer, not on its content. A second ask while
    // the work is running finds the empty entry and returns a null image without queuing the work
    // again.
    if (const auto found = entries_.find(artwork.id); found != entries_.end() && found->second.source == preview.pixels) {
        return found->second.image;
    }
    entries_[artwork.id] = Entry{preview.pixels, {}};
    model_.runInBackground(
        BackgroundPriority::userInitiated, [preview](std::stop_token) { return wrap(RasterDisplay::toDisplayImage(preview)); },
        [cache = QPointer(this), id = artwork.id, source = preview.pixels](Outcome<QImage> outcome) {
            if (!cache) {
                return;
            }
            const auto entry = cache->entries_.find(id);
            // A preview replaced meanwhile has its own image coming; one that cannot be shown
            // stays without an image, so it is not tried again.
            if (entry == cache->entries_.end() || entry->second.source != source || !outcome.succeeded()) {
                return;
            }
            entry->second.image = std::move(outcome.value());
            emit cache->imageReady(id);
        });
    // A runner may finish the work before it returns.
    return entries_.at(artwork.id).image;
}

QImage DisplayImageCache::wrap(const Raster& display)
{
    // Only 8-bit RGB with no alpha or premultiplied alpha, sizes that fit in int and a buffer that
    // holds every row can be wrapped; anything else gives a null image.
    if (!display.pixels || display.bitsPerComponent != 8 || display.model != RasterColorModel::rgb
        || display.alpha == RasterAlpha::straight || !std::in_range<int>(display.width)
        || !std::in_range<int>(display.height) || display.pixels->size() < display.bytesPerRow() * display.height) {
        return {};
    }
    // A heap copy of the shared_ptr keeps the pixels alive for as long as the QImage uses them.
    // The cleanup function deletes it when the last copy of the image goes.
    auto* keep = new Pixels(display.pixels);
    return QImage((*keep)->data(), int(display.width), int(display.height), qsizetype(display.bytesPerRow()),
                  display.alpha == RasterAlpha::none ? QImage::Format_RGB888 : QImage::Format_RGBA8888_Premultiplied,
                  [](void* pixels) { delete static_cast<Pixels*>(pixels); }, keep);
}

void DisplayImageCache::dropStaleEntries()
{
    // An entry is erased when its artwork has no preview or its preview's buffer is no longer the
    // entry's source.
    const std::map<QUuid, ImageMetadata>& previews = model_.artworkPreviews();
    std::erase_if(entries_, [&previews](const auto& entry) {
        const auto preview = previews.find(entry.first);
        return preview == previews.end() || preview->second.preview.pixels != entry.second.source;
    });
}

} // namespace vaskel
