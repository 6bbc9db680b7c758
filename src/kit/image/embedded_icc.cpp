/*
 * Finds the ICC profile an image file declares without decoding any pixels. declared() picks PNG,
 * JPEG or TIFF by the first bytes. pngHeader() and jpegHeader() cut PNG and JPEG files to the
 * bytes before their image data, and png() or jpeg() then walks those bytes; tiff() reads only
 * IFD0 and the profile from the file. view() and the chunk and directory walks check offsets and
 * lengths from the file by subtraction, so none can wrap. A PNG sRGB chunk and an Exif colour
 * space of 1 both yield the shared system sRGB profile.
 */
#include "kit/image/embedded_icc.h"

#include "kit/color/system_srgb_profile.h"
#include "kit/image/jpeg_marker_walker.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace vaskel::EmbeddedICC {
namespace {

// 64 MiB: the cap on a profile's declared or inflated size, and the buffer size at which inflate()
// stops doubling.
constexpr std::uint64_t largestProfile = 67'108'864;
// Inflation starts at 64 KiB and doubles, so it makes at most eleven attempts, from 2^16 up to
// 2^26 bytes.
constexpr std::uint64_t firstInflationBuffer = 65'536;
// Larger than either value field (4 or 8 bytes), so a TIFF profile never sits inside its entry and
// its value field is read as an offset.
constexpr std::uint64_t smallestTIFFProfile = 132;

constexpr std::uint16_t tiffICCProfileTag = 34675;
constexpr std::uint16_t exifIFDPointerTag = 34665;
constexpr std::uint16_t exifColorSpaceTag = 40961;

constexpr std::uint64_t typeShort = 3;
constexpr std::uint64_t typeLong = 4;
constexpr std::uint64_t typeUndefined = 7;

static_assert(sizeof(uLong) >= sizeof(qsizetype), "zlib lengths must hold any byte count");

std::uint64_t lengthOf(QByteArrayView data)
{
    return std::uint64_t(data.size());
}

// Compared by subtraction, so an offset or length taken from the file can never wrap.
std::optional<QByteArrayView> view(QByteArrayView data, std::uint64_t offset, std::uint64_t length)
{
    // Example: size 20, offset 10, length 2^64 - 1. Here offset + length would wrap to 9 and pass,
    // but 2^64 - 1 > 20 - 10 rejects it.
    if (offset > lengthOf(data) || length > lengthOf(data) - offset) {
        return std::nullopt;
    }
    return data.sliced(qsizetype(offset), qsizetype(length));
}

// Layout of an IFD: a count of countSize bytes, then entries of entrySize bytes, each holding tag
// (2), type (2), a count and a value field.
struct DirectoryFormat {
    std::uint64_t countSize;
    std::uint64_t entrySize;
    // Width of an entry's count field and of its value field.
    std::uint64_t fieldSize;
    std::uint64_t valueOffset;
};

constexpr DirectoryFormat classicTIFF{2, 12, 4, 8};
constexpr DirectoryFormat bigTIFF{8, 20, 8, 12};

// The offset of the first entry with `tag` in the directory at `ifd`, whose entry count must be
// between 1 and the number of whole entries the data holds after it.
std::optional<std::uint64_t> findEntry(ByteSourceReader& data, std::uint64_t ifd, const DirectoryFormat& format,
                                       std::uint16_t tag, bool little)
{
    const auto count = uint(data, ifd, format.countSize, little);
    if (!count) {
        return std::nullopt;
    }
    const std::uint64_t start = ifd + format.countSize;
    // The count was readable, so start lies within the data and this cannot wrap; dividing keeps a
    // huge count from overflowing. Example: 100 bytes, classic IFD at 10: start 12, room 88 / 12 =
    // 7.
    const std::uint64_t room = (data.size() - start) / format.entrySize;
    if (*count < 1 || *count > room) {
        return std::nullopt;
    }
    for (std::uint64_t k = 0; k < *count; ++k) {
        const std::uint64_t entry = start + k * format.entrySize;
        // Every entry lies inside the data, so the tag is always readable; only the first matching
        // entry counts.
        if (uint(data, entry, 2, little) == tag) {
            return entry;
        }
    }
    return std::nullopt;
}

std::uint64_t number(std::span<const std::uint8_t> bytes, bool little)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes are folded most significant first, and for little-endian the index runs backwards.
        // Example: bytes 01 02 give 0x0102 (258) big-endian and 0x0201 (513) little-endian.
        value = (value << 8) | bytes[little ? bytes.size() - 1 - i : i];
    }
    return value;
}

std::optional<QByteArray> pngICCP(QByteArrayView chunkData)
{
    if (lengthOf(chunkData) > largestProfile) {
        return std::nullopt;
    }
    // Chunk data is a profile name ended by a zero byte, one compression-method byte, then the
    // zlib stream; an empty name is rejected.
    const auto zero = std::find(chunkData.begin(), chunkData.end(), '\0');
    if (zero == chunkData.end() || zero == chunkData.begin()) {
        return std::nullopt;
    }
    const auto method = std::uint64_t(zero - chunkData.begin()) + 1;
    const std::uint64_t streamStart = method + 1;
    if (streamStart >= lengthOf(chunkData) || uint(chunkData, method, 1, false) != 0u) {
        return std::nullopt;
    }
    return inflate(chunkData.sliced(qsizetype(streamStart)));
}

} // namespace

std::optional<std::uint64_t> uint(QByteArrayView data, std::uint64_t offset, std::uint64_t size, bool little)
{
    if (size < 1 || size > 8) {
        return std::nullopt;
    }
    const auto bytes = view(data, offset, size);
    if (!bytes) {
        return std::nullopt;
    }
    return number({reinterpret_cast<const std::uint8_t*>(bytes->data()), std::size_t(size)}, little);
}

std::optional<std::uint64_t> uint(ByteSourceReader& reader, std::uint64_t offset, std::uint64_t size, bool little)
{
    if (size < 1 || size > 8) {
        return std::nullopt;
    }
    const auto bytes = reader.bytes(offset, size);
    if (!bytes) {
        return std::nullopt;
    }
    return number(*bytes, little);
}

std::optional<QByteArray> slice(QByteArrayView data, std::uint64_t offset, std::uint64_t length)
{
    const auto bytes = view(data, offset, length);
    if (!bytes) {
        return std::nullopt;
    }
    return bytes->toByteArray();
}

std::optional<QByteArray> inflate(QByteArrayView compressed)
{
    // uncompress() reports Z_BUF_ERROR when the output does not fit, so only that result grows the
    // buffer; any other error ends the search.
    for (std::uint64_t capacity = firstInflationBuffer;; capacity *= 2) {
        QByteArray buffer(qsizetype(capacity), Qt::Uninitialized);
        uLongf outputLength = uLongf(capacity);
        const int result = ::uncompress(reinterpret_cast<Bytef*>(buffer.data()), &outputLength,
                                        reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
        if (result == Z_OK) {
            buffer.truncate(qsizetype(outputLength));
            return buffer;
        }
        if (result != Z_BUF_ERROR || capacity >= largestProfile) {
            return std::nullopt;
        }
    }
}

std::optional<QByteArray> png(QByteArrayView data)
{
    const std::uint64_t size = lengthOf(data);
    std::uint64_t offset = 8;
    for (;;) {
        // Every chunk has its length, type and CRC, whatever its data.
        if (offset > size || size - offset < 12) {
            return std::nullopt;
        }
        const std::uint64_t length = *uint(data, offset, 4, false);
        if (length > size - offset - 12) {
            return std::nullopt;
        }
        const QByteArrayView type = data.sliced(qsizetype(offset + 4), 4);
        const QByteArrayView chunkData = data.sliced(qsizetype(offset + 8), qsizetype(length));
        if (type == "iCCP") {
            // The first colour chunk decides: an iCCP that fails to inflate gives nothing, even if
            // an sRGB chunk follows.
            return pngICCP(chunkData);
        }
        // A one-byte sRGB chunk with a value from 0 to 3 counts; any other length or value is
        // skipped like an unknown chunk.
        if (type == "sRGB" && length == 1 && std::uint8_t(chunkData.front()) <= 3) {
            return systemSRGBProfile();
        }
        // Colour chunks come before the image data; a profile after it does not describe the image.
        if (type == "IDAT" || type == "IEND") {
            return std::nullopt;
        }
        offset += 12 + length;
    }
}

std::optional<QByteArray> jpeg(QByteArrayView data)
{
    const ByteSource source(data);
    ByteSourceReader reader(source);
    JpegMarkerWalker walker(reader);
    std::map<std::uint64_t, QByteArrayView> chunks;
    std::uint64_t expected = 0;
    bool exifSRGB = false;
    while (const std::optional<JpegMarkerWalker::Segment> segment = walker.next()) {
        const QByteArrayView payload = data.sliced(qsizetype(segment->payloadOffset), qsizetype(segment->payloadLength));
        // The APP2 payload holds ICC_PROFILE with its terminating zero (12 bytes), then a sequence
        // byte and a total byte, so it needs at least 14 bytes.
        if (segment->marker == 0xE2 && payload.size() >= 14 && payload.startsWith(QByteArrayView("ICC_PROFILE", 12))) {
            const auto sequence = *uint(payload, 12, 1, false);
            const auto total = *uint(payload, 13, 1, false);
            // Example: with total 3, a segment numbered 4, a second segment numbered 2, or a later
            // one claiming total 2 each give nothing.
            if (sequence == 0 || total < sequence || chunks.contains(sequence) || (expected != 0 && expected != total)) {
                return std::nullopt;
            }
            chunks[sequence] = payload.sliced(14);
            expected = total;
        } else if (segment->marker == 0xE1 && payload.startsWith(QByteArrayView("Exif\0\0", 6))) {
            if (exifDeclaresSRGB(payload.sliced(6))) {
                exifSRGB = true;
            }
        }
    }
    // Damaged markers give nothing, even when complete ICC chunks were found before the damage.
    if (walker.end() == JpegMarkerWalker::End::damaged) {
        return std::nullopt;
    }
    // An embedded profile always wins over the Exif flag, even a broken one.
    if (expected == 0 && exifSRGB) {
        return systemSRGBProfile();
    }
    if (expected == 0 || chunks.size() != expected) {
        return std::nullopt;
    }
    // Numbers are unique and within 1...total, so a full count means every chunk is there.
    QByteArray profile;
    for (const auto& [sequence, share] : chunks) {
        profile.append(share);
    }
    return profile;
}

bool exifDeclaresSRGB(QByteArrayView block)
{
    const bool little = block.startsWith("II");
    if (!little && !block.startsWith("MM")) {
        return false;
    }
    const ByteSource source(block);
    ByteSourceReader data(source);
    // A field that cannot be read compares unequal to every number, so short data returns false at
    // the first check.
    if (uint(data, 2, 2, little) != 42u) {
        return false;
    }
    const auto ifd0 = uint(data, 4, 4, little);
    const auto pointer = ifd0 ? findEntry(data, *ifd0, classicTIFF, exifIFDPointerTag, little) : std::nullopt;
    // The Exif pointer must be a single LONG; its value field then holds the offset of the Exif
    // directory.
    if (!pointer || uint(data, *pointer + 2, 2, little) != typeLong || uint(data, *pointer + 4, 4, little) != 1u) {
        return false;
    }
    const auto exifIFD = uint(data, *pointer + 8, 4, little);
    const auto colorSpace = exifIFD ? findEntry(data, *exifIFD, classicTIFF, exifColorSpaceTag, little) : std::nullopt;
    // ColorSpace must be a single SHORT equal to 1. A SHORT sits in the first two bytes of the
    // value field in either byte order.
    return colorSpace && uint(data, *colorSpace + 2, 2, little) == typeShort
        && uint(data, *colorSpace + 4, 4, little) == 1u && uint(data, *colorSpace + 8, 2, little) == 1u;
}

QByteArray jpegHeader(const ByteSource& file)
{
    ByteSourceReader reader(file);
    JpegMarkerWalker walker(reader);
    while (walker.next()) {
    }
    // The byte where the walk ended and two more, so that a reader that stops there sees what it
    // would see in the whole file.
    return file.read(0, std::min(file.size(), walker.endOffset() + 3));
}

QByteArray pngHeader(const ByteSource& file)
{
    const std::uint64_t size = file.size();
    std::array<std::uint8_t, 8> header{};
    // A chunk is looked at only when its 12-byte frame fits; the size >= 12 test keeps size - 12
    // from wrapping.
    for (std::uint64_t chunk = 8; size >= 12 && chunk <= size - 12;) {
        file.read(chunk, header);
        const std::uint64_t length = std::uint64_t(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
        // The image data, or a chunk that does not fit, ends every reader of the chunks.
        if (std::memcmp(header.data() + 4, "IDAT", 4) == 0 || std::memcmp(header.data() + 4, "IEND", 4) == 0
            || length > size - chunk - 12) {
            // Keeps that chunk's length and type. png() then finds it too short for its CRC and
            // gives nothing, as it would for IDAT, IEND or an overflowing chunk in the whole file.
            return file.read(0, chunk + 8);
        }
        chunk += 12 + length;
    }
    return file.read(0, size);
}

std::optional<QByteArray> declared(const ByteSource& file)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    const QByteArray start = file.read(0, pngSignature.size());
    if (start.startsWith(pngSignature)) {
        return png(pngHeader(file));
    }
    if (start.startsWith("\xff\xd8")) {
        return jpeg(jpegHeader(file));
    }
    if (start.startsWith("II") || start.startsWith("MM")) {
        return tiff(file);
    }
    return std::nullopt;
}

std::optional<QByteArray> tiff(const ByteSource& file)
{
    ByteSourceReader data(file);
    const auto order = data.bytes(0, 2);
    const bool little = order && (*order)[0] == 'I' && (*order)[1] == 'I';
    const auto magic = uint(data, 2, 2, little);
    std::optional<std::uint64_t> ifd0;
    const DirectoryFormat* format = nullptr;
    // Classic TIFF has magic 42 and a 4-byte IFD0 offset at byte 4. BigTIFF has magic 43, offset
    // size 8, a zero field, then an 8-byte IFD0 offset at byte 8.
    if (magic == 42u) {
        format = &classicTIFF;
        ifd0 = uint(data, 4, 4, little);
    } else if (magic == 43u && uint(data, 4, 2, little) == 8u && uint(data, 6, 2, little) == 0u) {
        format = &bigTIFF;
        ifd0 = uint(data, 8, 8, little);
    }
    if (!ifd0) {
        return std::nullopt;
    }
    const auto entry = findEntry(data, *ifd0, *format, tiffICCProfileTag, little);
    // Only the UNDEFINED type is accepted; for it, the count field is the profile's length in
    // bytes.
    if (!entry || uint(data, *entry + 2, 2, little) != typeUndefined) {
        return std::nullopt;
    }
    const auto length = uint(data, *entry + 4, format->fieldSize, little);
    if (!length || *length < smallestTIFFProfile || *length > largestProfile) {
        return std::nullopt;
    }
    const auto offset = uint(data, *entry + format->valueOffset, format->fieldSize, little);
    // Subtraction again, so offset plus length cannot wrap past the file's size.
    if (!offset || *offset > file.size() || *length > file.size() - *offset) {
        return std::nullopt;
    }
    return file.read(*offset, *length);
}

} // namespace vaskel::EmbeddedICC
