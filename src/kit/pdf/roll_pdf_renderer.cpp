#include "kit/pdf/roll_pdf_renderer.h"

#include "base/operation_cancelled.h"
#include "base/worker_pool.h"
#include "kit/color/color_processor.h"
#include "kit/image/image_metadata.h"
#include "kit/layout/print_units.h"
#include "kit/pdf/file_stamp.h"
#include "kit/pdf/pdf_render_steps.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_pdf_checks.h"
#include "kit/pdf/roll_pdf_user_unit.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace vaskel::RollPDFRenderer {
namespace {

constexpr double largestPageSide = 14400;
constexpr double largestUserUnit = 75000;
constexpr double sizeTolerance = 0.01;
constexpr std::uint64_t lookupTablePixels = std::uint64_t(1) << 24;

VaskelError artworkError(const RollArtwork& artwork, const char* chineseBefore, const char* englishBefore,
                         const char* chineseAfter, const char* englishAfter)
{
    const VaskelLanguage language = VaskelLanguage::current();
    return VaskelError::invalid(language.text(chineseBefore, englishBefore) + artwork.title
                                + language.text(chineseAfter, englishAfter));
}

// The memory of the measurement and of the trial conversion is given back before the next artwork.
FileStamp preflight(const RollArtwork& artwork, const ColorWorkflow& workflow, const std::optional<QByteArray>& outputICC,
                    const std::stop_token& stop)
{
    throwIfCancelled(stop);
    const FileStamp stamp = FileStamp::read(artwork.sourceURL);
    {
        const ImageMetadata measured = ImageMetadata::load(artwork.sourceURL);
        requireDimensions(artwork, measured.pixelWidth, measured.pixelHeight);
        // Workflow and profile errors surface here, before any file exists.
        if (workflow.mode == ColorManagementMode::appManaged) {
            ColorProcessor::apply(measured.preview, measured.sourceColorProfile, workflow, outputICC);
        }
    }
    if (FileStamp::read(artwork.sourceURL) != stamp) {
        throw artworkError(artwork, "作品在预检时发生变化：", "Artwork changed during preflight: ", "。请重新导入。", ". Import it again.");
    }
    return stamp;
}

// Every artwork measured at once; the failure reported is that of the first failing artwork in
// layout order, as if they had been measured one after the other.
std::vector<FileStamp> preflightAll(const RollLayout& layout, const ColorWorkflow& workflow,
                                    const std::optional<QByteArray>& outputICC, WorkerPool& workers,
                                    const std::stop_token& stop)
{
    std::vector<FileStamp> stamps(layout.items.size());
    workers.forEach(layout.items.size(), [&](std::size_t index) {
        stamps[index] = preflight(layout.items[index], workflow, outputICC, stop);
    });
    return stamps;
}

QString colorModelName(RasterColorModel model)
{
    switch (model) {
    case RasterColorModel::cmyk:
        return QStringLiteral("CMYK");
    case RasterColorModel::gray:
        return QStringLiteral("Gray");
    case RasterColorModel::rgb:
        break;
    }
    return QStringLiteral("RGB");
}

struct DrawPass {
    PDFWriter& writer;
    WorkerPool& workers;
    const ColorWorkflow& workflow;
    const std::optional<QByteArray>& outputICC;
    double pageHeight;
    const detail::StageHooks& hooks;
    const std::stop_token& stop;

    RollSourceAudit draw(std::size_t index, const RollArtwork& artwork, const FileStamp& stamp) const
    {
        throwIfCancelled(stop);
        if (FileStamp::read(artwork.sourceURL) != stamp) {
            throw artworkError(artwork, "作品在预检后发生变化：", "Artwork changed after preflight: ", "。请重新导入。",
                               ". Import it again.");
        }
        std::optional<PDFRenderSteps::FullSizeImage> decoded =
            PDFRenderSteps::decodeFullSize(artwork.sourceURL, std::max(artwork.pixelWidth, artwork.pixelHeight));
        if (!decoded) {
            throw artworkError(artwork, "无法重新读取作品：", "Cannot read the artwork again: ", "。", ".");
        }
        const Raster& raster = decoded->raster;
        const std::int64_t pixelWidth = raster.width;
        const std::int64_t pixelHeight = raster.height;
        requireDimensions(artwork, pixelWidth, pixelHeight);
        // The conversion happens band by band on the workers, so no converted copy of the artwork
        // ever exists.
        std::shared_ptr<ColorProcessor::BandConverter> converter =
            ColorProcessor::prepare(raster, decoded->profile, workflow, outputICC);
        // A table of every 8-bit pixel costs as much as converting that many pixels: it pays only
        // for artworks larger than itself.
        if (converter && std::uint64_t(raster.width) * raster.height > lookupTablePixels) {
            converter->buildLookupTable(workers);
        }
        // What is drawn, without holding on to the decoded pixels.
        Raster drawn = converter ? converter->output() : raster;
        drawn.pixels = nullptr;

        const Rect rect = pageRectFromInches(artwork.artworkRectInches(), pageHeight);
        const bool turnedSideways = artwork.rotationQuarterTurns % 2 != 0;
        const double drawnWidth = turnedSideways ? rect.height : rect.width;
        const double drawnHeight = turnedSideways ? rect.width : rect.height;
        const Rect placement{-drawnWidth / 2, -drawnHeight / 2, drawnWidth, drawnHeight};
        PDFImageOptions options = PDFRenderSteps::artworkImageOptions(workflow);
        writer.saveState();
        writer.translate(rect.midX(), rect.midY());
        writer.rotateQuarterTurns(-int(artwork.rotationQuarterTurns));
        if (!converter && decoded->passthrough) {
            // The decode has served its checks; the file's own rows go into the PDF, turned by the
            // placement as the file says.
            Raster stored = drawn;
            if (decoded->orientation >= 5) {
                std::swap(stored.width, stored.height);
            }
            decoded->raster = {};
            options.orientation = decoded->orientation;
            const QByteArray& jpeg = decoded->passthroughJpeg;
            writer.drawJpeg(stored, {reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size())},
                            *decoded->passthrough, placement, options);
        } else {
            writer.beginImage(raster, placement, options, std::move(converter));
            const std::size_t rowBytes = raster.bytesPerRow();
            const std::uint32_t bandRows = writer.bandRows();
            for (std::uint32_t row = 0; row < raster.height; row += bandRows) {
                throwIfCancelled(stop);
                const std::uint32_t count = std::min(bandRows, raster.height - row);
                writer.addImageRows(raster.pixels,
                                    std::span(*raster.pixels).subspan(std::size_t(row) * rowBytes, count * rowBytes));
                if (hooks.afterBand) {
                    hooks.afterBand(index, row + count);
                }
            }
            writer.endImage();
        }
        writer.restoreState();
        decoded->raster = {};
        decoded->passthroughJpeg = {};

        if (hooks.whileReading) {
            hooks.whileReading(index);
        }
        if (FileStamp::read(artwork.sourceURL) != stamp) {
            throw artworkError(artwork, "作品在读取时发生变化：", "Artwork changed while being read: ", "。请重新导入。",
                               ". Import it again.");
        }

        const std::optional<QByteArray>& profileBytes = decoded->profile.embeddedICCData;
        return {
            .artworkID = artwork.id,
            .sourceURL = artwork.sourceURL,
            .sourceProfileName = decoded->profile.name,
            .sourceProfileSHA256 = profileBytes ? std::optional(QString::fromLatin1(
                                                      QCryptographicHash::hash(*profileBytes, QCryptographicHash::Sha256).toHex()))
                                                : std::nullopt,
            .pixelWidth = pixelWidth,
            .pixelHeight = pixelHeight,
            .renderedBitsPerComponent = drawn.bitsPerComponent,
            .renderedColorModel = colorModelName(drawn.model),
        };
    }
};

void strokeTrimLines(PDFWriter& writer, const RollLayout& layout, double pageHeight)
{
    writer.saveState();
    writer.setStrokeGray(0.45);
    writer.setLineWidth(0.5);
    writer.setLineCap(PDFLineCap::butt);
    writer.setDash({6, 4}, 0);
    for (const RollArtwork& artwork : layout.items) {
        writer.strokeRect(pageRectFromInches(artwork.trimRectInches(), pageHeight));
    }
    writer.restoreState();
}

} // namespace

std::vector<RollSourceAudit> render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                    const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                    std::stop_token stop)
{
    return detail::render(layout, title, destination, colorWorkflow, outputICC, {}, std::move(stop));
}

std::vector<RollSourceAudit> detail::render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                            const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                            const StageHooks& hooks, std::stop_token stop)
{
    throwIfInvalid(layout.exportValidationError());
    std::vector<FileURL> sources;
    for (const RollArtwork& artwork : layout.items) {
        sources.push_back(artwork.sourceURL);
    }
    PDFRenderSteps::requireSeparateDestination(destination, sources);

    const double width = layout.widthInches * PrintUnits::pointsPerInch;
    const double length = layout.lengthInches() * PrintUnits::pointsPerInch;
    if (layout.items.empty() || !std::isfinite(width) || !std::isfinite(length) || width <= 0 || length <= 0) {
        throw VaskelError::invalid(localizedText("卷纸排版为空，或自动计算的长度无效。",
                                                 "The roll layout is empty or its calculated length is invalid."));
    }
    validateFrames(layout, {0, 0, width, length});
    const double userUnit = std::max(std::max(width, length) / largestPageSide, 1.0);
    if (!std::isfinite(userUnit) || userUnit > largestUserUnit) {
        throw VaskelError::invalid(
            localizedText("自动卷长超过 PDF 格式的 UserUnit 表达范围；请将作品分为多个卷纸文件。",
                          "The calculated roll length exceeds the PDF UserUnit range. Split the artworks into multiple roll files."));
    }

    WorkerPool workers(hooks.compression.threads);
    // Frame validation has made the ids unique, so a stamp is found by the artwork's position.
    const std::vector<FileStamp> stamps = preflightAll(layout, colorWorkflow, outputICC, workers, stop);
    if (hooks.afterPreflight) {
        hooks.afterPreflight();
    }
    throwIfCancelled(stop);

    PDFRenderSteps::StagedPDF staged(destination.path(), ".tolve-roll-");
    std::vector<RollSourceAudit> audits;
    {
        std::optional<PDFWriter> writer;
        try {
            PDFCompression compression = hooks.compression;
            compression.workers = &workers;
            writer.emplace(staged.path(), width / userUnit, length / userUnit, title,
                           QStringLiteral("velko print vaskel 0.8.4 · Roll Layout"), compression);
        } catch (const std::filesystem::filesystem_error&) {
            throw VaskelError::invalid(localizedText("无法创建卷纸 PDF；请检查保存位置的权限。",
                                                     "Cannot create the roll PDF. Check permissions at the save location."));
        }
        writer->scale(1 / userUnit, 1 / userUnit);
        writer->setFillGray(1);
        writer->fillRect({0, 0, width, length});
        const DrawPass pass{*writer, workers, colorWorkflow, outputICC, length, hooks, stop};
        for (std::size_t index = 0; index < layout.items.size(); ++index) {
            audits.push_back(pass.draw(index, layout.items[index], stamps[index]));
        }
        strokeTrimLines(*writer, layout, length);
        throwIfCancelled(stop);
        writer->finish();
    }
    if (hooks.afterClose) {
        hooks.afterClose();
    }
    throwIfCancelled(stop);

    if (userUnit > 1) {
        RollPDFUserUnit::apply(userUnit, staged.path());
    }
    for (std::size_t index = 0; index < layout.items.size(); ++index) {
        const RollArtwork& artwork = layout.items[index];
        if (FileStamp::read(artwork.sourceURL) != stamps[index]) {
            throw artworkError(artwork, "作品在卷纸导出期间发生变化：", "Artwork changed during roll export: ",
                               "。未替换原导出文件，请重新导入。",
                               ". The previous export was not replaced. Import the artwork again.");
        }
    }
    const std::optional<std::vector<Size>> pages = PDFRenderSteps::readPageSizes(staged.path());
    throwIfCancelled(stop);
    if (!pages || pages->size() != 1 || !(std::abs(pages->front().width - width) < sizeTolerance)
        || !(std::abs(pages->front().height - length) < sizeTolerance)) {
        throw VaskelError::invalid(localizedText("卷纸 PDF 尺寸或完整性验证失败；未替换原导出文件。",
                                                 "Roll PDF size or integrity verification failed. The previous export was not replaced."));
    }
    staged.moveToDestination();
    return audits;
}

} // namespace vaskel::RollPDFRenderer
