// Whether a JPEG file can go into a PDF as it is (/DCTDecode), and what a reader needs to be told
// to decode it exactly as the program's own decoder does. Only the marker segments before the
// first scan are read; the entropy-coded data is the decoder's business.
#pragma once

#include "base/byte_source.h"
#include "kit/raster.h"

#include <optional>

namespace vaskel {

struct JpegPassthrough {
    RasterColorModel model = RasterColorModel::rgb;
    // Adobe's applications store CMYK with 0 meaning full ink: the image needs /Decode
    // [1 0 1 0 1 0 1 0] to show the ink amounts the decoder delivers.
    bool invertedCMYK = false;
    // Whether the reader must turn the components from YCbCr (or YCCK) into RGB (or CMYK): the
    // /ColorTransform of the image's decode parameters.
    bool colorTransform = false;

    friend bool operator==(const JpegPassthrough&, const JpegPassthrough&) = default;
};

// For a baseline or progressive Huffman-coded JPEG of 8-bit samples with 1, 3 or 4 components,
// whose colour transform is unambiguous: the model the decoder delivers (gray, RGB from YCbCr or RGB,
// CMYK from CMYK or YCCK) and how a reader is to decode it. Nothing for any other file: one whose
// markers are damaged or truncated, have no frame header before the first scan, or hold a marker
// without a length before it (which some readers refuse, and others take a length after); and one
// whose header libjpeg reads otherwise than the marker walk does, or refuses. Reads the markers up
// to the first scan's, not the scans. Throws what ByteSource::read() throws.
std::optional<JpegPassthrough> jpegPassthrough(const ByteSource& file);

} // namespace vaskel
