// The decoders behind ImageSource, one pair of functions per format. Each reads from the complete
// file bytes. `...Properties` throws cannotReadImageError() when the dimensions cannot be read;
// `decode...` delivers the first image through a RasterBuilder as the request says, in the file's
// own colour model (gray, RGB or CMYK) and depth (8 or 16 bits; smaller depths and palettes
// widened to 8 bits), with straight or premultiplied alpha as the file has it, and throws
// cannotDecodeImageError() for any damage the library reports (a warning about truncated or
// corrupt data included) or when memory runs out. The returned raster is untagged.
//
// Decoders stream rows, so a preview never holds the full-size image, with two exceptions: an
// interlaced PNG is read whole before its rows are streamed, and libheif decodes HEIC only at full
// size (which also means two full-size copies while a full-size HEIC raster is built).
#pragma once

#include "kit/image/image_format.h"
#include "kit/raster.h"

#include <QByteArrayView>

#include <cstdint>

namespace vaskel {

// Deflate's densest code is a 258-byte match in two bits, so inflated data is never more than 1032
// times its compressed bytes. A PNG or TIFF header that declares more than its data can hold is
// refused before anything of that size is allocated.
constexpr std::uint64_t maximumDeflateExpansion = 1032;

ImageProperties jpegProperties(QByteArrayView data);
Raster decodeJpeg(QByteArrayView data, const RasterRequest& request);

ImageProperties pngProperties(QByteArrayView data);
Raster decodePng(QByteArrayView data, const RasterRequest& request);

ImageProperties tiffProperties(QByteArrayView data);
Raster decodeTiff(QByteArrayView data, const RasterRequest& request);

// The size after the file's own rotation and mirroring (which the decoder applies), so the
// orientation is always 1.
ImageProperties heifProperties(QByteArrayView data);
Raster decodeHeif(QByteArrayView data, const RasterRequest& request);

} // namespace vaskel
