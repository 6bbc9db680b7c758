// Giving the single page of a roll PDF that this program has just written the /UserUnit that makes
// a roll longer than 200 inches print at its physical size, with a standard incremental update.
// Used only by the roll renderer, on its own temporary file.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vaskel::RollPDFUserUnit {

// Proves that the file at `path` has the shape the program's PDF writer produces (header 1.3 to
// 1.7; one classic cross-reference table of one subsection from object 0 with line-feed line ends;
// a trailer with /Size and an in-use /Root and without /Prev, /Encrypt or /XRefStm; exactly one
// stream-less page object "N 0 obj << /Type /Page ..." ending in "endobj" and without /UserUnit;
// the size limits), then appends a copy of the page object with "/UserUnit u" (u written with 17
// significant digits) and a one-entry cross-reference section whose trailer points back with
// /Prev, raises a 1.3 to 1.5 header to 1.6, flushes the file to storage and reads it back with
// qpdf, which must find one page whose UserUnit differs from u by less than 1e-10.
// Every refusal, and a failed read-back, throws VaskelError with the "Cannot safely write a
// standard UserUnit" message in the current language. A refused shape writes nothing, so the file
// keeps its bytes; a failed read-back leaves the update in the file, which is why the caller works
// on a temporary file. File errors pass through as std::filesystem::filesystem_error.
void apply(double u, const std::filesystem::path& path);

} // namespace vaskel::RollPDFUserUnit
