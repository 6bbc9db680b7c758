// An image file with what the reader reports about its first image and the ICC profile it
// declares: the stand-in for the platform's image source. The file is read a piece at a time as
// its decoder asks, never mapped and never held whole; properties, preview, full-size rows and
// profile detection all come from the file opened once.
#pragma once

#include "base/byte_source.h"
#include "kit/color/source_color_profile.h"
#include "kit/image/image_format.h"
#include "kit/image/row_sink.h"
#include "kit/raster.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace vaskel {

class WorkerPool;

class ImageSource {
public:
    // Opens a regular file (a FIFO or device is refused without being opened) and reads its
    // properties and declared profile. Throws std::filesystem::filesystem_error when the file
    // cannot be opened or read, and cannotReadImageError() when it is no JPEG, PNG, TIFF or HEIC
    // image with readable dimensions of at least 1 × 1.
    static ImageSource open(const std::filesystem::path& path);
    // The same for bytes already in memory.
    static ImageSource fromBytes(QByteArray data);

    ImageFormat format() const { return format_; }
    // The file, for readers that need more of it than this source gives.
    const ByteSource& file() const { return file_; }
    const ImageProperties& properties() const { return properties_; }
    // The ICC profile the file declares, found as detectSourceColorProfile() finds it in the
    // file's bytes, whatever its colour model, as the source gate judges it
    // (SourceColorProfile::gated): untagged when the gate refuses it, just as for a file that
    // declares none (HEIC files declare none here). The gate runs once, when the file is opened.
    const SourceColorProfile& declaredProfile() const { return declaredProfile_; }
    // Whether the file declares a profile that the gate refused. Nothing this source gives carries
    // it, but the file's own bytes still do.
    bool declaresRefusedProfile() const { return declaresRefusedProfile_; }

    // The first image with its orientation applied, scaled so that its longer side is at most
    // `maximum` pixels (never upscaled); with `maximum` equal to the longer side, the image at full
    // size. Tagged with the file's embedded profile when the gate accepted it and the profile's
    // colour model is the raster's. Throws cannotDecodeImageError() (also when the file can no
    // longer be read), and OperationCancelled once `stop` is requested (looked at every few rows).
    // Formats that can (TIFF in strips) decode parts of the image on `workers`. With
    // `fileChecksum`, a JPEG also gives the CRC-32 of the whole file as its decoder read it
    // (FileChecksum), and the other formats nothing: a file that shows that checksum later holds
    // the very bytes whose every block decoded without fault, and decodes without fault at any
    // size.
    Raster raster(std::uint32_t maximum, std::stop_token stop = {}, WorkerPool* workers = nullptr,
                  std::optional<std::uint32_t>* fileChecksum = nullptr) const;

    // The first image at full size as its rows are stored (its orientation not applied), without
    // ever holding it whole: once the header is read, `open` is given the layout of the rows
    // (pixels absent, tagged as raster() would tag it) and returns the sink that takes them, top to
    // bottom. Throws cannotDecodeImageError() as raster() does, and passes on what `open` and the
    // sink throw. Formats that can (TIFF in strips) decode parts of the image on `workers`.
    void decodeRows(const std::function<RowSink&(const Raster& layout)>& open, WorkerPool* workers = nullptr) const;

    // Tags `raster` with the declared profile when the gate accepted it and its colour model is the
    // raster's, as raster() and decodeRows() tag what they make.
    void tag(Raster& raster) const;

private:
    explicit ImageSource(ByteSource file);

    ByteSource file_;
    ImageFormat format_ = ImageFormat::jpeg;
    ImageProperties properties_;
    SourceColorProfile declaredProfile_;
    bool declaresRefusedProfile_ = false;
};

} // namespace vaskel
