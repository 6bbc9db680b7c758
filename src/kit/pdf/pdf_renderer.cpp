/*
 * Exports one image as a single-page PDF. It checks the settings and destination, then measures
 * the source, decodes it at exactly that size and colour-converts it. Only then does it create a
 * StagedFile and write a white page with the clipped image through PDFWriter. The finished file is
 * read back, and only a file with exactly one page is moved into the destination's place by
 * replaceTarget().
 */
#include "kit/pdf/pdf_renderer.h"

#include "base/staged_file.h"
#include "kit/color/color_processor.h"
#include "kit/image/image_metadata.h"
#include "kit/pdf/pdf_render_steps.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>

namespace vaskel::PDFRenderer {

void render(const FileURL& sourceURL, const DocumentSettings& settings, const QString& title, const FileURL& destination,
            const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
            std::optional<std::int64_t> expectedPixelWidth, std::optional<std::int64_t> expectedPixelHeight)
{
    throwIfInvalid(settings.validationError());
    PDFRenderSteps::requireSeparateDestination(destination, {&sourceURL, 1});
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    {
        // Inside its own block, so only the two dimensions outlive the loaded metadata.
        const ImageMetadata measured = ImageMetadata::load(sourceURL);
        pixelWidth = measured.pixelWidth;
        pixelHeight = measured.pixelHeight;
    }
    // Either expected value may be absent; only the ones given are compared. For example, a width
    // recorded as 4000 and a file now measuring 3999 stops the export.
    if ((expectedPixelWidth && *expectedPixelWidth != pixelWidth) || (expectedPixelHeight && *expectedPixelHeight != pixelHeight)) {
        throw VaskelError::invalid(localizedText(
            "原图尺寸在导入后发生变化。请重新导入作品，让页面比例和四边 2.5 英寸白边重新计算。",
            "The source dimensions changed after import. Import the artwork again to recalculate its page ratio and 2.5-inch borders."));
    }

    std::optional<PDFRenderSteps::FullSizeImage> decoded =
        PDFRenderSteps::decodeFullSize(sourceURL, std::max(pixelWidth, pixelHeight));
    if (!decoded) {
        throw VaskelError::invalid(localizedText("原图不可用。", "The source image is unavailable."));
    }
    if (decoded->raster.width != pixelWidth || decoded->raster.height != pixelHeight) {
        throw VaskelError::invalid(localizedText(
            "系统未能读取原始分辨率，已停止导出以避免自动降低画质。",
            "The system could not read the original resolution. Export was stopped rather than lowering image quality automatically."));
    }
    // The colour conversion runs before any file is created, so a failing conversion leaves
    // nothing on disk.
    const Raster drawn = ColorProcessor::apply(decoded->raster, decoded->profile, colorWorkflow, outputICC);
    // A converted image is drawn instead of the decoded one, which need not stay for the write.
    decoded.reset();

    const Size page = settings.pageSize();
    // Optionals, so that the catch below can tell how far creation got: staged may still be empty
    // if StagedFile itself threw.
    std::optional<StagedFile> staged;
    std::optional<PDFWriter> writer;
    try {
        staged.emplace(destination.path(), "page", ".pdf");
        writer.emplace(staged->path(), page.width, page.height, title, QStringLiteral("velko print vaskel 0.8.4"),
                       PDFCompression{.maskFolder = staged->folder()});
    } catch (const std::filesystem::filesystem_error& error) {
        PDFRenderSteps::throwUncreatable(
            error, staged, localizedText("无法创建 PDF；请检查保存位置的权限。", "Cannot create the PDF. Check permissions at the save location."));
    }
    try {
        // The white fill covers the whole page before the clip is set. The clip sits between
        // saveState() and restoreState(), so it does not outlast the image, and finish() refuses a
        // save without its restore.
        writer->setFillGray(1);
        writer->fillRect({0, 0, page.width, page.height});
        writer->saveState();
        writer->clipRect(settings.contentRect());
        writer->drawImage(drawn, settings.imageRect(drawn.width, drawn.height), PDFRenderSteps::artworkImageOptions(colorWorkflow));
        writer->restoreState();
        writer->finish();
    } catch (const std::filesystem::filesystem_error& error) {
        throw staged->namingTarget(error);
    }
    // Releases the writer's state before the staged file is read back; finish() has already synced
    // and closed the file.
    writer.reset();
    const std::optional<std::vector<Size>> pages = PDFRenderSteps::readPageSizes(staged->path());
    // A read that fails gives no value and is treated the same as a wrong page count.
    if (!pages || pages->size() != 1) {
        throw VaskelError::invalid(localizedText("PDF 完整性验证失败。", "PDF integrity verification failed."));
    }
    // Reached only after the page count has been checked.
    staged->replaceTarget();
}

} // namespace vaskel::PDFRenderer
