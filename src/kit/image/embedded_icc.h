// Finding the ICC profile an image file declares by walking the file's own structure: PNG chunks,
// JPEG marker segments (and the Exif block inside), TIFF and BigTIFF directories. No pixels are
// decoded. Every malformed, truncated, oversized or unexpected structure gives no profile; no read
// ever leaves the given bytes and no value from the file can make offsets wrap.
#pragma once

#include "base/byte_source.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vaskel {

namespace EmbeddedICC {

// The iCCP profile, inflated, or the system sRGB profile for a valid sRGB chunk, whichever comes
// first before the image data.
std::optional<QByteArray> png(QByteArrayView data);
// The APP2 ICC_PROFILE chunks joined in sequence order when they are complete and consistent;
// otherwise the system sRGB profile when the Exif colour space is 1 and no ICC chunk was stored.
std::optional<QByteArray> jpeg(QByteArrayView data);
// The ICC profile entry (tag 34675, type UNDEFINED, 132 bytes to 64 MiB) of IFD0, classic or
// BigTIFF. Only the directory and the profile are read. Throws what ByteSource::read() throws.
std::optional<QByteArray> tiff(const ByteSource& file);
// The profile a file declares, by its first bytes: png() of a PNG's pngHeader(), jpeg() of a
// JPEG's jpegHeader(), tiff() of a TIFF; nothing for any other file. Only the bytes those read are
// read. Throws what ByteSource::read() throws.
std::optional<QByteArray> declared(const ByteSource& file);
// The bytes before the entropy-coded data of a JPEG's first scan (the marker segments a reader of
// the header looks at, and two bytes more); where the markers are damaged, up to and just past the
// damage: every reader of the markers gives the same answer for them as for the whole file.
QByteArray jpegHeader(const ByteSource& file);
// The bytes of a PNG before its first IDAT or IEND chunk and that chunk's header; where a chunk does
// not fit in the file, up to and including its header.
QByteArray pngHeader(const ByteSource& file);
// Whether the Exif block (a TIFF structure) says ColorSpace = 1 in its Exif directory.
bool exifDeclaresSRGB(QByteArrayView block);

// The unsigned number of `size` (1 to 8) bytes at `offset`, little- or big-endian; nothing when the
// bytes do not fit.
std::optional<std::uint64_t> uint(QByteArrayView data, std::uint64_t offset, std::uint64_t size, bool little);
// uint() of the bytes `reader` reads.
std::optional<std::uint64_t> uint(ByteSourceReader& reader, std::uint64_t offset, std::uint64_t size, bool little);
// A copy of `length` bytes at `offset`; nothing when they do not fit.
std::optional<QByteArray> slice(QByteArrayView data, std::uint64_t offset, std::uint64_t length);
// The zlib stream inflated with an output buffer of 64 KiB doubled up to 64 MiB while it does not
// fit; nothing for damaged data or a larger result.
std::optional<QByteArray> inflate(QByteArrayView compressed);

} // namespace EmbeddedICC

} // namespace vaskel
