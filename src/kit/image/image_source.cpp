#include "kit/image/image_source.h"

#include "base/file_bytes.h"
#include "kit/color/embedded_icc.h"
#include "kit/image/image_decoders.h"
#include "kit/image/raster_builder.h"

#include <new>

namespace vaskel {
namespace {

ImageProperties propertiesOf(ImageFormat format, QByteArrayView data)
{
    switch (format) {
    case ImageFormat::jpeg:
        return jpegProperties(data);
    case ImageFormat::png:
        return pngProperties(data);
    case ImageFormat::tiff:
        return tiffProperties(data);
    case ImageFormat::heic:
        return heifProperties(data);
    }
    throw cannotReadImageError();
}

void decode(ImageFormat format, QByteArrayView data, const RasterRequest& request, const RowSinkFactory& sinks,
            WorkerPool* workers = nullptr)
{
    switch (format) {
    case ImageFormat::jpeg:
        return decodeJpeg(data, request, sinks);
    case ImageFormat::png:
        return decodePng(data, request, sinks);
    case ImageFormat::tiff:
        return decodeTiff(data, request, sinks, workers);
    case ImageFormat::heic:
        return decodeHeif(data, request, sinks);
    }
    throw cannotDecodeImageError();
}

// The ICC profile the file embeds; HEIC profiles are not read, so HEIC rasters stay untagged.
std::optional<QByteArray> embeddedProfile(ImageFormat format, QByteArrayView data)
{
    switch (format) {
    case ImageFormat::jpeg:
        return EmbeddedICC::jpeg(data);
    case ImageFormat::png:
        return EmbeddedICC::png(data);
    case ImageFormat::tiff:
        return EmbeddedICC::tiff(data);
    case ImageFormat::heic:
        break;
    }
    return std::nullopt;
}

// Whether the profile header's colour space (bytes 16 to 19) is the raster's colour model.
bool describesModel(const QByteArray& profile, RasterColorModel model)
{
    if (profile.size() < 20) {
        return false;
    }
    const QByteArrayView space = QByteArrayView(profile).sliced(16, 4);
    switch (model) {
    case RasterColorModel::gray:
        return space == "GRAY";
    case RasterColorModel::rgb:
        return space == "RGB ";
    case RasterColorModel::cmyk:
        return space == "CMYK";
    }
    return false;
}

} // namespace

ImageSource ImageSource::open(const std::filesystem::path& path)
{
    auto bytes = readRegularFile(path);
    if (!bytes) {
        throw cannotReadImageError();
    }
    return fromBytes(std::move(*bytes));
}

ImageSource ImageSource::fromBytes(QByteArray data)
{
    const auto format = sniffImageFormat(data);
    if (!format) {
        throw cannotReadImageError();
    }
    const ImageProperties properties = propertiesOf(*format, data);
    if (properties.pixelWidth < 1 || properties.pixelHeight < 1) {
        throw cannotReadImageError();
    }
    return ImageSource(std::move(data), *format, properties);
}

ImageSource::ImageSource(QByteArray data, ImageFormat format, ImageProperties properties)
    : bytes_(std::move(data)), format_(format), properties_(properties)
{
}

Raster ImageSource::raster(std::uint32_t maximum, std::stop_token stop, WorkerPool* workers) const
{
    try {
        const RasterRequest request = rasterRequest(properties_, maximum);
        Raster raster =
            buildRaster(request, [&](const RowSinkFactory& sinks) { decode(format_, bytes_, request, sinks, workers); },
                        std::move(stop));
        tag(raster);
        return raster;
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

void ImageSource::decodeRows(const std::function<RowSink&(const Raster& layout)>& open, WorkerPool* workers) const
{
    try {
        const RasterRequest request{properties_.pixelWidth, properties_.pixelHeight, 1};
        decode(format_, bytes_, request,
               [&](std::uint32_t width, std::uint32_t height, std::uint8_t bits, RasterColorModel model,
                   RasterAlpha alpha) -> RowSink& {
                   // The header's size is what the caller has checked and placed.
                   if (width != properties_.pixelWidth || height != properties_.pixelHeight) {
                       throw cannotDecodeImageError();
                   }
                   Raster layout{width, height, bits, model, alpha, std::nullopt, nullptr};
                   tag(layout);
                   return open(layout);
               },
               workers);
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

void ImageSource::tag(Raster& raster) const
{
    if (auto profile = embeddedProfile(format_, bytes_); profile && describesModel(*profile, raster.model)) {
        raster.colorProfile = std::move(profile);
    }
}

} // namespace vaskel
