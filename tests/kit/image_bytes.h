// Byte builders for the structures of image files, for tests of code that walks them: PNG chunks,
// JPEG marker segments, TIFF and BigTIFF directories, Exif blocks. Checksums are real; there are no
// pixels, so the files are structure only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace vaskel::testing {

// `value` as `size` bytes, most significant first unless `little`.
inline QByteArray number(std::uint64_t value, int size, bool little = false)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[little ? i : size - 1 - i] = char(value >> (8 * i));
    }
    return bytes;
}

// `length` bytes of a pattern that differs with `seed`, standing in for a profile.
inline QByteArray patternBytes(qsizetype length, int seed = 1)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        bytes[i] = char((i * 31 + seed * 67) % 251);
    }
    return bytes;
}

inline std::uint32_t crc32(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        c = table[(c ^ std::uint8_t(byte)) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

inline std::uint32_t adler32(QByteArrayView bytes)
{
    // 5552 bytes is the most that can be summed before the 32-bit sums could overflow.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (qsizetype start = 0; start < bytes.size(); start += 5552) {
        for (const char byte : bytes.sliced(start, std::min<qsizetype>(5552, bytes.size() - start))) {
            a += std::uint8_t(byte);
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// A zlib stream holding `bytes` in stored deflate blocks, so its inflated size is exact and known.
inline QByteArray zlibStored(QByteArrayView bytes)
{
    QByteArray stream("\x78\x01", 2);
    stream.reserve(bytes.size() + bytes.size() / 65535 * 5 + 16);
    qsizetype offset = 0;
    do {
        const qsizetype length = std::min<qsizetype>(bytes.size() - offset, 65535);
        stream.append(char(offset + length == bytes.size() ? 1 : 0));
        stream.append(number(std::uint64_t(length), 2, true)).append(number(~std::uint64_t(length) & 0xFFFF, 2, true));
        stream.append(bytes.sliced(offset, length));
        offset += length;
    } while (offset < bytes.size());
    return stream.append(number(adler32(bytes), 4));
}

// PNG

inline const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

inline QByteArray pngChunk(QByteArrayView type, QByteArrayView data)
{
    QByteArray chunk = number(std::uint64_t(data.size()), 4);
    chunk.reserve(data.size() + 12);
    chunk.append(type).append(data);
    return chunk.append(number(crc32(QByteArrayView(chunk).sliced(4)), 4));
}

inline QByteArray pngFile(std::initializer_list<QByteArray> chunks)
{
    QByteArray file = pngSignature;
    file.reserve(std::accumulate(chunks.begin(), chunks.end(), file.size(), [](qsizetype sum, const QByteArray& chunk) {
        return sum + chunk.size();
    }));
    for (const QByteArray& chunk : chunks) {
        file.append(chunk);
    }
    return file;
}

// An iCCP chunk: profile name, compression method 0, the profile as a zlib stream.
inline QByteArray pngICCP(QByteArrayView profile)
{
    return pngChunk("iCCP", QByteArray("ICC Profile\0\0", 13).append(zlibStored(profile)));
}

// JPEG

inline QByteArray jpegSegment(std::uint8_t marker, QByteArrayView payload)
{
    return QByteArray("\xFF").append(char(marker)).append(number(std::uint64_t(payload.size()) + 2, 2)).append(payload);
}

// One APP2 chunk of an ICC profile split over `total` chunks.
inline QByteArray jpegICC(int sequence, int total, QByteArrayView share)
{
    return jpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12).append(char(sequence)).append(char(total)).append(share));
}

inline QByteArray jpegExif(QByteArrayView block)
{
    return jpegSegment(0xE1, QByteArray("Exif\0\0", 6).append(block));
}

// An Adobe APP14 segment with the colour transform `transform` (0 none, 1 YCbCr, 2 YCCK).
inline QByteArray jpegAdobe(std::uint8_t transform)
{
    return jpegSegment(0xEE, QByteArray("Adobe\x00\x64\x00\x00\x00\x00", 11).append(char(transform)));
}

// `jpeg`, which has no JFIF or Adobe segment of its own, with TEM (a marker without a length) and an
// Adobe segment of `transform` after its start of image, then a comment that hides an Adobe segment
// of `misread` just where a reader lands that takes the two bytes after TEM for a length (FF EE, the
// next marker): libjpeg reads the file with `transform`, such a reader with `misread`.
inline QByteArray jpegWithAdobeBehindTem(QByteArrayView jpeg, std::uint8_t transform, std::uint8_t misread)
{
    QByteArray file = QByteArray("\xFF\xD8\xFF\x01", 4).append(jpegAdobe(transform));
    const qsizetype landing = 3 + 1 + 0xFFEE;
    const qsizetype commentPayload = file.size() + 4;
    file.append(jpegSegment(0xFE, QByteArray(landing - commentPayload, '\0').append(jpegAdobe(misread))));
    return file.append(jpeg.sliced(2));
}

// Start of image, the segments, end of image.
inline QByteArray jpegFile(std::initializer_list<QByteArray> segments)
{
    QByteArray file("\xFF\xD8");
    for (const QByteArray& segment : segments) {
        file.append(segment);
    }
    return file.append("\xFF\xD9");
}

// TIFF, BigTIFF and Exif

enum class TIFFKind { classic, big };

constexpr std::uint16_t tiffByte = 1;
constexpr std::uint16_t tiffShort = 3;
constexpr std::uint16_t tiffLong = 4;
constexpr std::uint16_t tiffUndefined = 7;

constexpr std::uint16_t tiffImageWidthTag = 256;
constexpr std::uint16_t tiffICCProfileTag = 34675;
constexpr std::uint16_t exifIFDPointerTag = 34665;
constexpr std::uint16_t exifColorSpaceTag = 40961;

struct TIFFEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint64_t count;
    std::uint64_t value;
};

// Entry count, entries, a zero offset of the next directory. A SHORT value fills the first two
// bytes of its value field, as TIFF stores values shorter than the field.
inline QByteArray tiffDirectory(TIFFKind kind, bool little, const std::vector<TIFFEntry>& entries)
{
    const int field = kind == TIFFKind::big ? 8 : 4;
    QByteArray directory = number(entries.size(), kind == TIFFKind::big ? 8 : 2, little);
    for (const TIFFEntry& entry : entries) {
        directory.append(number(entry.tag, 2, little)).append(number(entry.type, 2, little));
        directory.append(number(entry.count, field, little));
        directory.append(entry.type == tiffShort ? number(entry.value, 2, little).append(QByteArray(field - 2, '\0'))
                                                 : number(entry.value, field, little));
    }
    return directory.append(QByteArray(field, '\0'));
}

// Where tiffFile puts IFD0 and where its tail starts.
inline std::uint64_t tiffIFD0Offset(TIFFKind kind)
{
    return kind == TIFFKind::big ? 16 : 8;
}
inline std::uint64_t tiffTailOffset(TIFFKind kind, std::size_t entryCount)
{
    return kind == TIFFKind::big ? 16 + 8 + 20 * entryCount + 8 : 8 + 2 + 12 * entryCount + 4;
}

// The header, IFD0 with `entries` right after it, then `tail` at tiffTailOffset(kind, entries.size()).
inline QByteArray tiffFile(TIFFKind kind, bool little, const std::vector<TIFFEntry>& entries, QByteArrayView tail = {})
{
    QByteArray file(little ? "II" : "MM");
    if (kind == TIFFKind::big) {
        file.append(number(43, 2, little)).append(number(8, 2, little)).append(number(0, 2, little));
        file.append(number(tiffIFD0Offset(kind), 8, little));
    } else {
        file.append(number(42, 2, little)).append(number(tiffIFD0Offset(kind), 4, little));
    }
    return file.append(tiffDirectory(kind, little, entries)).append(tail);
}

// A TIFF whose IFD0 holds an image width and then `profile` as its ICC profile entry.
inline QByteArray tiffWithICC(TIFFKind kind, bool little, QByteArrayView profile)
{
    const TIFFEntry icc{tiffICCProfileTag, tiffUndefined, std::uint64_t(profile.size()), tiffTailOffset(kind, 2)};
    return tiffFile(kind, little, {{tiffImageWidthTag, tiffLong, 1, 100}, icc}, profile);
}

// An Exif block (a classic TIFF structure) whose Exif directory holds `exifEntries`.
inline QByteArray exifBlock(bool little, const std::vector<TIFFEntry>& exifEntries)
{
    const TIFFEntry pointer{exifIFDPointerTag, tiffLong, 1, tiffTailOffset(TIFFKind::classic, 1)};
    return tiffFile(TIFFKind::classic, little, {pointer}, tiffDirectory(TIFFKind::classic, little, exifEntries));
}

inline QByteArray exifBlockWithColorSpace(bool little, std::uint16_t colorSpace)
{
    return exifBlock(little, {{exifColorSpaceTag, tiffShort, 1, colorSpace}});
}

} // namespace vaskel::testing
