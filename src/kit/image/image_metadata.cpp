/*
 * Measures an image file at import: it opens the file as an ImageSource and swaps width and height
 * for the turned orientations. It derives inches from the resolution that physicalResolution
 * picks, decodes a preview capped by previewMaximum and by the caller's previewSide, and finds the
 * colour profile in that preview. The physical-size note is stored in Chinese, and only
 * localizedPhysicalSizeSource renders it in English, matching the three note shapes against the
 * constants below. Cancellation is checked before the file is read, during the preview and after
 * the profile is found.
 */
#include "kit/image/image_metadata.h"

#include "base/decimal_format.h"
#include "base/operation_cancelled.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>

namespace vaskel {
namespace {

// localizedPhysicalSizeSource recognises a note only by exact comparison with these constants, so
// a stored note written with different text would no longer be translated.
const char* const statedPrefix = "文件标注 ";
const char* const statedSuffix = " ppi";
const char* const unequalNote = "文件两轴 DPI 不一致；按 300 ppi 估算并保持像素比例";
const char* const missingNote = "未标注有效打印尺寸；按 300 ppi 估算";

constexpr double estimatedPPI = 300;

bool usable(const std::optional<double>& dpi)
{
    // Rejects an absent value, NaN, infinity, zero and negative resolutions alike.
    return dpi && std::isfinite(*dpi) && *dpi > 0;
}

// A file that cannot be opened, or whose header cannot be read, is an image that cannot be opened.
ImageSource openSource(const std::filesystem::path& path)
{
    // Turns a filesystem_error into the cannot-read VaskelError, so load throws only the errors
    // its header names; other exceptions pass through unchanged.
    try {
        return ImageSource::open(path);
    } catch (const std::filesystem::filesystem_error&) {
        throw cannotReadImageError();
    }
}

} // namespace

ImageMetadata ImageMetadata::load(const FileURL& url, std::stop_token stop, WorkerPool* workers,
                                  const PreviewSide& previewSide, std::optional<std::uint32_t>* fileChecksum)
{
    throwIfCancelled(stop);
    if (!url.isLocalFile()) {
        throw cannotReadImageError();
    }
    const ImageSource source = openSource(url.path());
    const ImageProperties& properties = source.properties();
    // Orientations 5 to 8 transpose the image: a stored 4000 × 3000 file with orientation 6
    // measures 3000 × 4000.
    const bool turned = properties.orientation >= 5 && properties.orientation <= 8;
    const std::int64_t width = turned ? properties.pixelHeight : properties.pixelWidth;
    const std::int64_t height = turned ? properties.pixelWidth : properties.pixelHeight;
    PhysicalResolution resolution = physicalResolution(properties.dpiWidth, properties.dpiHeight);
    // At the 300 ppi estimate, 3000 × 4000 pixels give 10 × 13.33 inches.
    ImageMetadata measured{url,           width, height, {}, {}, double(width) / resolution.ppi, double(height) / resolution.ppi,
                           std::move(resolution.note), {}};

    // An empty previewSide gives 2400; a request of 0 becomes 1 and a request of 5000 becomes
    // 2400.
    const std::uint32_t side = previewSide ? std::clamp(previewSide(measured), 1U, previewMaximum) : previewMaximum;
    measured.preview = source.raster(side, stop, workers, fileChecksum);
    // The declared profile is judged against the decoded preview, so the preview must exist before
    // this step.
    measured.sourceColorProfile = source.declaredProfile().detectedIn(measured.preview);
    measured.profileName = measured.sourceColorProfile.name;
    throwIfCancelled(stop);
    return measured;
}

Raster ImageMetadata::raster(const ImageSource& source, std::uint32_t maximum)
{
    return source.raster(maximum);
}

PhysicalResolution ImageMetadata::physicalResolution(const std::optional<double>& dpiWidth,
                                                     const std::optional<double>& dpiHeight)
{
    if (!usable(dpiWidth) || !usable(dpiHeight)) {
        return {estimatedPPI, QString::fromUtf8(missingNote)};
    }
    const double x = *dpiWidth;
    const double y = *dpiHeight;
    // Relative tolerance: 300 against 300.0001 differ by 1e-4, below 300.0001 × 1e-6 ≈ 3e-4, so
    // they count as equal and x is kept; 300 against 301 count as unequal.
    if (std::abs(x - y) > std::max(x, y) * 1e-6) {
        return {estimatedPPI, QString::fromUtf8(unequalNote)};
    }
    return {x, QString::fromUtf8(statedPrefix) + formatDecimal(x, 2, /*grouping*/ true) + QString::fromUtf8(statedSuffix)};
}

QString ImageMetadata::localizedPhysicalSizeSource(const QString& note)
{
    // Any language other than English shows the stored note unchanged.
    if (VaskelLanguage::current() != VaskelLanguage::english) {
        return note;
    }
    if (note == QString::fromUtf8(unequalNote)) {
        return QStringLiteral("The file reports different X/Y DPI; estimated at 300 ppi while keeping the pixel aspect ratio");
    }
    if (note == QString::fromUtf8(missingNote)) {
        return QStringLiteral("No valid print dimensions reported; estimated at 300 ppi");
    }
    const QString prefix = QString::fromUtf8(statedPrefix);
    const QString suffix = QString::fromUtf8(statedSuffix);
    // A stated-resolution note keeps its formatted number and suffix and gets the English prefix;
    // a note of any other shape is returned as it stands.
    if (note.startsWith(prefix) && note.endsWith(suffix)) {
        // The prefix and suffix may overlap in a short note; then nothing lies between them.
        const qsizetype between = std::max<qsizetype>(note.size() - prefix.size() - suffix.size(), 0);
        return QStringLiteral("File metadata: ") + note.mid(prefix.size(), between) + suffix;
    }
    return note;
}

} // namespace vaskel
