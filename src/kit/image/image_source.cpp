/*
 * Wraps the bytes of one image file. The constructor sniffs the format from the signature, reads
 * the first image's properties with that format's reader, rejects empty dimensions and gates the
 * declared ICC profile once. raster() and decodeRows() both reach the format decoders through
 * decode() and tag what they produce with tag(). Running out of memory while opening becomes the
 * cannot-read error, and while decoding the cannot-decode error.
 */
#include "kit/image/image_source.h"

#include "kit/image/embedded_icc.h"
#include "kit/image/image_decoders.h"
#include "kit/image/raster_builder.h"

#include <new>

namespace vaskel {
namespace {

ImageProperties propertiesOf(ImageFormat format, const ByteSource& data)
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
    // Reached only for a value outside the four enumerators.
    throw cannotReadImageError();
}

void decode(ImageFormat format, const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks,
            WorkerPool* workers = nullptr, std::optional<std::uint32_t>* fileChecksum = nullptr)
{
    // Cleared first, so formats other than JPEG, and any failed decode, leave no earlier checksum
    // behind.
    if (fileChecksum) {
        fileChecksum->reset();
    }
    switch (format) {
    case ImageFormat::jpeg:
        // Only the JPEG decoder receives the checksum, and only the TIFF decoder the worker pool.
        return decodeJpeg(data, request, sinks, fileChecksum);
    case ImageFormat::png:
        return decodePng(data, request, sinks);
    case ImageFormat::tiff:
        return decodeTiff(data, request, sinks, workers);
    case ImageFormat::heic:
        return decodeHeif(data, request, sinks);
    }
    throw cannotDecodeImageError();
}

// The first bytes, enough to tell the formats apart: a HEIC's whole 'ftyp' box with its brands.
QByteArray formatSignature(const ByteSource& data)
{
    // Sixteen bytes hold every fixed signature and, for HEIC, the box size, the "ftyp" type, the
    // major brand and the minor version.
    constexpr std::uint64_t signatureBytes = 16;
    QByteArray head = data.read(0, signatureBytes);
    // A file shorter than 16 bytes is sniffed from what could be read.
    if (head.size() == qsizetype(signatureBytes) && QByteArrayView(head).sliced(4, 4) == "ftyp") {
        // The head holds all 16 bytes here, so the four size bytes are present; a size of 0 means
        // the box runs to the end of the file, so the whole file is read.
        const std::uint64_t boxSize = *EmbeddedICC::uint(head, 0, 4, false);
        return data.read(0, boxSize == 0 ? data.size() : boxSize);
    }
    return head;
}

} // namespace

ImageSource ImageSource::open(const std::filesystem::path& path)
{
    std::optional<ByteSource> file = ByteSource::openRegularFile(path);
    // openRegularFile gives nothing for files it refuses, which become the cannot-read error.
    if (!file) {
        throw cannotReadImageError();
    }
    return ImageSource(std::move(*file));
}

ImageSource ImageSource::fromBytes(QByteArray data)
{
    return ImageSource(ByteSource(std::move(data)));
}

ImageSource::ImageSource(ByteSource file) : file_(std::move(file))
{
    try {
        const auto format = sniffImageFormat(formatSignature(file_));
        if (!format) {
            throw cannotReadImageError();
        }
        format_ = *format;
        properties_ = propertiesOf(format_, file_);
        // A reader reporting a zero width or height makes the file unreadable rather than leaving
        // an empty image to be decoded later.
        if (properties_.pixelWidth < 1 || properties_.pixelHeight < 1) {
            throw cannotReadImageError();
        }
        // HEIC profiles are not read, so HEIC rasters stay untagged.
        const std::optional<QByteArray> declared = EmbeddedICC::declared(file_);
        declaredProfile_ = SourceColorProfile::gated(declared);
        // Records a profile the gate refused, because the untagged declaredProfile_ alone cannot
        // tell it apart from a file that declares none.
        declaresRefusedProfile_ = declared && !declaredProfile_.isTagged();
    } catch (const std::bad_alloc&) {
        throw cannotReadImageError();
    }
}

Raster ImageSource::raster(std::uint32_t maximum, std::stop_token stop, WorkerPool* workers,
                           std::optional<std::uint32_t>* fileChecksum) const
{
    try {
        const RasterRequest request = rasterRequest(properties_, maximum);
        // buildRaster supplies the row sinks and watches `stop`, while decode pushes the scaled
        // rows into them.
        Raster raster = buildRaster(
            request, [&](const RowSinkFactory& sinks) { decode(format_, file_, request, sinks, workers, fileChecksum); },
            std::move(stop));
        // Tagging happens after the build, once the raster's colour model is known.
        tag(raster);
        return raster;
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

void ImageSource::decodeRows(const std::function<RowSink&(const Raster& layout)>& open, WorkerPool* workers) const
{
    try {
        // Requests the stored size with orientation 1, so the rows arrive unscaled and unturned.
        const RasterRequest request{properties_.pixelWidth, properties_.pixelHeight, 1};
        decode(format_, file_, request,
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
    // A profile is attached only when its model matches the raster's; a CMYK profile leaves an RGB
    // raster untagged.
    if (declaredProfile_.describes(raster.model)) {
        raster.colorProfile = declaredProfile_.embeddedICCData;
    }
}

} // namespace vaskel
