/*
 * Holds one wrapped QImage per artwork id, kept while its source is the very buffer that the
 * model's current preview holds. It also folds every view's drawing density into one PreviewView
 * for the model. image() fills entries on demand, and the artworkPreviewChanged connection drops
 * stale ones. setDrawing and setCanvas record drawings keyed by widget, and a destroyed
 * connection, made once per widget, forgets that widget and tells the model again.
 */
#include "app/views/roll/display_image_cache.h"

#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace vaskel {

DisplayImageCache::DisplayImageCache(VaskelModel& model, QObject* parent) : QObject(parent), model_(model)
{
    connect(&model, &VaskelModel::artworkPreviewChanged, this, &DisplayImageCache::dropStaleEntry);
}

QImage DisplayImageCache::image(const RollArtwork& artwork)
{
    const ImageMetadata* metadata = model_.metadata(artwork);
    if (!metadata || !metadata->preview.pixels) {
        return {};
    }
    const Raster& preview = metadata->preview;
    if (const auto found = entries_.find(artwork.id); found != entries_.end() && found->second.source == preview.pixels) {
        return found->second.image;
    }
    return entries_.insert_or_assign(artwork.id, Entry{preview.pixels, wrap(preview)}).first->second.image;
}

QImage DisplayImageCache::wrap(const Raster& display)
{
    // Only 8-bit RGB with an alpha other than straight, int-sized, with a buffer holding height
    // rows of bytesPerRow is wrapped. Anything else gives a null image.
    if (!display.pixels || display.bitsPerComponent != 8 || display.model != RasterColorModel::rgb
        || display.alpha == RasterAlpha::straight || !std::in_range<int>(display.width)
        || !std::in_range<int>(display.height) || display.pixels->size() < display.bytesPerRow() * display.height) {
        return {};
    }
    // A heap copy of the shared pointer goes along as the QImage cleanup data. It is deleted with
    // the last image copy, which releases this hold on the pixels.
    auto* keep = new Pixels(display.pixels);
    return QImage((*keep)->data(), int(display.width), int(display.height), qsizetype(display.bytesPerRow()),
                  display.alpha == RasterAlpha::none ? QImage::Format_RGB888 : QImage::Format_RGBA8888_Premultiplied,
                  [](void* pixels) { delete static_cast<Pixels*>(pixels); }, keep);
}

void DisplayImageCache::setDrawing(const QWidget& view, double pixelsPerInch, int leastSide)
{
    recordDrawing(view, pixelsPerInch, leastSide);
    tellModel();
}

void DisplayImageCache::setCanvas(const QWidget& view, double pixelsPerInch, const Rect& visibleInches,
                                  double visiblePixelsPerInch)
{
    recordDrawing(view, pixelsPerInch, 0);
    canvas_ = Canvas{&view, visibleInches, visiblePixelsPerInch * view.devicePixelRatioF()};
    tellModel();
}

void DisplayImageCache::recordDrawing(const QWidget& view, double pixelsPerInch, int leastSide)
{
    const qreal ratio = view.devicePixelRatioF();
    // Converted to device pixels and capped at the uint32 maximum; zero or less becomes 0.
    const double least = leastSide * ratio;
    const std::uint32_t leastPixels =
        least > 0 ? std::uint32_t(std::min(least, double(std::numeric_limits<std::uint32_t>::max()))) : 0;
    const auto [entry, added] = drawings_.insert_or_assign(&view, Drawing{pixelsPerInch * ratio, leastPixels});
    // Connected only when the view is first recorded, so repeated calls do not stack handlers.
    if (added) {
        connect(&view, &QObject::destroyed, this, [this, key = &view] {
            drawings_.erase(key);
            if (canvas_ && canvas_->view == key) {
                canvas_.reset();
            }
            tellModel();
        });
    }
}

void DisplayImageCache::tellModel()
{
    VaskelModel::PreviewView view;
    // Over all views, the largest density and the largest least side win.
    for (const auto& [drawer, drawing] : drawings_) {
        view.pixelsPerInch = std::max(view.pixelsPerInch, drawing.pixelsPerInch);
        view.leastSide = std::max(view.leastSide, drawing.leastSide);
    }
    if (canvas_) {
        view.visibleInches = canvas_->visibleInches;
        view.visiblePixelsPerInch = canvas_->visiblePixelsPerInch;
    }
    // Unchanged values are not sent again.
    if (view != model_.previewView()) {
        model_.setPreviewView(std::move(view));
    }
}

void DisplayImageCache::dropStaleEntry(const QUuid& id)
{
    const auto entry = entries_.find(id);
    if (entry == entries_.end()) {
        return;
    }
    const std::map<QUuid, ImageMetadata>& previews = model_.artworkPreviews();
    const auto preview = previews.find(id);
    if (preview != previews.end() && preview->second.preview.pixels == entry->second.source) {
        return;
    }
    entries_.erase(entry);
    // Only a replaced preview is announced; a removed one just loses its entry.
    if (preview != previews.end()) {
        emit imageReady(id);
    }
}

} // namespace vaskel
