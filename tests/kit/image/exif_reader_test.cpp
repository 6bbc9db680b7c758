/*
 * Checks readExifFields and exifDpi against TIFF structures built in memory by TiffWriter, which
 * lays out a Classic or BigTIFF header, directories and out-of-line values in either byte order
 * from lists of Field. Each test writes a structure, reads it back and compares the resulting
 * ExifFields, where an empty optional means the field is absent. Cases vary the stored type, the
 * byte order and the format. They damage or cut structures through Field's count and offset
 * overrides or by editing header bytes, to pin which values the reader accepts and that it reads
 * nothing outside the block.
 */
#include "kit/image/exif_reader.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {
namespace {

// TIFF type codes as written in each entry's type slot.
enum : std::uint16_t {
    BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SBYTE = 6, UNDEFINED = 7, SSHORT = 8, SLONG = 9,
    SRATIONAL = 10, FLOAT = 11, DOUBLE = 12,
};

// The bytes one number of the type takes (each half of a rational is one number).
std::uint64_t numberSize(std::uint16_t type)
{
    // Codes not listed take 4 bytes: LONG, SLONG, FLOAT and each half of RATIONAL and SRATIONAL.
    switch (type) {
    case BYTE: case ASCII: case SBYTE: case UNDEFINED: return 1;
    case SHORT: case SSHORT: return 2;
    case DOUBLE: return 8;
    default: return 4;
    }
}

// FLOAT and DOUBLE values are carried as their bit patterns, so Field::values holds every type as
// one integer list.
std::uint64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }
// A signed number as the low bytes of its two's complement.
std::uint64_t twos(std::int64_t value) { return std::uint64_t(value); }

// Setting offset forces the values out of line even when they would fit the slot, and count
// replaces the count derived from values.
struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    // One number per value, the bits of FLOAT and DOUBLE values; rationals: numerator and
    // denominator pairs.
    std::vector<std::uint64_t> values;
    // Overrides the count written, or the offset of out-of-line values, to damage the entry.
    std::optional<std::uint64_t> count = std::nullopt;
    std::optional<std::uint64_t> offset = std::nullopt;
};

// Writes the low size bytes of value, least significant first when little, else most significant
// first; 0x0102 at size 2 gives 02 01 or 01 02. Higher bytes are dropped, which is how twos values
// shrink to their type's width.
void appendNumber(QByteArray& out, std::uint64_t value, std::uint64_t size, bool little)
{
    for (std::uint64_t i = 0; i < size; ++i) {
        out.append(char((value >> (8 * (little ? i : size - 1 - i))) & 0xFF));
    }
}

// Writes a TIFF structure: an optional Exif directory, then IFD0 (pointing to it), each followed
// by its out-of-line values. Classic or BigTIFF, either byte order.
class TiffWriter {
public:
    TiffWriter(bool little, bool big) : little_(little), big_(big) {}

    QByteArray write(std::vector<Field> ifd0, const std::vector<Field>& exif = {})
    {
        // Byte order mark, then 42 for Classic or 43 for BigTIFF; BigTIFF adds the offset size 8
        // and a zero word.
        QByteArray bytes(little_ ? "II" : "MM");
        appendNumber(bytes, big_ ? 43 : 42, 2, little_);
        if (big_) {
            appendNumber(bytes, 8, 2, little_);
            appendNumber(bytes, 0, 2, little_);
        }
        // The first directory's offset is not known yet, so a zero of offset width is written here
        // and replaced at the end.
        const qsizetype firstOffsetAt = bytes.size();
        appendNumber(bytes, 0, field(), little_);
        // The Exif directory is written first so its offset is known when the 0x8769 pointer entry
        // is added to IFD0, which is why ifd0 is taken by value.
        if (!exif.empty()) {
            ifd0.push_back({0x8769, LONG, {append(bytes, exif)}});
        }
        QByteArray first;
        // IFD0 goes last and its offset fills the placeholder: in Classic with a one-entry Exif
        // directory at 8, that directory ends at 8 + 2 + 12 + 4 = 26.
        appendNumber(first, append(bytes, ifd0), field(), little_);
        return bytes.replace(firstOffsetAt, first.size(), first);
    }

private:
    // Width of counts, offsets and the next-directory link: 4 in Classic, 8 in BigTIFF.
    std::uint64_t field() const { return big_ ? 8 : 4; }

    // Appends the directory and its out-of-line values; returns the directory's offset.
    std::uint64_t append(QByteArray& bytes, const std::vector<Field>& entries) const
    {
        const auto start = std::uint64_t(bytes.size());
        // Out-of-line values start after the count field, the entries of 12 or 20 bytes and the
        // link; Classic IFD0 at 26 with five entries gives 26 + 2 + 60 + 4 = 92.
        const std::uint64_t outOfLine = start + (big_ ? 8 : 2) + entries.size() * (big_ ? 20 : 12) + field();
        QByteArray tail;
        appendNumber(bytes, entries.size(), big_ ? 8 : 2, little_);
        for (const Field& entry : entries) {
            QByteArray values;
            for (const std::uint64_t value : entry.values) {
                appendNumber(values, value, numberSize(entry.type), little_);
            }
            const bool rational = entry.type == RATIONAL || entry.type == SRATIONAL;
            // Rationals are stored as pairs, so {600, 2} counts as one value.
            const std::uint64_t count = rational ? entry.values.size() / 2 : entry.values.size();
            appendNumber(bytes, entry.tag, 2, little_);
            appendNumber(bytes, entry.type, 2, little_);
            appendNumber(bytes, entry.count.value_or(count), field(), little_);
            // Values that fit the slot are stored inline, zero padded, unless an offset override
            // is set; a RATIONAL's 8 bytes go out of line in Classic but inline in BigTIFF.
            if (std::uint64_t(values.size()) <= field() && !entry.offset) {
                bytes.append(values.leftJustified(qsizetype(field()), '\0'));
            } else {
                // An overriding offset is written as given, but the values still join the tail so
                // later entries keep their computed offsets.
                appendNumber(bytes, entry.offset.value_or(outOfLine + std::uint64_t(tail.size())), field(), little_);
                tail.append(values);
            }
        }
        // A zero link: no directory written here chains to another.
        appendNumber(bytes, 0, field(), little_);
        bytes.append(tail);
        return start;
    }

    bool little_;
    bool big_;
};

// YResolution has a fractional part, so a truncated quotient would not match.
const std::vector<Field> completeIFD0{
    {0x0112, SHORT, {6}},
    {0x011A, RATIONAL, {600, 2}},
    {0x011B, RATIONAL, {72000005, 1000000}},
    {0x0128, SHORT, {3}},
};
const std::vector<Field> completeExif{{0xA001, SHORT, {1}}};
// In ExifFields order: orientation, XResolution (600 / 2), YResolution, resolution unit, colour
// space.
const ExifFields completeFields{6, 300.0, 72000005.0 / 1000000.0, 3, 1};

TEST(ExifReader, ReadsBothByteOrdersClassicAndBig)
{
    // Classic reads the rationals out of line and BigTIFF inline, so the four combinations cover
    // both paths.
    for (const bool little : {true, false}) {
        for (const bool big : {false, true}) {
            const QByteArray block = TiffWriter(little, big).write(completeIFD0, completeExif);
            EXPECT_EQ(readExifFields(block), completeFields) << "little " << little << " big " << big;
        }
    }
}

TEST(ExifReader, TakesOnlyUsableValues)
{
    struct Case { const char* what; std::vector<Field> ifd0; std::vector<Field> exif; ExifFields expected; };
    // An empty ExifFields means every field absent. 0x80000000 exceeds the largest 32-bit int and
    // is refused, a repeated tag keeps its first entry, and each field is taken only from its own
    // directory: orientation from IFD0, colour space from the Exif directory.
    const Case cases[] = {
        {"LONG numbers", {{0x0112, LONG, {8}}, {0x0128, LONG, {2}}}, {{0xA001, LONG, {65535}}}, {8, {}, {}, 2, 65535}},
        {"denominator 0", {{0x011A, RATIONAL, {300, 0}}, {0x011B, RATIONAL, {300, 1}}}, {}, {{}, {}, 300.0, {}, {}}},
        {"wrong types", {{0x0112, ASCII, {0x36}}, {0x011A, UNDEFINED, {0x33}}, {0x0128, RATIONAL, {2, 1}}}, {}, {}},
        {"no values", {{0x0112, SHORT, {}}}, {}, {}},
        {"first of several values", {{0x0112, SHORT, {3, 4, 5}}}, {}, {3, {}, {}, {}, {}}},
        {"too large for int", {{0x0112, LONG, {0x80000000}}}, {}, {}},
        {"first entry of a repeated tag", {{0x0112, SHORT, {2}}, {0x0112, SHORT, {7}}}, {}, {2, {}, {}, {}, {}}},
        {"colour space only in the Exif directory", {}, {{0x0112, SHORT, {5}}, {0xA001, SHORT, {1}}}, {{}, {}, {}, {}, 1}},
        {"colour space in IFD0 ignored", {{0xA001, SHORT, {1}}}, {}, {}},
    };
    for (const Case& c : cases) {
        for (const bool little : {true, false}) {
            // Classic only; byte order alone varies.
            EXPECT_EQ(readExifFields(TiffWriter(little, false).write(c.ifd0, c.exif)), c.expected) << c.what;
        }
    }
}

// Integer fields are read from every integer type and from nothing else; resolutions from every
// numeric type, signed ones with their sign (a negative resolution is the caller's to refuse).
TEST(ExifReader, ReadsIntegersAndNumbersInEveryStoredType)
{
    struct Case { const char* what; std::vector<Field> ifd0; ExifFields expected; };
    // SRATIONAL -600 / -2 gives 300, so both halves are read signed; a zero denominator still
    // leaves that resolution absent.
    const Case cases[] = {
        {"BYTE", {{0x0112, BYTE, {6}}, {0x0128, BYTE, {2}}, {0x011A, BYTE, {72}}}, {6, 72.0, {}, 2, {}}},
        {"SHORT", {{0x0112, SHORT, {6}}, {0x011A, SHORT, {300}}}, {6, 300.0, {}, {}, {}}},
        {"LONG", {{0x0112, LONG, {6}}, {0x011A, LONG, {300}}}, {6, 300.0, {}, {}, {}}},
        {"SBYTE", {{0x0112, SBYTE, {6}}, {0x0128, SBYTE, {twos(-3)}}}, {6, {}, {}, -3, {}}},
        {"SSHORT", {{0x0112, SSHORT, {6}}, {0x011A, SSHORT, {twos(-300)}}}, {6, -300.0, {}, {}, {}}},
        {"SLONG", {{0x0112, SLONG, {6}}, {0x0128, SLONG, {3}}}, {6, {}, {}, 3, {}}},
        {"SLONG negative", {{0x0112, SLONG, {twos(-6)}}}, {-6, {}, {}, {}, {}}},
        {"SRATIONAL", {{0x011A, SRATIONAL, {600, 2}}, {0x011B, SRATIONAL, {twos(-600), twos(-2)}}}, {{}, 300.0, 300.0, {}, {}}},
        {"SRATIONAL negative", {{0x011A, SRATIONAL, {twos(-300), 1}}, {0x011B, SRATIONAL, {300, 0}}}, {{}, -300.0, {}, {}, {}}},
        {"FLOAT and DOUBLE", {{0x011A, FLOAT, {bits(300.5f)}}, {0x011B, DOUBLE, {bits(299.996)}}}, {{}, 300.5, 299.996, {}, {}}},
        {"not integers",
         {{0x0112, RATIONAL, {6, 1}}, {0x0128, FLOAT, {bits(2.0f)}}, {0x0112, SRATIONAL, {6, 1}}, {0x0112, DOUBLE, {bits(6.0)}},
          {0x0112, UNDEFINED, {6}}, {0x0112, ASCII, {0x36}}},
         {}},
        {"not numbers", {{0x011A, ASCII, {0x37, 0x32}}, {0x011B, UNDEFINED, {72}}}, {}},
    };
    for (const Case& c : cases) {
        for (const bool little : {true, false}) {
            for (const bool big : {false, true}) {
                // A SSHORT colour space in the Exif directory is added to every case, so each
                // expected value gets colorSpace 1.
                EXPECT_EQ(readExifFields(TiffWriter(little, big).write(c.ifd0, {{0xA001, SSHORT, {1}}})),
                          (ExifFields{c.expected.orientation, c.expected.xResolution, c.expected.yResolution,
                                      c.expected.resolutionUnit, 1}))
                    << c.what << " little " << little << " big " << big;
            }
        }
    }
}

TEST(ExifReader, DamagedStructuresGiveAbsentFields)
{
    // The largest Classic count or offset; with huge - 3, the 8 bytes of one rational end at 2^32
    // + 4, which a 32-bit sum would wrap.
    const std::uint64_t huge = 0xFFFFFFFF;
    struct Case { const char* what; std::vector<Field> ifd0; ExifFields expected; };
    // A damaged entry loses only its own field while the rest of the directory is still read. An
    // Exif pointer back to IFD0 at 8 yields no colour space, since IFD0 has none.
    const Case cases[] = {
        {"rational offset past the end", {{0x011A, RATIONAL, {300, 1}, {}, huge - 3}, {0x0112, SHORT, {6}}}, {6, {}, {}, {}, {}}},
        {"rational count past the end", {{0x011A, RATIONAL, {300, 1}, huge}}, {}},
        {"short array past the end", {{0x0112, SHORT, {6, 6, 6}, huge}}, {}},
        {"Exif pointer past the end", {{0x8769, LONG, {huge}}, {0x0128, SHORT, {2}}}, {{}, {}, {}, 2, {}}},
        {"Exif pointer to IFD0 itself", {{0x8769, LONG, {8}}, {0x0112, SHORT, {1}}}, {1, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readExifFields(TiffWriter(true, false).write(c.ifd0)), c.expected) << c.what;
    }

    // In big-endian Classic, byte 7 is the low byte of the IFD0 offset, which becomes 0xF0 = 240
    // in a 78-byte block.
    QByteArray pastEnd = TiffWriter(false, false).write(completeIFD0);
    pastEnd[7] = char(0xF0);
    EXPECT_EQ(readExifFields(pastEnd), ExifFields{}) << "IFD0 offset past the end";

    QByteArray tooManyEntries = TiffWriter(true, false).write(completeIFD0);
    // Byte 8 is the low byte of IFD0's entry count. 0x40 = 64 entries need 768 bytes, and the
    // whole directory is refused, not just the entries past the end.
    tooManyEntries[8] = char(0x40);
    EXPECT_EQ(readExifFields(tooManyEntries), ExifFields{}) << "entry count beyond the data";

    // Too short for a header, an unknown byte order mark, and BigTIFF marks with fewer than the 16
    // bytes a BigTIFF header needs.
    for (const QByteArray& notTIFF : {QByteArray(), QByteArray("II*"), QByteArray("MM\0+\0\0\0\x08", 8),
                                      QByteArray("XX*\0\x08\0\0\0", 8), QByteArray("II+\0\x08\0\0\0", 8)}) {
        EXPECT_EQ(readExifFields(notTIFF), ExifFields{}) << notTIFF.toHex().toStdString();
    }
}

// Every cut of a valid structure reads only what lies inside it.
TEST(ExifReader, TruncatedStructuresReadNothingOutside)
{
    for (const bool big : {false, true}) {
        // Big-endian only, cut at every length short of the whole block.
        const QByteArray block = TiffWriter(false, big).write(completeIFD0, completeExif);
        for (qsizetype length = 0; length < block.size(); ++length) {
            const QByteArray cut = block.left(length);
            const ExifFields fields = readExifFields(cut);
            // A cut may hide a field but must never produce a different value.
            const auto absentOrComplete = [](const auto& value, const auto& complete) { return !value || value == complete; };
            EXPECT_TRUE(absentOrComplete(fields.orientation, completeFields.orientation)) << length;
            EXPECT_TRUE(absentOrComplete(fields.xResolution, completeFields.xResolution)) << length;
            EXPECT_TRUE(absentOrComplete(fields.yResolution, completeFields.yResolution)) << length;
            EXPECT_TRUE(absentOrComplete(fields.resolutionUnit, completeFields.resolutionUnit)) << length;
            EXPECT_TRUE(absentOrComplete(fields.colorSpace, completeFields.colorSpace)) << length;
        }
    }
}

TEST(ExifReader, DpiFollowsTheResolutionUnit)
{
    struct Case { std::optional<double> resolution; std::optional<int> unit; std::optional<double> dpi; };
    // No unit counts as inches and 2 is inches. With 3, centimetres are multiplied by 2.54, so 100
    // gives 254. Units 1 and 4 give no dpi, as does an absent resolution.
    const Case cases[] = {
        {300.0, std::nullopt, 300.0},
        {300.0, 2, 300.0},
        {100.0, 3, 254.0},
        {300.0, 1, std::nullopt},
        {300.0, 4, std::nullopt},
        {std::nullopt, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exifDpi(c.resolution, c.unit), c.dpi) << c.resolution.value_or(-1) << " unit " << c.unit.value_or(-1);
    }
}

} // namespace
} // namespace vaskel
