// JPEG and PNG files built in memory at test time with libjpeg and libpng themselves, from a small
// description, so image tests need no committed binaries; small edits of PNG chunks; and readers
// of raster samples to check what a decoder made of them. A description the library refuses is a
// fault of the test: the library's own handler prints its message and ends the test program.
#pragma once

#include "image_bytes.h"
#include "kit/raster.h"

#include <QByteArray>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vaskel::testing {

// Sample `component` of the pixel at (x, y), components in the file's order (gray; red, green,
// blue; cyan, magenta, yellow, black; then alpha): 0…255 in an 8-bit image, 0…65535 in a 16-bit
// one, 0…2^depth − 1 in a PNG of a smaller depth; the one component of a palette image is the index.
using SampleFunction = std::function<std::uint16_t(std::uint32_t x, std::uint32_t y, int component)>;

// The same colour everywhere.
inline SampleFunction solid(std::vector<std::uint16_t> colour)
{
    return [colour = std::move(colour)](std::uint32_t, std::uint32_t, int component) { return colour.at(std::size_t(component)); };
}

// Four solid quadrants, colours in the order top left, top right, bottom left, bottom right; the
// left half is x < width / 2 and the top half y < height / 2.
inline SampleFunction quadrants(std::uint32_t width, std::uint32_t height, std::array<std::vector<std::uint16_t>, 4> colours)
{
    return [=](std::uint32_t x, std::uint32_t y, int component) {
        const std::size_t quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
        return colours[quadrant].at(std::size_t(component));
    };
}

// A rational as TIFF stores it.
struct ExifRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
};

// The fields of an Exif block that the program reads; absent ones are not written.
struct ExifBlock {
    bool bigEndian = false;
    // IFD0 tags 0x0112, 0x011A, 0x011B and 0x0128.
    std::optional<std::uint16_t> orientation{};
    // The orientation's field type: 3 SHORT as most files store it, or 4 LONG, 9 SLONG.
    std::uint16_t orientationType = 3;
    std::optional<ExifRational> xResolution{};
    std::optional<ExifRational> yResolution{};
    std::optional<std::uint16_t> resolutionUnit{};
    // Tag 0xA001, written in an Exif IFD that IFD0 points to.
    std::optional<std::uint16_t> colorSpace{};
};

// The TIFF structure of the block ("II*\0" or "MM\0*", IFD0 at offset 8): the contents of a PNG
// eXIf chunk, or of a JPEG APP1 segment after its "Exif\0\0" header.
inline QByteArray exifTiffStructure(const ExifBlock& block)
{
    QByteArray bytes;
    const auto put16 = [&](std::uint32_t value) {
        const char high = char(value >> 8), low = char(value);
        bytes.append(block.bigEndian ? high : low).append(block.bigEndian ? low : high);
    };
    const auto put32 = [&](std::uint32_t value) {
        if (block.bigEndian) {
            put16(value >> 16);
            put16(value & 0xFFFF);
        } else {
            put16(value & 0xFFFF);
            put16(value >> 16);
        }
    };
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type; // 3 SHORT, 4 LONG, 5 RATIONAL, 9 SLONG
        std::uint32_t value; // a SHORT, LONG or SLONG value
        std::optional<ExifRational> rational{};
    };
    std::vector<Entry> ifd0;
    if (block.orientation)
        ifd0.push_back({0x0112, block.orientationType, *block.orientation, {}});
    if (block.xResolution)
        ifd0.push_back({0x011A, 5, 0, block.xResolution});
    if (block.yResolution)
        ifd0.push_back({0x011B, 5, 0, block.yResolution});
    if (block.resolutionUnit)
        ifd0.push_back({0x0128, 3, *block.resolutionUnit, {}});
    const std::uint32_t ifd0Size = 2 + 12 * std::uint32_t(ifd0.size() + (block.colorSpace ? 1 : 0)) + 4;
    std::uint32_t rationalOffset = 8 + ifd0Size;
    std::uint32_t exifIfdOffset = rationalOffset;
    for (const Entry& entry : ifd0)
        exifIfdOffset += entry.rational ? 8 : 0;
    if (block.colorSpace)
        ifd0.push_back({0x8769, 4, exifIfdOffset, {}});

    bytes.append(block.bigEndian ? "MM" : "II");
    put16(42);
    put32(8);
    put16(std::uint32_t(ifd0.size()));
    for (const Entry& entry : ifd0) {
        put16(entry.tag);
        put16(entry.type);
        put32(1);
        if (entry.rational) {
            put32(rationalOffset);
            rationalOffset += 8;
        } else if (entry.type == 3) {
            put16(entry.value);
            put16(0);
        } else {
            put32(entry.value);
        }
    }
    put32(0);
    for (const Entry& entry : ifd0) {
        if (entry.rational) {
            put32(entry.rational->numerator);
            put32(entry.rational->denominator);
        }
    }
    if (block.colorSpace) {
        put16(1);
        put16(0xA001);
        put16(3);
        put32(1);
        put16(*block.colorSpace);
        put16(0);
        put32(0);
    }
    return bytes;
}

enum class JpegColors { gray, rgb, cmyk, ycck };

struct JfifDensity {
    // 0 no unit (an aspect ratio), 1 dots per inch, 2 dots per centimetre.
    std::uint8_t unit = 0;
    std::uint16_t x = 1;
    std::uint16_t y = 1;
};

struct JpegImage {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    JpegColors colors = JpegColors::rgb;
    // 8-bit samples; for cmyk and ycck the ink amounts (255 full ink), which are stored inverted
    // under an Adobe marker, as Adobe's applications store them.
    SampleFunction samples = solid({0, 0, 0, 0});
    int quality = 100;
    // The JFIF segment is written only when present (camera files often have none).
    std::optional<JfifDensity> jfif{};
    // Written as an APP1 "Exif" segment after the JFIF and Adobe segments.
    std::optional<ExifBlock> exif{};
    // Several scans of increasing detail instead of one.
    bool progressive = false;
    // MCUs between restart markers; none when 0.
    unsigned int restartInterval = 0;
};

inline QByteArray writeJpeg(const JpegImage& image)
{
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = image.width;
    jpeg.image_height = image.height;
    const bool cmyk = image.colors == JpegColors::cmyk || image.colors == JpegColors::ycck;
    jpeg.input_components = image.colors == JpegColors::gray ? 1 : cmyk ? 4 : 3;
    jpeg.in_color_space = image.colors == JpegColors::gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&jpeg);
    if (image.colors == JpegColors::ycck)
        jpeg_set_colorspace(&jpeg, JCS_YCCK);
    jpeg_set_quality(&jpeg, image.quality, TRUE);
    if (image.progressive)
        jpeg_simple_progression(&jpeg);
    jpeg.restart_interval = image.restartInterval;
    jpeg.write_JFIF_header = image.jfif.has_value();
    if (image.jfif) {
        jpeg.density_unit = image.jfif->unit;
        jpeg.X_density = image.jfif->x;
        jpeg.Y_density = image.jfif->y;
    }
    jpeg_start_compress(&jpeg, TRUE);
    if (image.exif) {
        const QByteArray segment = QByteArray("Exif\0\0", 6) + exifTiffStructure(*image.exif);
        jpeg_write_marker(&jpeg, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.constData()), unsigned(segment.size()));
    }
    std::vector<JSAMPLE> row(std::size_t(image.width) * std::size_t(jpeg.input_components));
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < jpeg.input_components; ++c) {
                const auto sample = JSAMPLE(image.samples(x, y, c));
                row[std::size_t(x) * std::size_t(jpeg.input_components) + std::size_t(c)] = cmyk ? JSAMPLE(255 - sample) : sample;
            }
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&jpeg, &rowPointer, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

enum class PngColors { gray, rgb, palette };

struct PngPhys {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    // PNG_RESOLUTION_METER (pixels per metre) or PNG_RESOLUTION_UNKNOWN (an aspect ratio).
    int unit = PNG_RESOLUTION_METER;
};

struct PngImage {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    PngColors colors = PngColors::rgb;
    // 1, 2, 4, 8 or 16, as PNG allows for the colours (gray with alpha and RGB: 8 or 16).
    int bitDepth = 8;
    // For gray and rgb: an alpha channel after the colour.
    bool alpha = false;
    SampleFunction samples = solid({0, 0, 0, 0});
    // For palette images: the PLTE entries and, when not empty, their tRNS alpha values.
    std::vector<std::array<std::uint8_t, 3>> palette{};
    std::vector<std::uint8_t> paletteAlpha{};
    std::optional<PngPhys> phys{};
    // Written as an eXIf chunk before the image data.
    std::optional<ExifBlock> exif{};
    bool interlaced = false;
};

inline QByteArray writePng(const PngImage& image)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    png_set_write_fn(
        png, &bytes,
        [](png_structp writer, png_bytep data, std::size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(writer))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    const int components = image.colors == PngColors::rgb ? 3 : 1;
    const int channels = components + (image.alpha ? 1 : 0);
    const int colorType = image.colors == PngColors::palette ? PNG_COLOR_TYPE_PALETTE
        : image.colors == PngColors::rgb ? (image.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB)
                                         : (image.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        std::vector<png_color> entries;
        for (const auto& [red, green, blue] : image.palette)
            entries.push_back({red, green, blue});
        png_set_PLTE(png, info, entries.data(), int(entries.size()));
    }
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    if (image.phys)
        png_set_pHYs(png, info, image.phys->x, image.phys->y, image.phys->unit);
    QByteArray exif = image.exif ? exifTiffStructure(*image.exif) : QByteArray();
    if (image.exif)
        png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
    png_write_info(png, info);

    std::vector<png_byte> row((std::size_t(image.width) * std::size_t(channels) * std::size_t(image.bitDepth) + 7) / 8);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < image.height; ++y) {
            std::fill(row.begin(), row.end(), png_byte(0));
            std::size_t bit = 0;
            for (std::uint32_t x = 0; x < image.width; ++x) {
                for (int c = 0; c < channels; ++c, bit += std::size_t(image.bitDepth)) {
                    const std::uint16_t sample = image.samples(x, y, c);
                    if (image.bitDepth == 16) {
                        row[bit / 8] = png_byte(sample >> 8);
                        row[bit / 8 + 1] = png_byte(sample);
                    } else {
                        row[bit / 8] |= png_byte(sample << (8 - image.bitDepth - int(bit % 8)));
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The offset of the first chunk of `type` in a PNG file (where its length field starts), or -1.
inline qsizetype pngChunkOffset(const QByteArray& png, const char (&type)[5])
{
    for (qsizetype offset = 8; offset + 8 <= png.size();) {
        if (png.mid(offset + 4, 4) == type)
            return offset;
        std::uint32_t length = 0;
        for (qsizetype i = 0; i < 4; ++i)
            length = length << 8 | std::uint8_t(png[offset + i]);
        offset += 12 + qsizetype(length);
    }
    return -1;
}

// `png` with one more chunk, CRC included, just before its first IDAT chunk: for chunks libpng
// does not write or would refuse (a damaged colour profile, an out-of-range gamma).
inline QByteArray insertPngChunk(QByteArray png, const char (&type)[5], const QByteArray& data)
{
    QByteArray chunk;
    const auto put32 = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char(value >> shift));
    };
    put32(std::uint32_t(data.size()));
    chunk.append(type, 4).append(data);
    put32(std::uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4), uInt(chunk.size() - 4))));
    return png.insert(pngChunkOffset(png, "IDAT"), chunk);
}

// `png` with `profile` in an iCCP chunk just before its first IDAT chunk.
inline QByteArray withPngProfile(QByteArray png, QByteArrayView profile)
{
    return png.insert(pngChunkOffset(png, "IDAT"), pngICCP(profile));
}

// `jpeg` with `profile` in one APP2 chunk right after its start-of-image marker.
inline QByteArray withJpegProfile(QByteArray jpeg, QByteArrayView profile)
{
    return jpeg.insert(2, jpegICC(1, 1, profile));
}

// All samples of the pixel at (x, y), 8- or 16-bit. Throws std::out_of_range outside the raster.
inline std::vector<std::uint16_t> rasterPixel(const Raster& raster, std::uint32_t x, std::uint32_t y)
{
    if (x >= raster.width || y >= raster.height || raster.pixels->size() < raster.bytesPerRow() * raster.height)
        throw std::out_of_range("no such pixel");
    const std::size_t count = std::size_t(raster.componentsPerPixel());
    const std::size_t sampleBytes = raster.bitsPerComponent / 8;
    const std::uint8_t* pixel = raster.pixels->data() + std::size_t(y) * raster.bytesPerRow() + std::size_t(x) * count * sampleBytes;
    std::vector<std::uint16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (sampleBytes == 1)
            samples[i] = pixel[i];
        else
            std::memcpy(&samples[i], pixel + 2 * i, 2);
    }
    return samples;
}

// The pixels at the centres of the four quadrants, in the order top left, top right, bottom left,
// bottom right.
inline std::array<std::vector<std::uint16_t>, 4> quadrantCentres(const Raster& raster)
{
    const std::uint32_t left = raster.width / 4, right = raster.width * 3 / 4;
    const std::uint32_t top = raster.height / 4, bottom = raster.height * 3 / 4;
    return {rasterPixel(raster, left, top), rasterPixel(raster, right, top), rasterPixel(raster, left, bottom),
            rasterPixel(raster, right, bottom)};
}

} // namespace vaskel::testing
