// Image files made at test time: TIFF in every layout the decoder reads (written by libtiff into
// memory, then laid out directory first), HEIC through libheif's HEVC encoder, and the small Exif
// TIFF structure that carries an orientation and a resolution. Writers throw std::runtime_error
// when a library refuses the fixture.
#pragma once

#include "test_files.h"

#include <QByteArray>
#include <QString>

#include <libheif/heif.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vaskel::testing {

// A resolution exactly as TIFF stores it (libtiff itself only takes a float).
struct Rational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;
};

struct TiffFixture {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    // PHOTOMETRIC_MINISBLACK, _MINISWHITE and _PALETTE have one colour sample, _SEPARATED (CMYK)
    // four, anything else three. _YCBCR is written from RGB samples by libtiff's JPEG codec (set
    // compression to COMPRESSION_JPEG).
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    // EXTRASAMPLE_ASSOCALPHA, _UNASSALPHA or _UNSPECIFIED: one more sample after the colour ones.
    std::optional<std::uint16_t> extraSample{};
    // Row by row, pixel by pixel, each pixel's samples in stored order (colour, then the extra
    // sample); every value fits in bitsPerSample (1, 2, 4, 8 or 16).
    std::vector<std::uint16_t> samples{};
    // Palette images: 2^bitsPerSample red entries, then as many green, then as many blue.
    std::vector<std::uint16_t> colormap{};
    bool separatePlanes = false;
    // Square tiles of this side (a multiple of 16); strips of rowsPerStrip rows when 0.
    std::uint32_t tileSide = 0;
    std::uint32_t rowsPerStrip = 2;
    std::uint16_t compression = COMPRESSION_NONE;
    std::optional<Rational> xResolution{};
    std::optional<Rational> yResolution{};
    std::optional<std::uint16_t> resolutionUnit{};
    std::optional<std::uint16_t> orientation{};
    // Tag 34675.
    std::optional<QByteArray> iccProfile{};

    std::uint16_t colorSamples() const
    {
        switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_PALETTE:
            return 1;
        case PHOTOMETRIC_SEPARATED:
            return 4;
        default:
            return 3;
        }
    }
    std::uint16_t samplesPerPixel() const { return colorSamples() + (extraSample ? 1 : 0); }
};

namespace detail {

inline std::uint32_t read16(const QByteArray& bytes, std::size_t at)
{
    return std::uint8_t(bytes.at(at)) | std::uint8_t(bytes.at(at + 1)) << 8;
}

inline std::uint32_t read32(const QByteArray& bytes, std::size_t at)
{
    return read16(bytes, at) | read16(bytes, at + 2) << 16;
}

inline void put16(QByteArray& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8 & 0xFF);
}

inline void put32(QByteArray& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

inline QByteArray rationalBytes(Rational value)
{
    QByteArray bytes(8, '\0');
    put32(bytes, 0, value.numerator);
    put32(bytes, 4, value.denominator);
    return bytes;
}

inline QByteArray shortBytes(std::uint16_t value)
{
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

struct IfdEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    QByteArray value;
};

inline std::size_t tiffTypeSize(std::uint16_t type)
{
    switch (type) {
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT:
    case TIFF_IFD:
        return 4;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_DOUBLE:
        return 8;
    default:
        return 1;
    }
}

// A classic little-endian TIFF: header, the one directory (entries sorted by tag), the values that
// do not fit in an entry, then `chunks` (strips or tiles), whose offsets and sizes become the LONG
// values of the entries `offsetsTag` and `byteCountsTag`.
inline QByteArray layoutTiff(std::vector<IfdEntry> entries, const std::vector<QByteArray>& chunks,
                             std::uint16_t offsetsTag = 0, std::uint16_t byteCountsTag = 0)
{
    for (IfdEntry& entry : entries) {
        if (entry.tag == offsetsTag || entry.tag == byteCountsTag) {
            entry = {entry.tag, TIFF_LONG, std::uint32_t(chunks.size()), QByteArray(4 * qsizetype(chunks.size()), '\0')};
        }
        for (std::size_t chunk = 0; entry.tag == byteCountsTag && chunk < chunks.size(); ++chunk) {
            put32(entry.value, 4 * chunk, std::uint32_t(chunks[chunk].size()));
        }
    }
    const std::size_t directory = 8;
    std::size_t end = directory + 2 + 12 * entries.size() + 4;
    std::vector<std::size_t> valueOffsets;
    for (const IfdEntry& entry : entries) {
        valueOffsets.push_back(end);
        if (entry.value.size() > 4) {
            end += std::size_t(entry.value.size()) + std::size_t(entry.value.size()) % 2;
        }
    }
    std::vector<std::size_t> chunkOffsets;
    for (const QByteArray& chunk : chunks) {
        chunkOffsets.push_back(end);
        end += std::size_t(chunk.size()) + std::size_t(chunk.size()) % 2;
    }
    QByteArray tiff(qsizetype(end), '\0');
    tiff.replace(0, 4, QByteArray("II*\0", 4));
    put32(tiff, 4, directory);
    put16(tiff, directory, std::uint32_t(entries.size()));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        IfdEntry& entry = entries[index];
        if (entry.tag == offsetsTag) {
            for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
                put32(entry.value, 4 * chunk, std::uint32_t(chunkOffsets[chunk]));
            }
        }
        const std::size_t at = directory + 2 + 12 * index;
        put16(tiff, at, entry.tag);
        put16(tiff, at + 2, entry.type);
        put32(tiff, at + 4, entry.count);
        if (entry.value.size() > 4) {
            put32(tiff, at + 8, std::uint32_t(valueOffsets[index]));
            tiff.replace(qsizetype(valueOffsets[index]), entry.value.size(), entry.value);
        } else {
            tiff.replace(qsizetype(at + 8), entry.value.size(), entry.value);
        }
    }
    for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
        tiff.replace(qsizetype(chunkOffsets[chunk]), chunks[chunk].size(), chunks[chunk]);
    }
    return tiff;
}

// Lays out what libtiff wrote (image data first, directory last) directory first, as many
// writers do, so that a file cut short keeps its directory and loses pixels; the resolutions
// become the fixture's exact rationals, the strip or tile offsets and byte counts LONGs.
inline QByteArray directoryFirst(const QByteArray& written, const TiffFixture& fixture)
{
    const std::size_t directory = read32(written, 4);
    std::vector<IfdEntry> entries(read16(written, directory));
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> byteCounts;
    std::uint16_t offsetsTag = 0;
    std::uint16_t byteCountsTag = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::size_t at = directory + 2 + 12 * index;
        IfdEntry& entry = entries[index];
        entry.tag = std::uint16_t(read16(written, at));
        entry.type = std::uint16_t(read16(written, at + 2));
        entry.count = read32(written, at + 4);
        const auto size = qsizetype(tiffTypeSize(entry.type) * entry.count);
        entry.value = written.mid(size > 4 ? qsizetype(read32(written, at + 8)) : qsizetype(at + 8), size);
        if (entry.tag == TIFFTAG_XRESOLUTION && fixture.xResolution) {
            entry.value = rationalBytes(*fixture.xResolution);
        }
        if (entry.tag == TIFFTAG_YRESOLUTION && fixture.yResolution) {
            entry.value = rationalBytes(*fixture.yResolution);
        }
        const bool chunkOffsets = entry.tag == TIFFTAG_STRIPOFFSETS || entry.tag == TIFFTAG_TILEOFFSETS;
        if (chunkOffsets || entry.tag == TIFFTAG_STRIPBYTECOUNTS || entry.tag == TIFFTAG_TILEBYTECOUNTS) {
            std::vector<std::uint32_t>& values = chunkOffsets ? offsets : byteCounts;
            for (std::uint32_t item = 0; item < entry.count; ++item) {
                values.push_back(entry.type == TIFF_SHORT ? read16(entry.value, 2 * item) : read32(entry.value, 4 * item));
            }
            (chunkOffsets ? offsetsTag : byteCountsTag) = entry.tag;
        }
    }
    std::vector<QByteArray> chunks;
    for (std::size_t chunk = 0; chunk < offsets.size(); ++chunk) {
        chunks.push_back(written.mid(offsets[chunk], byteCounts.at(chunk)));
    }
    return layoutTiff(std::move(entries), chunks, offsetsTag, byteCountsTag);
}

struct MemoryTiff {
    QByteArray bytes;
    qint64 position = 0;
    bool failed = false;
};

inline tmsize_t readMemoryTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryTiff*>(handle);
    const qint64 count = std::max<qint64>(0, std::min<qint64>(size, file->bytes.size() - file->position));
    std::memcpy(buffer, file->bytes.constData() + file->position, std::size_t(count));
    file->position += count;
    return count;
}

inline tmsize_t writeMemoryTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryTiff*>(handle);
    if (file->position + size > file->bytes.size()) {
        file->bytes.resize(file->position + size, '\0');
    }
    std::memcpy(file->bytes.data() + file->position, buffer, std::size_t(size));
    file->position += size;
    return size;
}

inline toff_t seekMemoryTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryTiff*>(handle);
    const qint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    file->position = base + qint64(offset);
    return toff_t(file->position);
}

inline int closeMemoryTiff(thandle_t)
{
    return 0;
}

inline toff_t memoryTiffSize(thandle_t handle)
{
    return toff_t(static_cast<MemoryTiff*>(handle)->bytes.size());
}

inline int noteTiffError(TIFF*, void* file, const char*, const char*, va_list)
{
    static_cast<MemoryTiff*>(file)->failed = true;
    return 1;
}

inline int ignoreTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The fixture's samples of the region at (left, top), `width` × `height` pixels, as libtiff
// takes one strip or tile: packed most significant bit first, rows padded to whole bytes, 16-bit
// samples in the machine's order, pixels outside the image zero. `plane` selects one sample of
// separate planes; all samples are interleaved when it is absent.
inline QByteArray packRegion(const TiffFixture& fixture, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                             std::uint32_t height, std::optional<std::uint16_t> plane)
{
    const std::size_t samplesPerPixel = fixture.samplesPerPixel();
    const std::size_t perPixel = plane ? 1 : samplesPerPixel;
    const std::size_t bits = fixture.bitsPerSample;
    const std::size_t rowBytes = (width * perPixel * bits + 7) / 8;
    QByteArray region(qsizetype(rowBytes * height), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(region.data());
    for (std::size_t y = 0; y < height && top + y < fixture.height; ++y) {
        for (std::size_t x = 0; x < width && left + x < fixture.width; ++x) {
            for (std::size_t sample = 0; sample < perPixel; ++sample) {
                const std::size_t pixel = (top + y) * fixture.width + left + x;
                const std::uint16_t value = fixture.samples.at(pixel * samplesPerPixel + (plane ? *plane : sample));
                const std::size_t index = x * perPixel + sample;
                std::uint8_t* row = out + y * rowBytes;
                if (bits == 16) {
                    std::memcpy(row + 2 * index, &value, 2);
                } else if (bits == 8) {
                    row[index] = std::uint8_t(value);
                } else {
                    row[index * bits / 8] |= std::uint8_t(value << (8 - bits - index * bits % 8));
                }
            }
        }
    }
    return region;
}

inline void checkTiff(bool ok, const MemoryTiff& file, const char* step)
{
    if (!ok || file.failed) {
        throw std::runtime_error(std::string("libtiff could not write the fixture: ") + step);
    }
}

} // namespace detail

// The fixture as a classic little-endian TIFF: the directory at offset 8, the values that do not
// fit in its entries, then the strips or tiles.
inline QByteArray writeTiff(const TiffFixture& fixture)
{
    using namespace detail;
    MemoryTiff file;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, noteTiffError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreTiffWarning, nullptr);
    std::unique_ptr<TIFF, decltype(&TIFFClose)> opened(TIFFClientOpenExt("fixture", "wl", &file, readMemoryTiff,
                                                                         writeMemoryTiff, seekMemoryTiff, closeMemoryTiff,
                                                                         memoryTiffSize, nullptr, nullptr, options),
                                                       TIFFClose);
    TIFFOpenOptionsFree(options);
    checkTiff(opened != nullptr, file, "open");
    TIFF* tiff = opened.get();

    const std::uint16_t samplesPerPixel = fixture.samplesPerPixel();
    const bool ycbcr = fixture.photometric == PHOTOMETRIC_YCBCR;
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, fixture.width) && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, fixture.height)
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, fixture.bitsPerSample)
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel)
        && TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, fixture.sampleFormat)
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, fixture.photometric)
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, fixture.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, fixture.compression);
    if (fixture.extraSample) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &*fixture.extraSample);
    }
    if (fixture.photometric == PHOTOMETRIC_PALETTE) {
        const std::size_t entries = std::size_t(1) << fixture.bitsPerSample;
        ok = ok && fixture.colormap.size() == 3 * entries
            && TIFFSetField(tiff, TIFFTAG_COLORMAP, fixture.colormap.data(), fixture.colormap.data() + entries,
                            fixture.colormap.data() + 2 * entries);
    }
    if (ycbcr) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95) && TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (fixture.tileSide) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_TILEWIDTH, fixture.tileSide) && TIFFSetField(tiff, TIFFTAG_TILELENGTH, fixture.tileSide);
    } else {
        ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, fixture.rowsPerStrip);
    }
    // Approximations, replaced by the exact rationals when the file is laid out.
    if (fixture.xResolution) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 1.0);
    }
    if (fixture.yResolution) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 1.0);
    }
    if (fixture.resolutionUnit) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, *fixture.resolutionUnit);
    }
    if (fixture.orientation) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_ORIENTATION, *fixture.orientation);
    }
    if (fixture.iccProfile) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_ICCPROFILE, std::uint32_t(fixture.iccProfile->size()), fixture.iccProfile->constData());
    }
    checkTiff(ok, file, "tags");

    const std::uint16_t planes = fixture.separatePlanes ? samplesPerPixel : 1;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        const std::optional<std::uint16_t> sample = fixture.separatePlanes ? std::optional(plane) : std::nullopt;
        const std::uint32_t step = fixture.tileSide ? fixture.tileSide : fixture.rowsPerStrip;
        for (std::uint32_t top = 0; top < fixture.height; top += step) {
            if (!fixture.tileSide) {
                QByteArray strip = packRegion(fixture, 0, top, fixture.width, std::min(step, fixture.height - top), sample);
                ok = TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, plane), strip.data(), strip.size()) >= 0;
                checkTiff(ok, file, "strip");
                continue;
            }
            for (std::uint32_t left = 0; left < fixture.width; left += step) {
                QByteArray tile = packRegion(fixture, left, top, step, step, sample);
                ok = TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, plane), tile.data(), tile.size()) >= 0;
                checkTiff(ok, file, "tile");
            }
        }
    }
    opened.reset();
    checkTiff(true, file, "close");
    return directoryFirst(file.bytes, fixture);
}

struct ExifFixture {
    std::optional<std::uint16_t> orientation{};
    std::optional<Rational> xResolution{};
    std::optional<Rational> yResolution{};
    std::optional<std::uint16_t> resolutionUnit{};
};

// A little-endian TIFF structure holding only these IFD0 fields, as an Exif block carries it.
inline QByteArray exifBlock(const ExifFixture& fixture)
{
    using detail::IfdEntry;
    std::vector<IfdEntry> entries;
    if (fixture.orientation) {
        entries.push_back({TIFFTAG_ORIENTATION, TIFF_SHORT, 1, detail::shortBytes(*fixture.orientation)});
    }
    if (fixture.xResolution) {
        entries.push_back({TIFFTAG_XRESOLUTION, TIFF_RATIONAL, 1, detail::rationalBytes(*fixture.xResolution)});
    }
    if (fixture.yResolution) {
        entries.push_back({TIFFTAG_YRESOLUTION, TIFF_RATIONAL, 1, detail::rationalBytes(*fixture.yResolution)});
    }
    if (fixture.resolutionUnit) {
        entries.push_back({TIFFTAG_RESOLUTIONUNIT, TIFF_SHORT, 1, detail::shortBytes(*fixture.resolutionUnit)});
    }
    return detail::layoutTiff(std::move(entries), {});
}

// libheif's HEVC encoder (x265) is optional in libheif builds.
inline bool heicEncoderAvailable()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

struct HeicFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 8, or 10 or 12 for a deep image.
    int bitsPerSample = 8;
    // Red, green and blue of each pixel, row by row, each within bitsPerSample.
    std::vector<std::uint16_t> samples{};
    // An Exif block as heif_context_add_exif_metadata takes it: a TIFF structure, possibly after
    // "Exif\0\0" (libheif stores the offset of the TIFF header in front of it).
    std::optional<QByteArray> exif{};
};

inline QByteArray writeHeic(const HeicFixture& fixture)
{
    const auto check = [](heif_error error) {
        if (error.code != heif_error_Ok) {
            throw std::runtime_error(std::string("libheif could not write the fixture: ") + error.message);
        }
    };
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder.get(), 95));

    const bool deep = fixture.bitsPerSample > 8;
    heif_image* rawImage = nullptr;
    check(heif_image_create(int(fixture.width), int(fixture.height), heif_colorspace_RGB,
                            deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &rawImage));
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, int(fixture.width), int(fixture.height),
                               fixture.bitsPerSample));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (std::size_t y = 0; y < fixture.height; ++y) {
        for (std::size_t index = 0; index < 3 * std::size_t(fixture.width); ++index) {
            const std::uint16_t value = fixture.samples.at(y * 3 * fixture.width + index);
            std::uint8_t* row = plane + y * std::size_t(stride);
            if (deep) {
                row[2 * index] = std::uint8_t(value & 0xFF);
                row[2 * index + 1] = std::uint8_t(value >> 8);
            } else {
                row[index] = std::uint8_t(value);
            }
        }
    }

    heif_image_handle* rawHandle = nullptr;
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle));
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                        heif_image_handle_release);
    if (fixture.exif) {
        check(heif_context_add_exif_metadata(context.get(), handle.get(), fixture.exif->constData(),
                                             int(fixture.exif->size())));
    }
    QByteArray file;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, std::size_t size, void* target) {
        static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
    };
    check(heif_context_write(context.get(), &writer, &file));
    return file;
}

} // namespace vaskel::testing
