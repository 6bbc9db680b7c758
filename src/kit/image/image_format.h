// The image formats the program reads, told apart by their first bytes (never by the file name),
// what a reader reports about a file's first image, and the two failures of reading images.
#pragma once

#include "kit/vaskel_error.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vaskel {

enum class ImageFormat : unsigned char { jpeg, png, tiff, heic };

// JPEG (FF D8 FF), PNG (its eight-byte signature), TIFF or BigTIFF ("II" or "MM" with 42 or 43),
// HEIC (an ISO base media "ftyp" box whose major or compatible brands include heic, heix, heim,
// heis, hevc, hevx or mif1); nothing for anything else.
std::optional<ImageFormat> sniffImageFormat(QByteArrayView data);

// What a reader reports about the first image of a file, before its orientation is applied.
struct ImageProperties {
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    // The EXIF orientation 1 to 8; 1 when absent or out of range.
    int orientation = 1;
    // Pixels per inch as the file states them; absent when the file states none or states them in
    // no physical unit.
    std::optional<double> dpiWidth = {};
    std::optional<double> dpiHeight = {};

    friend bool operator==(const ImageProperties&, const ImageProperties&) = default;
};

// How a decoder is to deliver the first image: its stored pixels scaled to exactly
// targetWidth × targetHeight (never more than the stored size) and then turned by `orientation`.
struct RasterRequest {
    std::uint32_t targetWidth = 0;
    std::uint32_t targetHeight = 0;
    int orientation = 1;
};

// "Cannot read the image or valid dimensions. …": the file is no image this program reads, or
// its dimensions cannot be read.
VaskelError cannotReadImageError();
// "The system could not decode this image. …": the pixels could not be decoded (damaged or
// truncated data, an unsupported variant, or not enough memory).
VaskelError cannotDecodeImageError();

} // namespace vaskel
