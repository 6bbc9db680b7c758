// The one file that is printed: a roll layout as a single-page PDF at actual size, every artwork
// drawn from a fresh full-resolution decode of its source inside its 2.5-inch white border, with
// dashed trim lines to cut along, and for every artwork a record of what was drawn.
#pragma once

#include "base/file_url.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/roll_layout.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_source_audit.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vaskel::RollPDFRenderer {

// Writes `layout` as a PDF to the local file `destination` and returns one audit per artwork, in
// layout order.
//
// The page measures W × L points physically, W the roll width and L the layout's length in inches
// times 72. Its media box is (0, 0, W/u, L/u) with u = max(W, L) / 14400 but at least 1, and when
// u > 1 the page carries /UserUnit u, so rolls longer than 200 inches keep their size. On a white
// page each artwork is painted into its artwork rectangle, turned a quarter clockwise per quarter
// turn about its centre, converted to `outputICC` in app-managed mode (interpolated, with the
// workflow's rendering intent) and as decoded otherwise; on top, every trim frame is stroked in
// 0.45 grey, 0.5 pt wide, butt caps, dashes 6 on 4 off. Document title `title`, creator
// "velko print vaskel 0.8.4 · Roll Layout".
//
// Checks, in order, each a VaskelError in the current language unless said otherwise: the layout's
// export validation; a destination that is no local file or resolves (symbolic links and ".."
// followed) to a source file; an empty layout or an unusable length; the frames on the page; a user
// unit above 75000; then for every artwork, before any file is created, its stamp, a fresh
// measurement, its recorded pixel size and, in app-managed mode, a trial conversion of the
// preview, and its stamp again. While drawing, each source must keep its stamp and its recorded
// size, and again once the file is closed. The finished file is read back with qpdf and must hold
// exactly one page of W × L points (within 0.01) without any warning. Errors of other parts (image
// decoding, colour conversion, the user-unit update) and of the file system
// (std::filesystem::filesystem_error) pass through; one about the PDF being written, or about a
// disk without room to create it, names the destination; any other failure to create it is a
// VaskelError ("Cannot create the roll PDF. Check permissions at the save location.").
//
// The PDF is written as a StagedFile beside the destination (unnamed, or hidden as ".tolve-roll-",
// a UUID, ".pdf") and takes the destination's place only when every check has passed; on any
// failure the destination keeps its bytes and the staged file is removed. A stop requested through `stop` is
// honoured between artworks and between bands of an artwork's rows: the call then throws
// OperationCancelled, with the same cleanup as any failure.
//
// The work is spread over one worker thread per processor: the artworks are measured in parallel,
// and drawn a few at a time, each decoded at full size once on a thread of its own, its rows as
// stored (the placement turns them as the file says), converted, filtered and compressed in bands
// on the workers while the next rows are decoded; the file receives the artworks in layout order,
// a later one waiting in memory, up to a bound, while an earlier one is written. A failure is
// always reported for the first failing artwork in layout order. No artwork, and no source file,
// is ever held whole in memory (except what a HEIC or an interlaced PNG decoder needs). In
// driver-managed mode a JPEG that a PDF reader decodes exactly as the program does, and that
// embeds no profile the source gate refused, goes into the PDF as it is, without a second decode:
// its preflight decoded every block of it, and the render refuses it as changed after the
// preflight, before the PDF is finished, unless the bytes copied into the PDF, read once, have the
// checksum of those decoded.
std::vector<RollSourceAudit> render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                    const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                    std::stop_token stop = {});

namespace detail {

// Points between the stages of a render where tests change a source file behind its back.
struct StageHooks {
    // Every artwork has passed the preflight; no file has been created.
    std::function<void()> afterPreflight;
    // Artwork `index` has been decoded and converted but its stamp not yet compared.
    std::function<void(std::size_t index)> whileReading;
    // The PDF is complete and closed; the sources are about to be stamped a last time.
    std::function<void()> afterClose;
    // Rows of artwork `index` up to `rows` have gone to the writer.
    std::function<void(std::size_t index, std::uint32_t rows)> afterBand;
    // How image streams are compressed; tests choose the engine, bands of a few rows, and workers
    // of their own that other work keeps busy (the renderer starts its own when none are given).
    PDFCompression compression;
};

std::vector<RollSourceAudit> render(const RollLayout& layout, const QString& title, const FileURL& destination,
                                    const ColorWorkflow& colorWorkflow, const std::optional<QByteArray>& outputICC,
                                    const StageHooks& hooks, std::stop_token stop = {});

} // namespace detail

} // namespace vaskel::RollPDFRenderer
