// Whether a JPEG file can go into a PDF as it is (/DCTDecode), and what a reader needs to be told
// to decode it exactly as the program's own decoder does. Only the marker segments before the
// first scan are read; the entropy-coded data is the decoder's business.
#pragma once

#include "kit/raster.h"

#include <QByteArrayView>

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
// CMYK from CMYK or YCCK) and how a reader is to decode it. Nothing for any other file, for a
// damaged or truncated marker structure, or when no frame header comes before the first scan.
std::optional<JpegPassthrough> jpegPassthrough(QByteArrayView data);

} // namespace vaskel
