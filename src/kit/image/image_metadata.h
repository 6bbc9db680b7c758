// Measuring an image file at import: pixel size after its orientation, physical size from its
// resolution (300 ppi when it states none usable), the colour profile it declares and a preview.
#pragma once

#include "base/file_url.h"
#include "kit/color/source_color_profile.h"
#include "kit/image/image_source.h"
#include "kit/raster.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace vaskel {

class WorkerPool;

// The pixels per inch a physical size is worked out with, and the stored note saying why.
struct PhysicalResolution {
    double ppi = 300;
    QString note;

    friend bool operator==(const PhysicalResolution&, const PhysicalResolution&) = default;
};

struct ImageMetadata {
    FileURL url;
    // As displayed: after the file's orientation.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    QString profileName;
    SourceColorProfile sourceColorProfile;
    double originalWidthInches = 0;
    double originalHeightInches = 0;
    // One of three Chinese notes, stored with the artwork and translated only for display.
    QString physicalSizeSource;
    // At most 2400 pixels on its longer side, orientation applied.
    Raster preview;

    static constexpr std::uint32_t previewMaximum = 2400;

    QString displayProfileName() const { return sourceColorProfile.displayName(); }
    QString physicalSizeSourceLabel() const { return localizedPhysicalSizeSource(physicalSizeSource); }

    // The longer side a preview needs, given the file's measurements (every field but the
    // preview, which is still empty).
    using PreviewSide = std::function<std::uint32_t(const ImageMetadata& measured)>;

    // Measures the local file `url` names. The preview's longer side is at most previewMaximum,
    // and at most what `previewSide` asks for (at least one pixel): the file is decoded at the
    // size closest above it that its format allows, so a small preview of a large file costs
    // less. Throws VaskelError: the cannot-read message when the file cannot be read or holds no
    // readable image, the decode message when its pixels cannot be decoded; OperationCancelled
    // once `stop` is requested (looked at before the file is read, every few rows while the
    // preview is decoded, and after the profile is found). Never returns a partial result.
    // Formats that can (TIFF in strips) decode parts of the image on `workers`. With
    // `fileChecksum`, a JPEG also gives the checksum of the bytes its preview was decoded from,
    // and the other formats nothing (ImageSource::raster()).
    static ImageMetadata load(const FileURL& url, std::stop_token stop = {}, WorkerPool* workers = nullptr,
                              const PreviewSide& previewSide = {}, std::optional<std::uint32_t>* fileChecksum = nullptr);
    // The first image of `source`, orientation applied, longer side at most `maximum`.
    static Raster raster(const ImageSource& source, std::uint32_t maximum);
    // The file's horizontal resolution when both are finite, above 0 and equal within a relative
    // 1e-6 (the note "文件标注 ⟨ppi⟩ ppi", ppi with up to two fraction digits in the user's
    // locale); otherwise 300 with the note of unequal axes or, when either is missing or unusable,
    // of no valid print dimensions.
    static PhysicalResolution physicalResolution(const std::optional<double>& dpiWidth,
                                                 const std::optional<double>& dpiHeight);
    // The note in the current language.
    static QString localizedPhysicalSizeSource(const QString& note);
};

} // namespace vaskel
