// An image file read once into memory, with what the reader reports about its first image: the
// stand-in for the platform's image source. Properties, preview, full-size raster and profile
// detection all come from the same bytes.
#pragma once

#include "kit/image/image_format.h"
#include "kit/image/row_sink.h"
#include "kit/raster.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <stop_token>

namespace vaskel {

class WorkerPool;

class ImageSource {
public:
    // Reads a regular file (a FIFO or device is refused without being read) and its properties.
    // Throws std::filesystem::filesystem_error when the file cannot be read, and
    // cannotReadImageError() when it is no JPEG, PNG, TIFF or HEIC image with readable dimensions
    // of at least 1 × 1.
    static ImageSource open(const std::filesystem::path& path);
    // The same for bytes already in memory.
    static ImageSource fromBytes(QByteArray data);

    ImageFormat format() const { return format_; }
    const QByteArray& bytes() const { return bytes_; }
    const ImageProperties& properties() const { return properties_; }

    // The first image with its orientation applied, scaled so that its longer side is at most
    // `maximum` pixels (never upscaled); with `maximum` equal to the longer side, the image at full
    // size. Tagged with the file's embedded profile when the profile's colour model is the
    // raster's. Throws cannotDecodeImageError(), and OperationCancelled once `stop` is requested
    // (looked at every few rows). Formats that can (TIFF in strips) decode parts of the image on
    // `workers`.
    Raster raster(std::uint32_t maximum, std::stop_token stop = {}, WorkerPool* workers = nullptr) const;

    // The first image at full size as its rows are stored (its orientation not applied), without
    // ever holding it whole: once the header is read, `open` is given the layout of the rows
    // (pixels absent, tagged as raster() would tag it) and returns the sink that takes them, top to
    // bottom. Throws cannotDecodeImageError() as raster() does, and passes on what `open` and the
    // sink throw. Formats that can (TIFF in strips) decode parts of the image on `workers`.
    void decodeRows(const std::function<RowSink&(const Raster& layout)>& open, WorkerPool* workers = nullptr) const;

private:
    ImageSource(QByteArray data, ImageFormat format, ImageProperties properties);
    // Tags `raster` with the file's embedded profile when the profile's colour model is the raster's.
    void tag(Raster& raster) const;

    QByteArray bytes_;
    ImageFormat format_;
    ImageProperties properties_;
};

} // namespace vaskel
