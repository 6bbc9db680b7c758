/*
 * Exercises EmbeddedICC, which finds the colour profile that an image file declares. It covers the
 * bounds-checked number and slice readers, zlib inflation, and the PNG, JPEG, Exif and TIFF
 * readers built on them. Each case expects one of three results: the exact embedded bytes, the
 * system sRGB profile when a file only declares sRGB, or nothing. The cases pin down which damage
 * is passed over and which gives nothing. patched() overwrites single fields to damage otherwise
 * valid files, and the last test runs every reader over each prefix of a valid file.
 */
#include "kit/image/embedded_icc.h"

#include "image_bytes.h"
#include "kit/color/system_srgb_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>

using namespace vaskel;
using namespace vaskel::testing;

namespace {

using Bytes = std::optional<QByteArray>;

// Used as an offset or length so that adding any positive amount to it wraps past 2^64.
constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();
// Two of these add up to 2^64, which wraps to 0 in 64 bits.
constexpr std::uint64_t twoTo63 = std::uint64_t(1) << 63;
// 64 × 1024 × 1024 bytes, the limit tested both for an inflated profile and for an iCCP chunk's
// data.
constexpr qsizetype sixtyFourMiB = 67'108'864;

// The readers return embedded bytes as they find them, so a 600-byte pattern is enough to
// recognise the result.
const QByteArray profile = patternBytes(600);
// The result a reader gives when a file declares sRGB without embedding a profile.
const QByteArray srgb = systemSRGBProfile();
// A PNG sRGB chunk whose one byte is rendering intent 0.
const QByteArray srgbChunk = pngChunk("sRGB", QByteArray(1, '\0'));

// `file` with `bytes` written over it at `offset`.
QByteArray patched(QByteArray file, qsizetype offset, const QByteArray& bytes)
{
    // Replacing with the same length overwrites in place, so the file keeps its size and every
    // other field its offset.
    return file.replace(offset, bytes.size(), bytes);
}

} // namespace

TEST(EmbeddedICCNumbers, UintReadsEitherByteOrderOnlyWhereTheBytesFit)
{
    const QByteArray data("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    struct Case {
        std::uint64_t offset;
        std::uint64_t size;
        bool little;
        std::optional<std::uint64_t> expected;
    };
    // uint reads `size` bytes at `offset` in the given byte order. A size of zero, or any byte
    // past the end, gives nothing, and so does an offset + size that wraps: maxU64 − 1 + 2 is 0.
    for (const auto& [offset, size, little, expected] : {
             // Case{5, 3}: bytes 06 07 08 read big-endian give 0x060708 and little-endian give
             // 0x080706.
             Case{0, 8, true, 0x0807060504030201},
             Case{0, 8, false, 0x0102030405060708},
             Case{5, 3, false, 0x060708},
             Case{5, 3, true, 0x080706},
             Case{7, 1, true, 8},
             Case{0, 0, true, std::nullopt},
             Case{0, 9, false, std::nullopt},
             Case{6, 3, false, std::nullopt},
             Case{8, 1, false, std::nullopt},
             Case{maxU64, 1, false, std::nullopt},
             Case{maxU64 - 1, 2, true, std::nullopt},
         }) {
        EXPECT_EQ(EmbeddedICC::uint(data, offset, size, little), expected) << offset << " " << size;
    }
}

TEST(EmbeddedICCNumbers, SliceRefusesWhatDoesNotFitWithoutWrapping)
{
    const QByteArray data("abcdefgh");
    struct Case {
        std::uint64_t offset;
        std::uint64_t length;
        Bytes expected;
    };
    // A zero-length slice at offset 8, the very end, is an empty array, while offset 9 gives
    // nothing. 2^63 + 2^63 wraps to 0, so an end computed as a plain sum would appear to fit.
    for (const auto& [offset, length, expected] : {
             Case{0, 8, data},
             Case{3, 2, QByteArray("de")},
             Case{8, 0, QByteArray()},
             Case{9, 0, std::nullopt},
             Case{1, 8, std::nullopt},
             Case{1, maxU64, std::nullopt},
             Case{maxU64, 2, std::nullopt},
             Case{twoTo63, twoTo63, std::nullopt},
         }) {
        EXPECT_EQ(EmbeddedICC::slice(data, offset, length), expected) << offset << " " << length;
    }
}

TEST(EmbeddedICCInflate, BufferDoublesUpTo64MiB)
{
    // Stored zlib streams make the inflated size exact. 65,536 and 65,537 sit on either side of a
    // power of two, and 100,000 crosses it; exactly 64 MiB is the largest size tested that comes
    // back.
    for (const qsizetype size : {qsizetype(0), qsizetype(65'536), qsizetype(65'537), qsizetype(100'000), sixtyFourMiB}) {
        const QByteArray original = patternBytes(size);
        const Bytes inflated = EmbeddedICC::inflate(zlibStored(original));
        ASSERT_TRUE(inflated) << size;
        // EXPECT_TRUE on == prints only the size on failure, not arrays of up to 64 MiB.
        EXPECT_TRUE(*inflated == original) << size;
    }
    // One byte over 64 MiB gives nothing, not a cut-off profile.
    EXPECT_EQ(EmbeddedICC::inflate(zlibStored(patternBytes(sixtyFourMiB + 1))), std::nullopt);
}

TEST(EmbeddedICCInflate, DamagedStreamsGiveNothing)
{
    const QByteArray stream = zlibStored(patternBytes(200'000));
    // The damaged streams are: empty input, the stream without its last byte or cut in half, its
    // last checksum byte flipped, its second header byte changed, and 1000 bytes that are not a
    // zlib stream at all.
    for (const QByteArray& damaged : {
             QByteArray(),
             stream.first(stream.size() - 1),
             stream.first(100'000),
             patched(stream, stream.size() - 1, QByteArray(1, char(stream.back() ^ 1))),
             patched(stream, 1, "\x02"),
             QByteArray(1000, 'x'),
         }) {
        EXPECT_EQ(EmbeddedICC::inflate(damaged), std::nullopt) << damaged.size();
    }
}

TEST(EmbeddedICCPNG, ICCPProfileOf100000BytesIsInflatedWhole)
{
    // The profile is larger than 65,536 bytes, so it comes back whole only if inflation continues
    // past that size.
    const QByteArray large = patternBytes(100'000);
    EXPECT_EQ(EmbeddedICC::png(pngFile({pngChunk("IHDR", QByteArray(13, '\1')), pngICCP(large), pngChunk("IDAT", "x")})),
              large);
}

TEST(EmbeddedICCPNG, FirstColourChunkBeforeTheImageDataDecides)
{
    const QByteArray idat = pngChunk("IDAT", "pixels");
    const QByteArray iccp = pngICCP(profile);
    // 4 length bytes, 4 type bytes and 3 data bytes put this chunk's CRC at offset 11, which is
    // zeroed here.
    const QByteArray badCRC = patched(pngChunk("tEXt", "abc"), 11, QByteArray(4, '\0'));
    const QByteArray stream = zlibStored(profile);
    // iCCP data is a name, a zero byte, a compression method byte and then the zlib stream; the
    // cases below break each part in turn.
    const auto iccpWith = [&](const QByteArray& data) { return pngChunk("iCCP", data); };
    struct Case {
        const char* name;
        QByteArray file;
        Bytes expected;
    };
    for (const auto& [name, file, expected] : {
             // Chunks are read in order up to IDAT or IEND. The first iCCP or sRGB chunk decides,
             // even when that chunk is broken. An sRGB chunk that is not one byte long, or whose
             // byte is not an intent from 0 to 3, is passed over. So are chunks with a bad CRC or
             // a non-ASCII type.
             Case{"iCCP", pngFile({pngChunk("gAMA", "1234"), iccp, idat}), profile},
             Case{"sRGB 0", pngFile({srgbChunk, idat}), srgb},
             Case{"sRGB 3", pngFile({pngChunk("sRGB", "\3"), idat}), srgb},
             Case{"sRGB 4 is skipped", pngFile({pngChunk("sRGB", "\4"), iccp, idat}), profile},
             Case{"sRGB of two bytes is skipped", pngFile({pngChunk("sRGB", QByteArray(2, '\0')), iccp}), profile},
             Case{"sRGB before iCCP", pngFile({srgbChunk, iccp}), srgb},
             Case{"iCCP before sRGB", pngFile({iccp, srgbChunk}), profile},
             Case{"broken iCCP before sRGB", pngFile({iccpWith(QByteArray("p\0\1", 3) + stream), srgbChunk}), std::nullopt},
             Case{"iCCP after IDAT", pngFile({idat, iccp}), std::nullopt},
             Case{"sRGB after IEND", pngFile({pngChunk("IEND", ""), srgbChunk}), std::nullopt},
             Case{"non-ASCII chunk type", pngFile({pngChunk("\xC3\xA9xx", "abc"), iccp}), profile},
             Case{"damaged CRC", pngFile({badCRC, iccp}), profile},
             Case{"empty profile name", pngFile({iccpWith(QByteArray("\0\0", 2) + stream)}), std::nullopt},
             Case{"compression method 1", pngFile({iccpWith(QByteArray("p\0\1", 3) + stream)}), std::nullopt},
             Case{"no compressed byte", pngFile({iccpWith(QByteArray("p\0\0", 3))}), std::nullopt},
             Case{"no method byte", pngFile({iccpWith(QByteArray("p\0", 2))}), std::nullopt},
             Case{"no end of the name", pngFile({iccpWith("profile")}), std::nullopt},
             Case{"damaged stream", pngFile({iccpWith(QByteArray("p\0\0", 3) + stream.first(40))}), std::nullopt},
             Case{"chunk longer than the file", pngFile({patched(iccp, 0, "\xFF\xFF\xFF\xFF")}), std::nullopt},
             Case{"no chunks", pngSignature, std::nullopt},
         }) {
        EXPECT_EQ(EmbeddedICC::png(file), expected) << name;
    }
}

TEST(EmbeddedICCPNG, ICCPChunkOfMoreThan64MiBGivesNoProfile)
{
    // zlib ignores bytes after the end of the stream, so the padding only makes the chunk longer.
    const QByteArray start = QByteArray("p\0\0", 3) + zlibStored(profile);
    // Chunk data of exactly 64 MiB gives the profile. One byte more gives nothing, although the
    // stream inside is the same.
    for (const qsizetype length : {sixtyFourMiB, sixtyFourMiB + 1}) {
        // A zero buffer of the full chunk length, with the iCCP start written over its front.
        const QByteArray data = QByteArray(length, '\0').replace(0, start.size(), start);
        const QByteArray file = pngFile({pngChunk("iCCP", data)});
        EXPECT_EQ(EmbeddedICC::png(file), length == sixtyFourMiB ? Bytes(profile) : std::nullopt) << length;
    }
}

TEST(EmbeddedICCJPEG, DeclaredProfileOrExifSRGB)
{
    const QByteArray a = patternBytes(300, 1);
    const QByteArray b = patternBytes(200, 2);
    const QByteArray c = patternBytes(100, 3);
    // An Exif APP1 segment declaring colour space 1, little-endian.
    const QByteArray exif1 = jpegExif(exifBlockWithColorSpace(true, 1));
    // Start of scan, marker 0xDA: segments after it are not read.
    const QByteArray startOfScan = jpegSegment(0xDA, QByteArray(10, '\0'));
    struct Case {
        const char* name;
        QByteArray file;
        Bytes expected;
    };
    // APP2 ICC_PROFILE chunks carry a sequence number and a total, and are joined in sequence
    // order whatever their order in the file: "chunks 2, 1" gives a + b. A missing or repeated
    // number, a number of 0 or above the total, or totals that disagree give nothing. Exif colour
    // space 1 gives sRGB only when no ICC chunk is present, so a broken chunk set still gives
    // nothing.
    for (const auto& [name, file, expected] : {
             Case{"one chunk", jpegFile({jpegSegment(0xE0, "JFIF"), jpegICC(1, 1, a), startOfScan}), a},
             Case{"chunks 2, 1", jpegFile({jpegICC(2, 2, b), jpegICC(1, 2, a)}), a + b},
             Case{"empty middle chunk", jpegFile({jpegICC(3, 3, c), jpegICC(1, 3, a), jpegICC(2, 3, "")}), a + c},
             Case{"fill bytes and markers without length",
                  QByteArray("\xFF\xD8\xFF\x01\xFF\xD3\xFF\xFF\xFF") + jpegICC(1, 1, a).sliced(1), a},
             Case{"1 of 2 only", jpegFile({jpegICC(1, 2, a)}), std::nullopt},
             Case{"two chunks 1", jpegFile({jpegICC(1, 2, a), jpegICC(1, 2, a), jpegICC(2, 2, b)}), std::nullopt},
             Case{"1 of 2 and 2 of 3", jpegFile({jpegICC(1, 2, a), jpegICC(2, 3, b)}), std::nullopt},
             Case{"1 of 3 and 2 of 2", jpegFile({jpegICC(1, 3, a), jpegICC(2, 2, b)}), std::nullopt},
             Case{"chunk 0", jpegFile({jpegICC(0, 1, a)}), std::nullopt},
             Case{"total 0", jpegFile({jpegICC(1, 0, a)}), std::nullopt},
             Case{"2 of 1", jpegFile({jpegICC(1, 1, a), jpegICC(2, 1, b)}), std::nullopt},
             Case{"chunks after the start of scan", jpegFile({startOfScan, jpegICC(1, 1, a)}), std::nullopt},
             Case{"chunks after the end of image", QByteArray("\xFF\xD8\xFF\xD9") + jpegICC(1, 1, a), std::nullopt},
             Case{"Exif colour space 1", jpegFile({exif1}), srgb},
             Case{"Exif colour space 1, big-endian", jpegFile({jpegExif(exifBlockWithColorSpace(false, 1))}), srgb},
             Case{"Exif uncalibrated", jpegFile({jpegExif(exifBlockWithColorSpace(true, 65535))}), std::nullopt},
             Case{"Exif sRGB loses to a profile", jpegFile({exif1, jpegICC(1, 1, a)}), a},
             Case{"Exif sRGB loses to a broken profile", jpegFile({exif1, jpegICC(1, 2, a)}), std::nullopt},
             Case{"Exif after the start of scan", jpegFile({startOfScan, exif1}), std::nullopt},
             Case{"APP1 that is not Exif", jpegFile({jpegSegment(0xE1, QByteArray("Exig\0\0", 6) + exifBlockWithColorSpace(true, 1))}),
                  std::nullopt},
             Case{"short and foreign APP2 are ignored",
                  jpegFile({jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\1", 13)), jpegSegment(0xE2, QByteArray("ICC_PROFILEX\1\1abc", 17)), exif1}),
                  srgb},
             Case{"ICC in another APP segment", jpegFile({jpegSegment(0xE3, QByteArray("ICC_PROFILE\0\1\1abc", 17))}), std::nullopt},
             Case{"no FF before a marker", jpegFile({jpegICC(1, 1, a), QByteArray(1, '\0')}), std::nullopt},
             Case{"segment length 1", jpegFile({QByteArray("\xFF\xE0\x00\x01", 4), jpegICC(1, 1, a)}), std::nullopt},
             Case{"segment longer than the file", jpegFile({jpegICC(1, 1, a), QByteArray("\xFF\xE0\xFF\xFF", 4)}), std::nullopt},
             Case{"file ends in fill bytes", QByteArray("\xFF\xD8") + jpegICC(1, 1, a) + "\xFF\xFF", std::nullopt},
             Case{"file ends after a marker", QByteArray("\xFF\xD8") + jpegICC(1, 1, a) + QByteArray("\xFF\xE0\x00", 3), std::nullopt},
         }) {
        // The remaining cases cover marker syntax. 0xFF fill bytes and markers without a length
        // (0x01, 0xD3) are skipped. A byte other than 0xFF before a marker, a segment length of 1,
        // a segment running past the end, or a file ending in fill bytes or inside a marker gives
        // nothing.
        EXPECT_EQ(EmbeddedICC::jpeg(file), expected) << name;
    }
}

TEST(EmbeddedICCExif, ColorSpaceOneInTheExifDirectory)
{
    const TIFFEntry colorSpace1{exifColorSpaceTag, tiffShort, 1, 1};
    const TIFFEntry exposure{33434, tiffLong, 1, 7};
    // Where the Exif directory starts: right after a classic IFD0 of one entry.
    const std::uint64_t exifDirectory = tiffTailOffset(TIFFKind::classic, 1);
    // IFD0 holds only `pointer`, with a valid Exif directory right after it, so each case damages
    // the pointer alone.
    const auto withPointer = [&](TIFFEntry pointer) {
        return tiffFile(TIFFKind::classic, true, {pointer}, tiffDirectory(TIFFKind::classic, true, {colorSpace1}));
    };
    // Bytes 0, 2, 4 and 8 of this block hold the byte order, the magic number, IFD0's offset and
    // IFD0's entry count, which the last cases patch.
    const QByteArray valid = exifBlock(true, {colorSpace1});
    struct Case {
        const char* name;
        QByteArray block;
        bool expected;
    };
    // exifDeclaresSRGB follows IFD0's Exif pointer (LONG, count 1) to a directory whose ColorSpace
    // entry is SHORT, count 1, value 1. The value in IFD0 alone, a pointer back to IFD0 at offset
    // 8, or any other type or count gives false.
    for (const auto& [name, block, expected] : {
             Case{"little-endian", valid, true},
             Case{"big-endian", exifBlock(false, {colorSpace1}), true},
             Case{"after other entries", exifBlock(true, {exposure, colorSpace1}), true},
             Case{"colour space 65535", exifBlockWithColorSpace(true, 65535), false},
             Case{"colour space 2, big-endian", exifBlockWithColorSpace(false, 2), false},
             Case{"colour space as LONG", exifBlock(true, {{exifColorSpaceTag, tiffLong, 1, 1}}), false},
             Case{"colour space count 2", exifBlock(true, {{exifColorSpaceTag, tiffShort, 2, 1}}), false},
             Case{"no colour space", exifBlock(true, {exposure}), false},
             Case{"colour space in IFD0 only", tiffFile(TIFFKind::classic, true, {colorSpace1}), false},
             Case{"pointer as SHORT", withPointer({exifIFDPointerTag, tiffShort, 1, exifDirectory}), false},
             Case{"pointer count 2", withPointer({exifIFDPointerTag, tiffLong, 2, exifDirectory}), false},
             Case{"pointer past the end", withPointer({exifIFDPointerTag, tiffLong, 1, 0xFFFFFFFF}), false},
             Case{"pointer to IFD0", withPointer({exifIFDPointerTag, tiffLong, 1, 8}), false},
             Case{"unknown byte order", patched(valid, 0, "IM"), false},
             Case{"magic 43", patched(valid, 2, "\x2B"), false},
             Case{"IFD0 past the end", patched(valid, 4, "\xFF\xFF\xFF\xFF"), false},
             Case{"IFD0 with no entries", patched(valid, 8, QByteArray(2, '\0')), false},
             Case{"IFD0 count beyond the block", patched(valid, 8, "\xFF\xFF"), false},
         }) {
        EXPECT_EQ(EmbeddedICC::exifDeclaresSRGB(block), expected) << name;
    }
}

TEST(EmbeddedICCTIFF, ProfileEntryOfIFD0)
{
    // IFD0 holds an image width and `entry`, with `tail` placed after the directory.
    const auto withEntry = [](TIFFEntry entry, QByteArrayView tail) {
        return tiffFile(TIFFKind::classic, true, {{tiffImageWidthTag, tiffLong, 1, 100}, entry}, tail);
    };
    const auto iccEntry = [](std::uint16_t type, std::uint64_t count, std::uint64_t offset) {
        return TIFFEntry{tiffICCProfileTag, type, count, offset};
    };
    // In the layout tiffFile writes, the tail follows a two-entry IFD0: 8 + 2 + 2 × 12 + 4 = 38.
    const std::uint64_t classicTail = tiffTailOffset(TIFFKind::classic, 2);
    // 132 bytes is a 128-byte ICC header plus its 4-byte tag count, the shortest length taken; 131
    // gives nothing.
    const QByteArray smallest = patternBytes(132);
    const QByteArray classic = tiffWithICC(TIFFKind::classic, true, profile);
    const QByteArray big = tiffWithICC(TIFFKind::big, true, profile);
    // IFD0 holds only an image width and links to IFD1 at 26, which holds the profile entry.
    const QByteArray ifd1 = tiffDirectory(TIFFKind::classic, true, {iccEntry(tiffUndefined, 600, 26 + 18)}) + profile;
    // Offset 22 is IFD0's next-directory field (8 + 2 + 12). IFD1 takes 2 + 12 + 4 = 18 bytes, so
    // the profile starts at 26 + 18.
    const QByteArray profileInIFD1 =
        patched(tiffFile(TIFFKind::classic, true, {{tiffImageWidthTag, tiffLong, 1, 100}}, ifd1), 22, number(26, 4, true));
    struct Case {
        const char* name;
        QByteArray file;
        Bytes expected;
    };
    for (const auto& [name, file, expected] : {
             // Only an UNDEFINED ICC entry in IFD0 counts, and the first ICC entry decides even
             // when it is refused. A magic number other than 42 or 43, a BigTIFF offset size other
             // than 8, or a non-zero BigTIFF reserved field gives nothing.
             Case{"classic, little-endian", classic, profile},
             Case{"classic, big-endian", tiffWithICC(TIFFKind::classic, false, profile), profile},
             Case{"BigTIFF, little-endian", big, profile},
             Case{"BigTIFF, big-endian", tiffWithICC(TIFFKind::big, false, profile), profile},
             Case{"length 132", tiffWithICC(TIFFKind::classic, true, smallest), smallest},
             Case{"length 131", tiffWithICC(TIFFKind::classic, true, smallest.first(131)), std::nullopt},
             Case{"type BYTE", withEntry(iccEntry(tiffByte, 600, classicTail), profile), std::nullopt},
             Case{"offset past the end", withEntry(iccEntry(tiffUndefined, 600, 100'000), profile), std::nullopt},
             Case{"profile one byte past the end", withEntry(iccEntry(tiffUndefined, 601, classicTail), profile),
                  std::nullopt},
             Case{"first ICC entry decides",
                  tiffFile(TIFFKind::classic, true, {iccEntry(tiffByte, 600, classicTail), iccEntry(tiffUndefined, 600, classicTail)}, profile),
                  std::nullopt},
             Case{"no ICC entry", tiffFile(TIFFKind::classic, true, {{tiffImageWidthTag, tiffLong, 1, 100}}, profile), std::nullopt},
             Case{"profile in IFD1 only", profileInIFD1, std::nullopt},
             Case{"magic 44", patched(classic, 2, "\x2C"), std::nullopt},
             Case{"BigTIFF offset size 4", patched(big, 4, "\x04"), std::nullopt},
             Case{"BigTIFF reserved field not 0", patched(big, 6, "\x01"), std::nullopt},
         }) {
        EXPECT_EQ(EmbeddedICC::tiff(file), expected) << name;
    }
    // With IFD0's offset set to 26, IFD1 becomes the first directory and its profile is found. So
    // the refusal above comes only from the entry's place in IFD1.
    EXPECT_EQ(EmbeddedICC::tiff(patched(profileInIFD1, 4, number(26, 4, true))), profile) << "IFD1 itself is well formed";
}

TEST(EmbeddedICCTIFF, HugeNumbersFromTheFileGiveNoProfile)
{
    // Where tiffWithICC puts the IFD0 offset, the entry count, and the ICC entry's count (the
    // profile length) and value (the profile offset).
    struct Field {
        qsizetype position;
        int size;
    };
    // Classic: the ICC entry is IFD0's second, starting at 22, so its count is at 26 and its value
    // at 30.
    constexpr Field classicIFD0{4, 4}, classicCount{8, 2}, classicLength{26, 4}, classicOffset{30, 4};
    // BigTIFF: a 16-byte header, an 8-byte entry count at 16 and 20-byte entries from 24. The
    // second entry's count is at 48 and its value at 56.
    constexpr Field bigIFD0{8, 8}, bigCount{16, 8}, bigLength{48, 8}, bigOffset{56, 8};
    struct Case {
        TIFFKind kind;
        Field field;
        std::uint64_t value;
    };
    for (const auto& [kind, field, value] : {
             // Each value points outside the file or makes a size that overflows. maxU64 / 20 + 1
             // entries of 20 bytes each need more than 2^64 bytes.
             Case{TIFFKind::classic, classicIFD0, 0xFFFFFFFF},
             Case{TIFFKind::classic, classicCount, 0xFFFF},
             Case{TIFFKind::classic, classicLength, 0xFFFFFFFF},
             Case{TIFFKind::classic, classicOffset, 0xFFFFFFFF},
             Case{TIFFKind::big, bigIFD0, twoTo63},
             Case{TIFFKind::big, bigIFD0, maxU64},
             Case{TIFFKind::big, bigCount, twoTo63},
             Case{TIFFKind::big, bigCount, maxU64},
             Case{TIFFKind::big, bigCount, maxU64 / 20 + 1},
             Case{TIFFKind::big, bigLength, twoTo63},
             Case{TIFFKind::big, bigLength, maxU64},
             Case{TIFFKind::big, bigOffset, twoTo63},
             Case{TIFFKind::big, bigOffset, maxU64},
             // Offset + length wraps to 0.
             Case{TIFFKind::big, bigOffset, maxU64 - 599},
         }) {
        const QByteArray file = tiffWithICC(kind, true, profile);
        // The unpatched file must give the profile, so a failure below comes from the one patched
        // field.
        ASSERT_EQ(EmbeddedICC::tiff(file), profile);
        EXPECT_EQ(EmbeddedICC::tiff(patched(file, field.position, number(value, field.size, true))), std::nullopt)
            << field.position << " " << value;
    }
}

TEST(EmbeddedICCTruncation, NoPrefixOfAValidFileReadsOutsideItOrGivesAPartialProfile)
{
    const QByteArray a = patternBytes(300, 1);
    const QByteArray b = patternBytes(200, 2);
    const QByteArray exif = exifBlockWithColorSpace(false, 1);
    const QByteArray pngHead = pngSignature + pngChunk("IHDR", QByteArray(13, '\1'));
    const QByteArray jpegICCHead = QByteArray("\xFF\xD8") + jpegICC(2, 2, b) + jpegICC(1, 2, a);
    const QByteArray classicTIFF = tiffWithICC(TIFFKind::classic, false, profile);
    const QByteArray bigTIFF = tiffWithICC(TIFFKind::big, true, profile);
    // An Exif block has no file around it, so this lambda turns its yes-or-no answer into the
    // result a file reader gives.
    const auto exifReader = [](QByteArrayView block) { return EmbeddedICC::exifDeclaresSRGB(block) ? Bytes(srgb) : std::nullopt; };
    struct Case {
        const char* name;
        QByteArray file;
        std::function<Bytes(QByteArrayView)> reader;
        QByteArray expected;
        // The shortest prefix that can give the profile.
        qsizetype complete;
    };
    for (const auto& [name, file, reader, expected, complete] : {
             // `complete` values: for PNG, the signature and IHDR plus the colour chunk (an sRGB
             // chunk is 4 + 4 + 1 + 4 = 13 bytes). For JPEG Exif, the 2-byte start marker, an
             // 8-byte JFIF segment and the Exif segment. For the Exif block, the end of a
             // one-entry Exif directory. For TIFF, the whole file, since the profile ends it.
             Case{"PNG iCCP", pngFile({pngChunk("IHDR", QByteArray(13, '\1')), pngICCP(profile), pngChunk("IEND", "")}),
                  EmbeddedICC::png, profile, pngHead.size() + pngICCP(profile).size()},
             Case{"PNG sRGB", pngFile({pngChunk("IHDR", QByteArray(13, '\1')), srgbChunk, pngChunk("IEND", "")}),
                  EmbeddedICC::png, srgb, pngHead.size() + 13},
             Case{"JPEG chunks", jpegFile({jpegICC(2, 2, b), jpegICC(1, 2, a), jpegExif(exif), jpegSegment(0xDA, "")}),
                  EmbeddedICC::jpeg, a + b, jpegICCHead.size()},
             Case{"JPEG Exif", jpegFile({jpegSegment(0xE0, "JFIF"), jpegExif(exif)}), EmbeddedICC::jpeg, srgb,
                  2 + 8 + jpegExif(exif).size()},
             Case{"Exif block", exif, exifReader, srgb, qsizetype(tiffTailOffset(TIFFKind::classic, 1)) + 2 + 12},
             Case{"TIFF", classicTIFF, EmbeddedICC::tiff, profile, classicTIFF.size()},
             Case{"BigTIFF", bigTIFF, EmbeddedICC::tiff, profile, bigTIFF.size()},
         }) {
        ASSERT_EQ(reader(file), expected) << name;
        // A whole file is read through its header (or directory) alone, with the same result.
        const bool wholeFile = std::string_view(name) != "Exif block";
        for (qsizetype length = 0; length < file.size(); ++length) {
            // An allocation of exactly the prefix, so the sanitizer sees any read past its end.
            const std::vector<char> prefix(file.begin(), file.begin() + length);
            const Bytes result = reader(QByteArrayView(prefix.data(), length));
            if (wholeFile) {
                // On every prefix of a whole file, declared() gives the same answer as the
                // format's own reader.
                EXPECT_EQ(EmbeddedICC::declared(QByteArrayView(prefix.data(), length)), result) << name << " " << length;
            }
            // Below `complete` a prefix gives nothing. From `complete` on it may still give
            // nothing, but never anything other than the whole expected profile.
            if (length < complete) {
                EXPECT_EQ(result, std::nullopt) << name << " " << length;
            } else if (result) {
                EXPECT_EQ(*result, expected) << name << " " << length;
            }
        }
    }
}
