/*
 * Tests ICCTagStructure::sound, which judges one tag's bytes on their own, given where the tag
 * starts in the profile, and answers whether every count, offset and length the tag declares stays
 * inside those bytes. The helpers build tags of known layout: lookup tables from the shared ICC
 * helpers, curve() and parametric() curves, localizedText() records, and curvesTag(), a lutAtoB
 * holding only curves and an optional matrix. The cases cover tables one byte short, counts whose
 * products pass 64 bits, offsets that wrap 32 bits, type labels accepted or refused, and curve
 * padding counted from the start of the profile.
 */
#include "kit/color/icc_tag_structure.h"

#include "icc_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using icc::TableData;
using testing::number;

bool sound(const QByteArray& tag, std::uint64_t tagOffset = 0)
{
    return ICCTagStructure::sound(tag, tagOffset);
}

struct TableCase {
    const char* type;
    std::vector<std::uint8_t> gridPoints;
    std::uint8_t outputs;
};

TEST(ICCTagStructure, TablesFitUpToTheirLastByte)
{
    // Grid points are given per input: mft1 {9,9,9} with 4 outputs makes 729 points and 2,916
    // table entries, and mft2 {17,17,17,17} with 3 outputs makes 83,521 points and 250,563
    // entries.
    const TableCase cases[] = {
        {"mft1", {9, 9, 9}, 4},
        {"mft2", {17, 17, 17, 17}, 3},
        {"mAB ", {33, 9, 17, 2}, 3},
        {"mBA ", {33, 33, 33}, 4},
    };
    for (const auto& [type, gridPoints, outputs] : cases) {
        const QByteArray whole = icc::lookupTableTag(type, gridPoints, outputs);
        EXPECT_TRUE(sound(whole)) << type;
        EXPECT_TRUE(sound(whole + QByteArray(3, '\0'))) << type << " with padding";
        EXPECT_FALSE(sound(icc::lookupTableTag(type, gridPoints, outputs, TableData::lastByteMissing))) << type << " one byte short";
        EXPECT_FALSE(sound(whole.left(whole.size() - 1))) << type << " cut";
    }
}

TEST(ICCTagStructure, DeclaredTablesBeyondTheTagAreRefusedWithoutOverflow)
{
    const QByteArray lutAB = icc::lookupTableTag("mAB ", {2, 2, 2}, 3);
    const auto clutOffset = [&](std::uint32_t offset) { return icc::with32(lutAB, 24, offset); };
    // Writes one byte into a copy: 8 is the input count, 9 the output count, and 48 is the
    // precision byte after the 16 grid-point bytes of a CLUT placed right after the 32-byte
    // header.
    const auto withByte = [&](qsizetype offset, char value) { return QByteArray(lutAB).replace(offset, 1, &value, 1); };
    struct Case { const char* tag; QByteArray data; };
    // With the table data left out, each grid outgrows its tag: 255 × 255 × 255 is 16,581,375
    // points, or 248,720,625 entries at 15 outputs. Writing 0xFFFFFFFF at 48 of a lut16 sets both
    // 16-bit curve entry counts, at 48 and 50, to 65,535. A CLUT header takes 20 bytes, so an
    // offset of the tag size minus 19 leaves one byte too few. Each cut header stops one byte
    // short of 48 bytes for lut8, 52 for lut16 and 32 for lutBtoA.
    const Case cases[] = {
        {"lut8 of 255 points on 3 inputs with 15 outputs", icc::lookupTableTag("mft1", {255, 255, 255}, 15, TableData::lookupTableMissing)},
        {"lut16 of 255 points on 3 inputs with 15 outputs", icc::lookupTableTag("mft2", {255, 255, 255}, 15, TableData::lookupTableMissing)},
        {"lutAtoB of 255 x 255 x 255 x 4 points with 3 outputs", icc::lookupTableTag("mAB ", {255, 255, 255, 4}, 3, TableData::lookupTableMissing)},
        {"lutBtoA of 255 x 255 x 255 points with 4 outputs", icc::lookupTableTag("mBA ", {255, 255, 255}, 4, TableData::lookupTableMissing)},
        // 255 to the 15th or 16th power is past 64 bits.
        {"lut8 of 255 points on 15 inputs", icc::lookupTableTag("mft1", std::vector<std::uint8_t>(15, 255), 15, TableData::lookupTableMissing)},
        {"lut16 of 255 points on 15 inputs", icc::lookupTableTag("mft2", std::vector<std::uint8_t>(15, 255), 15, TableData::lookupTableMissing)},
        {"lutAtoB of 255 points on 15 inputs", icc::lookupTableTag("mAB ", std::vector<std::uint8_t>(15, 255), 15, TableData::lookupTableMissing)},
        {"lut16 with 65535-entry curves", icc::with32(icc::lookupTableTag("mft2", {2, 2, 2}, 3), 48, 0xFFFFFFFF)},
        {"lutAtoB of 16 inputs", withByte(8, 16)},
        {"lutAtoB of no output", withByte(9, 0)},
        {"lutAtoB of precision 0", withByte(32 + 16, 0)},
        {"lutAtoB of precision 3", withByte(32 + 16, 3)},
        {"table header past the tag", clutOffset(std::uint32_t(lutAB.size()) - 19)},
        {"table offset wrapping 32 bits", clutOffset(0xFFFFFFFF)},
        {"lut8 header cut", icc::lookupTableTag("mft1", {2}, 1).left(47)},
        {"lut16 header cut", icc::lookupTableTag("mft2", {2}, 1).left(51)},
        {"lutBtoA header cut", icc::lookupTableTag("mBA ", {2}, 1).left(31)},
    };
    for (const auto& [tag, data] : cases) {
        EXPECT_FALSE(sound(data)) << tag;
    }
}

// A 12-byte header with the entry count at 8, then 2 bytes per entry: curve(1024) takes 2,060
// bytes, and curve(0) is 12.
QByteArray curve(std::uint32_t entries)
{
    return QByteArray("curv") + number(0, 4) + number(entries, 4) + QByteArray(qsizetype(2 * entries), '\x11');
}

QByteArray parametric(std::uint16_t function, int parameters)
{
    // After the type header come a 2-byte function code and 2 reserved bytes, then 4 bytes per
    // parameter, so parametric(4, 7) takes 40 bytes.
    return QByteArray("para") + number(0, 4) + number(function, 2) + number(0, 2) + QByteArray(4 * parameters, '\0');
}

// A localized text of `records` records of `recordSize` bytes, each declaring `length` bytes of
// text at `start`, followed by 8 bytes of text.
QByteArray localizedText(std::uint32_t records, std::uint32_t recordSize, std::uint32_t length, std::uint32_t start)
{
    // Records start at 16, after the count at 8 and the record size at 12. With 2 records the text
    // lies at 40 to 48, the tag's end, so a start of 39 overlaps the records and 41 ends one byte
    // past. With one record it lies at 28 to 36, and a length of 0xFFFFFFF0 from 28 wraps to 12 in
    // 32 bits.
    QByteArray tag = QByteArray("mluc") + number(0, 4) + number(records, 4) + number(recordSize, 4);
    for (std::uint32_t record = 0; record < records; ++record) {
        tag += QByteArray("enUS") + number(length, 4) + number(start, 4);
    }
    return tag + QByteArray(8, 'a');
}

// A lutAtoB whose A curves (one per input) and then B curves (one per output) follow its header,
// each curve after the padding to a multiple of 4 bytes that `padding` asks for, with a matrix at
// `matrix` when that is not 0.
QByteArray curvesTag(const std::vector<QByteArray>& aCurves, const std::vector<QByteArray>& bCurves,
                     std::uint32_t matrix = 0, bool padding = true)
{
    QByteArray curves;
    const auto append = [&](const std::vector<QByteArray>& set) {
        // Taken before the set's first padding, so after an odd-length curve the offset points at
        // padding bytes: 70 when the B curve itself starts at 72.
        const auto offset = std::uint32_t(32 + curves.size());
        for (const QByteArray& curve : set) {
            // Counts the zero bytes to the next multiple of 4, so 2 after 18 bytes and 0 after 16;
            // curves start at 32 in the tag, so this aligns to the tag's start.
            curves += QByteArray(padding ? (4 - curves.size() % 4) % 4 : 0, '\0') + curve;
        }
        return offset;
    };
    const std::uint32_t aOffset = append(aCurves);
    const std::uint32_t bOffset = append(bCurves);
    // The 32-byte header: type, 4 reserved bytes, one byte each for the input and output counts, 2
    // reserved, then 4-byte offsets for B, matrix, M, CLUT and A, with M and CLUT left at 0.
    return QByteArray("mAB ") + number(0, 4) + number(aCurves.size(), 1) + number(bCurves.size(), 1) + number(0, 2)
        + number(bOffset, 4) + number(matrix, 4) + number(0, 8) + number(aOffset, 4) + curves;
}

TEST(ICCTagStructure, EveryCountOffsetAndLengthATagDeclaresLiesWithinIt)
{
    // An 8-byte type header and three 4-byte numbers make 20 bytes, so 19 bytes is a cut tag.
    const QByteArray xyz = QByteArray("XYZ ") + number(0, 4) + number(0xF6D6, 4) + number(0x10000, 4) + number(0xD32D, 4);
    // The count 5 covers "Test" and its closing zero byte, which the cut case drops.
    const QByteArray text = QByteArray("desc") + number(0, 4) + number(5, 4) + "Test" + QByteArray(1, '\0');
    struct Case { const char* tag; QByteArray data; bool sound; };
    // For the cut curve case, three 18-byte curves padded to 32, 52 and 72 end at 90, and 89 bytes
    // are kept. The matrix at 56 follows two 12-byte curves and needs 12 numbers of 4 bytes,
    // ending at 104, so 47 added bytes fall one short. A broken type label that is accepted for a
    // tag on its own is refused for a curve inside a lookup table.
    const Case cases[] = {
        {"XYZ number", xyz, true},
        {"XYZ number cut", xyz.left(19), false},
        {"mislabelled XYZ number", icc::with32(xyz, 0, ICCTagStructure::brokenXYZType), true},
        {"numbers", QByteArray("sf32") + number(0, 4), true},
        {"text", QByteArray("text") + number(0, 4) + "(c)", true},
        {"type header cut", QByteArray("text") + number(0, 3), false},
        {"identity curve", curve(0), true},
        {"gamma curve", curve(1), true},
        {"table curve", curve(1024), true},
        {"mislabelled table curve", icc::with32(curve(1024), 0, ICCTagStructure::brokenCurveType), true},
        {"table curve one entry short", curve(1024).left(12 + 2047), false},
        {"curve of 32,767 entries in 12 bytes", curve(32767).left(12), false},
        {"curve of 4,294,967,295 entries in 12 bytes", icc::with32(curve(0), 8, 0xFFFFFFFF), false},
        {"parametric curve of function 4", parametric(4, 7), true},
        {"parametric curve of function 4 with 6 parameters", parametric(4, 6), false},
        {"parametric curve of function 5", parametric(5, 7), false},
        {"text description", text, true},
        {"text description without the ASCII end", text.left(text.size() - 1), false},
        {"text description of 4,294,967,295 ASCII bytes", icc::with32(text, 8, 0xFFFFFFFF), false},
        {"localized text", localizedText(2, 12, 8, 40), true},
        {"localized text of one record", localizedText(1, 12, 8, 28), true},
        {"localized text of 16,777,215 records", icc::with32(localizedText(0, 12, 0, 0), 8, 0xFFFFFF), false},
        {"localized text of another record size", localizedText(1, 16, 8, 28), false},
        {"localized text starting among the records", localizedText(2, 12, 8, 39), false},
        {"localized text ending past the tag", localizedText(2, 12, 8, 41), false},
        {"localized text whose end wraps 32 bits", localizedText(1, 12, 0xFFFFFFF0, 28), false},
        {"lookup table curves", curvesTag({curve(3), parametric(0, 1)}, {curve(2)}), true},
        {"lookup table curve cut", curvesTag({curve(3), curve(3)}, {curve(3)}).left(32 + 20 + 20 + 17), false},
        {"lookup table curve of another type",
         curvesTag({curve(3)}, {icc::with32(curve(3), 0, ICCTagStructure::brokenCurveType)}), false},
        {"lookup table matrix", curvesTag({curve(0)}, {curve(0)}, 56) + QByteArray(48, '\0'), true},
        {"lookup table matrix past the tag", curvesTag({curve(0)}, {curve(0)}, 56) + QByteArray(47, '\0'), false},
        {"unknown type", QByteArray("zzzz") + number(0, 4), false},
        {"dictionary", icc::wrappingDictionary(64), false},
    };
    for (const auto& [tag, data, expected] : cases) {
        EXPECT_EQ(sound(data), expected) << tag;
    }
}

// The engine pads each curve of a lutAtoB or lutBtoA to a multiple of 4 bytes into the profile,
// so where the next curve starts depends on where the tag starts.
TEST(ICCTagStructure, LookupTableCurvesArePaddedFromTheStartOfTheProfile)
{
    // Both tags start with a 14-byte curve at tag byte 32. At tag offset 1024 it ends at profile
    // byte 1070 and pads to 1072, which is tag byte 48, where the padded tag puts the next curve.
    // At 1026 it ends at 1072, already a multiple of 4, so the next curve is read at tag byte 46,
    // where only the unpadded tag has it.
    const QByteArray padded = curvesTag({curve(1), curve(0)}, {curve(0)});
    const QByteArray unpadded = curvesTag({curve(1), curve(0)}, {curve(0)}, 0, false);
    EXPECT_TRUE(sound(padded, 1024));
    EXPECT_FALSE(sound(padded, 1026));
    EXPECT_TRUE(sound(unpadded, 1026));
    EXPECT_FALSE(sound(unpadded, 1024));
}

} // namespace
} // namespace vaskel
