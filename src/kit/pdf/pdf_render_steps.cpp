/*
 * Provides the independent steps the renderers share: refusing a destination that is not local or
 * resolves to a source file, reporting a PDF that could not be begun, opening and decoding a
 * source at a bounded size together with its colour profile, building artwork image options, and
 * reading page sizes back from a finished PDF with qpdf. No function keeps state between calls.
 */
#include "kit/pdf/pdf_render_steps.h"

#include "base/full_disk.h"
#include "kit/image/image_metadata.h"
#include "kit/image/image_source.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace vaskel::PDFRenderSteps {
namespace {

// Any value outside the four named cases falls back to RelativeColorimetric, the same name the
// relative case returns.
const char* pdfIntentName(ColorRenderingIntent intent)
{
    switch (intent.value()) {
    case ColorRenderingIntent::perceptual:
        return "Perceptual";
    case ColorRenderingIntent::relativeColorimetric:
        return "RelativeColorimetric";
    case ColorRenderingIntent::saturation:
        return "Saturation";
    case ColorRenderingIntent::absoluteColorimetric:
        return "AbsoluteColorimetric";
    }
    return "RelativeColorimetric";
}

} // namespace

void requireSeparateDestination(const FileURL& destination, std::span<const FileURL> sources)
{
    // Each refusal builds a fresh error, with its text chosen in the current language at throw
    // time.
    const auto refuse = [] {
        return VaskelError::invalid(localizedText("导出位置不能覆盖任何作品原图；请选择单独的 PDF 文件。",
                                                  "The export location cannot overwrite any source artwork. Choose a separate PDF file."));
    };
    if (!destination.isLocalFile()) {
        throw refuse();
    }
    // Only the target is resolved once; each source is resolved inside the loop, so an empty span
    // never touches the sources.
    const std::filesystem::path target = std::filesystem::weakly_canonical(destination.path());
    for (const FileURL& source : sources) {
        if (std::filesystem::weakly_canonical(source.path()) == target) {
            throw refuse();
        }
    }
}

void throwUncreatable(const std::filesystem::filesystem_error& error, const std::optional<StagedFile>& staged,
                      const QString& uncreatable)
{
    // When a staged file exists, its namingTarget() rethrows the error against the destination;
    // without one the original error is rethrown unchanged.
    if (meansFullDisk(error.code())) {
        throw staged ? staged->namingTarget(error) : error;
    }
    throw VaskelError::invalid(uncreatable);
}

std::optional<ImageSource> openSource(const FileURL& url)
{
    // Only filesystem and VaskelError failures become nothing; any other exception thrown while
    // opening propagates to the caller.
    try {
        return ImageSource::open(url.path());
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    } catch (const VaskelError&) {
        return std::nullopt;
    }
}

std::optional<FullSizeImage> decodeFullSize(const FileURL& url, std::int64_t longerSide)
{
    const std::optional<ImageSource> source = openSource(url);
    if (!source) {
        return std::nullopt;
    }
    // A size beyond the decoder's range cannot be decoded as recorded; the caller's size check
    // reports it.
    const auto maximum = std::uint32_t(std::clamp<std::int64_t>(longerSide, 1, std::numeric_limits<std::uint32_t>::max()));
    // Example: a longerSide of 0 or below becomes 1, and 5000000000 becomes 4294967295.
    Raster raster = ImageMetadata::raster(*source, maximum);
    SourceColorProfile profile = source->declaredProfile().detectedIn(raster);
    return FullSizeImage{std::move(raster), std::move(profile)};
}

PDFImageOptions artworkImageOptions(const ColorWorkflow& workflow)
{
    PDFImageOptions options;
    options.interpolate = true;
    // Outside app-managed colour, intent keeps the default of PDFImageOptions.
    if (workflow.mode == ColorManagementMode::appManaged) {
        options.intent = pdfIntentName(workflow.intent);
    }
    return options;
}

std::optional<std::vector<Size>> readPageSizes(const std::filesystem::path& path)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // Without recovery a damaged file throws instead of being rebuilt; warnings are silenced here
    // but checked after parsing.
    pdf.setAttemptRecovery(false);
    std::vector<Size> sizes;
    try {
        pdf.processFile(path.c_str());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            QPDFObjectHandle box = page.getMediaBox();
            QPDFObjectHandle unit = page.getObjectHandle().getKey("/UserUnit");
            if (!box.isRectangle() || !(unit.isNull() || unit.isNumber())) {
                return std::nullopt;
            }
            const QPDFObjectHandle::Rectangle rect = box.getArrayAsRectangle();
            const double scale = unit.isNull() ? 1 : unit.getNumericValue();
            // Example: a media box [612 792 0 0] with /UserUnit 2 gives 1224 by 1584; abs makes
            // reversed corners count.
            sizes.push_back({std::abs(rect.urx - rect.llx) * scale, std::abs(rect.ury - rect.lly) * scale});
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A single warning rejects the result even when every page was read.
    if (pdf.anyWarnings()) {
        return std::nullopt;
    }
    return sizes;
}

} // namespace vaskel::PDFRenderSteps
