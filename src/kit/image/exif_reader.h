// The few TIFF/EXIF fields the program needs, read from a TIFF structure (a classic or BigTIFF
// file, or the Exif block inside a JPEG, PNG eXIf chunk or HEIC Exif item). Bounds-checked in both
// byte orders: damaged structures give absent fields, never a read outside the bytes, never a loop.
// Orientation, resolution unit and colour space may be SHORT or LONG; resolutions are RATIONAL.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vaskel {

struct ExifFields {
    // Tag 0x0112 of IFD0.
    std::optional<int> orientation;
    // Tags 0x011A and 0x011B of IFD0 as exact rationals converted to double; absent when the
    // denominator is 0.
    std::optional<double> xResolution;
    std::optional<double> yResolution;
    // Tag 0x0128 of IFD0: 1 none, 2 inch, 3 centimetre.
    std::optional<int> resolutionUnit;
    // Tag 0xA001 of the Exif IFD (pointer tag 0x8769 in IFD0).
    std::optional<int> colorSpace;

    friend bool operator==(const ExifFields&, const ExifFields&) = default;
};

ExifFields readExifFields(QByteArrayView tiffStructure);

// The resolution in pixels per inch the fields state: X and Y resolution with unit 2 (or absent)
// as they are, with unit 3 multiplied by 2.54; nothing for each axis otherwise.
std::optional<double> exifDpi(const std::optional<double>& resolution, const std::optional<int>& unit);

} // namespace vaskel
