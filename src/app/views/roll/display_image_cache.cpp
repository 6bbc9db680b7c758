#include "app/views/roll/display_image_cache.h"

#include <QWidget>

#include <algorithm>
#include <limits>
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
    if (const auto found = entries_.find(artwork.id); found != entries_.end() && found->second.source == preview.pixels) {
        return found->second.image;
    }
    return entries_.insert_or_assign(artwork.id, Entry{preview.pixels, wrap(preview)}).first->second.image;
}

QImage DisplayImageCache::wrap(const Raster& display)
{
    if (!display.pixels || display.bitsPerComponent != 8 || display.model != RasterColorModel::rgb
        || display.alpha == RasterAlpha::straight || !std::in_range<int>(display.width)
        || !std::in_range<int>(display.height) || display.pixels->size() < display.bytesPerRow() * display.height) {
        return {};
    }
    auto* keep = new Pixels(display.pixels);
    return QImage((*keep)->data(), int(display.width), int(display.height), qsizetype(display.bytesPerRow()),
                  display.alpha == RasterAlpha::none ? QImage::Format_RGB888 : QImage::Format_RGBA8888_Premultiplied,
                  [](void* pixels) { delete static_cast<Pixels*>(pixels); }, keep);
}

void DisplayImageCache::setDrawing(const QWidget& view, double pixelsPerInch, int leastSide)
{
    const qreal ratio = view.devicePixelRatioF();
    const double least = leastSide * ratio;
    const std::uint32_t leastPixels =
        least > 0 ? std::uint32_t(std::min(least, double(std::numeric_limits<std::uint32_t>::max()))) : 0;
    const auto [entry, added] = drawings_.insert_or_assign(&view, Drawing{pixelsPerInch * ratio, leastPixels});
    if (added) {
        connect(&view, &QObject::destroyed, this, [this, key = &view] {
            drawings_.erase(key);
            tellModel();
        });
    }
    tellModel();
}

void DisplayImageCache::setVisibleRoll(const Rect& inches)
{
    visibleRoll_ = inches;
    tellModel();
}

void DisplayImageCache::tellModel()
{
    VaskelModel::PreviewView view{.pixelsPerInch = 0, .leastSide = 0, .visibleInches = visibleRoll_};
    for (const auto& [drawer, drawing] : drawings_) {
        view.pixelsPerInch = std::max(view.pixelsPerInch, drawing.pixelsPerInch);
        view.leastSide = std::max(view.leastSide, drawing.leastSide);
    }
    if (view != model_.previewView()) {
        model_.setPreviewView(std::move(view));
    }
}

void DisplayImageCache::dropStaleEntries()
{
    const std::map<QUuid, ImageMetadata>& previews = model_.artworkPreviews();
    std::vector<QUuid> replaced;
    std::erase_if(entries_, [&](const auto& entry) {
        const auto preview = previews.find(entry.first);
        if (preview == previews.end()) {
            return true;
        }
        if (preview->second.preview.pixels == entry.second.source) {
            return false;
        }
        replaced.push_back(entry.first);
        return true;
    });
    for (const QUuid& id : replaced) {
        emit imageReady(id);
    }
}

} // namespace vaskel
