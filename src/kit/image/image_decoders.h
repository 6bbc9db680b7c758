// The decoders behind ImageSource, one pair of functions per format. Each reads the file a piece at
// a time, as its library asks; a file that cannot be read, or has become shorter, reads as a
// truncated one. `...Properties` throws cannotReadImageError() when the dimensions cannot be read;
// `decode...` reads the first image's header, asks `sinks` for the sink of its rows, and delivers
// every row to it, top to bottom as stored, at the size `request` allows (a JPEG decodes at the
// smallest of libjpeg's scales that covers the request's target; the others at full size), in the
// file's own colour model (gray, RGB or CMYK) and depth (8 or 16 bits; smaller depths and palettes
// widened to 8 bits), with straight or premultiplied alpha as the file has it. They throw
// cannotDecodeImageError() for any damage the library reports (a warning about truncated or
// corrupt data included) or when memory runs out, and pass on what the sink throws. The overloads
// without a factory build the raster the request asks for (untagged).
//
// Decoders stream rows, so neither a preview nor a full-size draw holds the image (or its file)
// whole, with two exceptions: an interlaced PNG is read whole before its rows are streamed, and
// libheif decodes HEIC only whole, into the one raster it allocates itself.
#pragma once

#include "base/byte_source.h"
#include "kit/image/image_format.h"
#include "kit/image/jpeg_header.h"
#include "kit/image/row_sink.h"
#include "kit/raster.h"

#include <cstdint>
#include <optional>

namespace vaskel {

class WorkerPool;

// Deflate's densest code is a 258-byte match in two bits, so inflated data is never more than 1032
// times its compressed bytes. A PNG or TIFF header that declares more than its data can hold is
// refused before anything of that size is allocated.
constexpr std::uint64_t maximumDeflateExpansion = 1032;

ImageProperties jpegProperties(const ByteSource& data);
// libjpeg's reading of the header; nothing when it cannot read one, or warns about it (which fails
// the decode).
std::optional<JpegHeader> jpegHeader(const ByteSource& data);
// With `fileChecksum`, also the CRC-32 of the whole file as the decoder read it (FileChecksum):
// the bytes whose every block decoded without fault.
void decodeJpeg(const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks,
                std::optional<std::uint32_t>* fileChecksum = nullptr);
Raster decodeJpeg(const ByteSource& data, const RasterRequest& request);

ImageProperties pngProperties(const ByteSource& data);
void decodePng(const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks);
Raster decodePng(const ByteSource& data, const RasterRequest& request);

ImageProperties tiffProperties(const ByteSource& data);
// With `workers`, the strips of an image whose samples lie together are decoded on them.
void decodeTiff(const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks,
                WorkerPool* workers = nullptr);
Raster decodeTiff(const ByteSource& data, const RasterRequest& request);

// The size after the file's own rotation and mirroring (which the decoder applies), so the
// orientation is always 1.
ImageProperties heifProperties(const ByteSource& data);
void decodeHeif(const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks);
Raster decodeHeif(const ByteSource& data, const RasterRequest& request);

} // namespace vaskel
