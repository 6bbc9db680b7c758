// The few TIFF/EXIF fields the program needs, read from a TIFF structure (a classic or BigTIFF
// file, or the Exif block inside a JPEG, PNG eXIf chunk or HEIC Exif item). Bounds-checked in both
// byte orders: damaged structures give absent fields, never a read outside the bytes, never a loop.
// Orientation, resolution unit and colour space may be stored in any integer type (BYTE, SHORT,
// LONG, LONG8 and their signed forms); anything else is not an integer and leaves the field absent.
// Resolutions may be stored in any numeric type (the integers, RATIONAL, SRATIONAL, FLOAT, DOUBLE).
#pragma once

#include "base/byte_source.h"

#include <cstdint>
#include <optional>

namespace vaskel {

struct ExifFields {
    // Tag 0x0112 of IFD0.
    std::optional<int> orientation;
    // Tags 0x011A and 0x011B of IFD0 as numbers (a rational divided exactly in double); absent when
    // a rational's denominator is 0. May be zero, negative or not finite: the caller judges.
    std::optional<double> xResolution;
    std::optional<double> yResolution;
    // Tag 0x0128 of IFD0: 1 none, 2 inch, 3 centimetre.
    std::optional<int> resolutionUnit;
    // Tag 0xA001 of the Exif IFD (pointer tag 0x8769 in IFD0).
    std::optional<int> colorSpace;

    friend bool operator==(const ExifFields&, const ExifFields&) = default;
};

// Only the directories and the values they point to are read. Throws what ByteSource::read() throws.
ExifFields readExifFields(const ByteSource& tiffStructure);

// The resolution in pixels per inch the fields state: X and Y resolution with unit 2 (or absent)
// as they are, with unit 3 multiplied by 2.54; nothing for each axis otherwise.
std::optional<double> exifDpi(const std::optional<double>& resolution, const std::optional<int>& unit);

} // namespace vaskel
