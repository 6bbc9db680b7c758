// One image on one page described by page settings, as a verified single-page PDF: the
// single-image counterpart of the roll renderer.
#pragma once

#include "base/file_url.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/document_settings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vaskel::PDFRenderer {

// Writes the image of the local file `sourceURL` to the local file `destination` as a one-page PDF
// of `settings.pageSize()`: a white page, the image at full resolution, converted by
// `colorWorkflow` (to `outputICC` in app-managed mode, with the workflow's rendering intent;
// unchanged otherwise), interpolated, drawn into `settings.imageRect` and clipped to
// `settings.contentRect()` (so a filling image is cropped at the margins). Document title `title`,
// creator "velko print vaskel 0.8.4".
//
// Checks, in order, each a VaskelError in the current language: the page settings; the
// destination, which must be a local file that does not resolve (symbolic links and ".."
// followed) to the source ("The export location cannot overwrite any source artwork. Choose a
// separate PDF file."), checked before the source is read; the image's measurement (its error
// unchanged); the pixel size recorded at import, where one is given; the file opening again as an
// image; a full-size decode of exactly the measured size; the colour conversion (its error
// unchanged); creating the PDF, but for a disk without room to create it; and reading the finished
// file back with qpdf, which must find exactly one page without any warning. Decoding errors and
// file-system errors (std::filesystem::filesystem_error) pass through; one about the PDF being
// written, or about a disk without room to create it, names the destination.
//
// Nothing is created before the image has been decoded and converted. The PDF is written as a
// StagedFile beside the destination (unnamed, or hidden as ".tolve-page-", a UUID, ".pdf") and
// takes the destination's place only once it has been verified; on any failure the destination
// keeps its bytes and the staged file is removed.
void render(const FileURL& sourceURL, const DocumentSettings& settings, const QString& title, const FileURL& destination,
            const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
            std::optional<std::int64_t> expectedPixelWidth, std::optional<std::int64_t> expectedPixelHeight);

} // namespace vaskel::PDFRenderer
