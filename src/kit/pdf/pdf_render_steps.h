// The steps the roll renderer and the single-image page renderer share: a fresh full-size decode
// of an artwork, how an artwork image is painted, what a PDF that could not be begun is reported
// as, and the reading back of a finished PDF.
#pragma once

#include "base/file_url.h"
#include "base/staged_file.h"
#include "kit/color/color_workflow.h"
#include "kit/color/source_color_profile.h"
#include "kit/layout/rect.h"
#include "kit/image/image_source.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/raster.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vaskel::PDFRenderSteps {

// Throws VaskelError "The export location cannot overwrite any source artwork. Choose a separate
// PDF file." in the current language when `destination` names no local file, or names the same
// file as one of `sources` once symbolic links and ".." are resolved on both sides
// (std::filesystem::weakly_canonical). Reads no file's content; a failure to resolve a path
// (std::filesystem::filesystem_error) passes through.
void requireSeparateDestination(const FileURL& destination, std::span<const FileURL> sources);

// Throws what a renderer reports when the PDF it writes beside its destination could not be
// begun with `error`, `staged` being that file when it was made: where the disk has no room for a
// new file (meansFullDisk()), `error` itself naming the destination, as a write that fails there
// later is reported, whether its blocks or its inodes ran out; otherwise VaskelError `uncreatable`.
[[noreturn]] void throwUncreatable(const std::filesystem::filesystem_error& error, const std::optional<StagedFile>& staged,
                                   const QString& uncreatable);

// The image source on the local file `url` names, read once; nothing when the file cannot be read
// or holds no image this program reads.
std::optional<ImageSource> openSource(const FileURL& url);

struct FullSizeImage {
    Raster raster;
    // Detected from the same bytes the raster was decoded from.
    SourceColorProfile profile;
};

// Reads the local file `url` names once, decodes its first image with its longer side at most
// `longerSide` pixels (never upscaled), and detects its profile. Nothing when the file cannot be
// read or holds no image this program reads; decoding errors pass through. The file's bytes are
// released before this returns, so only the raster stays in memory.
std::optional<FullSizeImage> decodeFullSize(const FileURL& url, std::int64_t longerSide);

// Interpolation on; the workflow's rendering intent only when the application manages colour.
PDFImageOptions artworkImageOptions(const ColorWorkflow& workflow);

// The physical size in points of every page of the finished PDF at `path` (its media box times its
// /UserUnit, 1 when absent), read with qpdf without recovery. Nothing when the file does not open,
// a page has no readable media box or a non-numeric /UserUnit, or qpdf warns about anything.
std::optional<std::vector<Size>> readPageSizes(const std::filesystem::path& path);

} // namespace vaskel::PDFRenderSteps
