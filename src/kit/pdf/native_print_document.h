// Opening a saved roll PDF for direct printing. The file is read twice, by two PDF libraries that
// share no code (qpdf, then poppler), and refused unless both readings show one unencrypted,
// unrotated page whose crop area is the full page and whose physical size the 60-inch roll printer
// can take. The file stays open afterwards, so the bytes that were checked are the bytes that are
// sent to the printer: nothing put in its place under the same name can take its turn.
#pragma once

#include "base/file_descriptor.h"
#include "base/file_url.h"
#include "kit/pdf/native_print_geometry.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>

namespace vaskel {

class NativePrintSource;

namespace NativePrintFactory {

// Opens the PDF that `pdfURL` names and checks it, in this order, throwing VaskelError with the
// first failure's message in the current language:
// 1. a local file URL naming a regular file that opens for reading, and that both qpdf (without
//    recovery; any warning fails it) and poppler open ("Cannot read the PDF to print. ...");
// 2. not encrypted in either reading, even when it opens without a password ("This PDF is
//    encrypted or requires a password. ..."); poppler is asked whether the file is locked before
//    anything else;
// 3. exactly one page in both readings ("Direct printing requires a complete single-page roll
//    PDF. ...");
// 4. /Rotate (inherited values included) an integer multiple of 360 in both readings ("This PDF
//    uses page rotation ...");
// 5. in each reading, the crop box clipped to the media box equal to the media box within 0.01
//    point in origin and size ("The PDF crop area differs from the full page. ...");
// 6. the page's own /UserUnit, when the page dictionary holds one, an integer or real ("The PDF
//    UserUnit is not a valid number. ..."); an inherited value is not looked for;
// 7. NativePrintGeometry from the first reading's media box and user unit, the second reading's
//    media box and the expected sizes (its messages pass through).
// No other error passes through; nothing is written.
NativePrintSource openDocument(const FileURL& pdfURL, std::optional<double> expectedWidthInches,
                               std::optional<double> expectedHeightInches);

} // namespace NativePrintFactory

// A roll PDF that passed every check of openDocument(), held open. Move-only; closes the file
// when destroyed.
class NativePrintSource {
public:
    const NativePrintGeometry& geometry() const { return geometry_; }
    // The checked file's length in bytes.
    std::int64_t size() const { return size_; }

    // Hands every byte of the checked file to `sink`, in order and in chunks of at most 1 MiB,
    // read through the descriptor that both readings used. Throws VaskelError with the "Cannot
    // read the PDF to print" message when the file's length or modification time differs from
    // what was checked (it was written in place since), before the first chunk or after the last,
    // or when it cannot be read; what `sink` throws passes through.
    void readBytes(const std::function<void(std::span<const char>)>& sink) const;

private:
    friend NativePrintSource NativePrintFactory::openDocument(const FileURL&, std::optional<double>,
                                                              std::optional<double>);

    NativePrintSource(FileDescriptor file, std::int64_t size, const std::timespec& modified,
                      const NativePrintGeometry& geometry);

    FileDescriptor file_;
    std::int64_t size_;
    std::timespec modified_;
    NativePrintGeometry geometry_;
};

} // namespace vaskel
