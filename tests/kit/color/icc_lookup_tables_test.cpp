/*
 * Tests ICCLookupTables::fitInTag, which decides whether the table a lookup table tag declares
 * fits inside the tag's bytes. Fixtures build tags of types mft1, mft2, "mAB " and "mBA " from
 * grid points per input and an output count, and can drop the last byte or the whole table. Cases
 * cover an exact fit with and without trailing padding, declared sizes too large for the data or
 * for 64 bits, bad header fields, offsets past the tag or wrapping, and cut headers. Tags that
 * declare no table, or are of other types, count as fitting.
 */
#include "kit/color/icc_lookup_tables.h"

#include "icc_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using ICCLookupTables::fitInTag;

using icc::TableData;

// One table shape: the tag type, grid points per input (the vector's length is the input count),
// and the output count.
struct TableCase {
    const char* type;
    std::vector<std::uint8_t> gridPoints;
    std::uint8_t outputs;
};

TEST(ICCLookupTables, TablesFitUpToTheirLastByte)
{
    const TableCase cases[] = {
        {"mft1", {9, 9, 9}, 4},
        {"mft2", {17, 17, 17, 17}, 3},
        {"mAB ", {33, 9, 17, 2}, 3},
        {"mBA ", {33, 33, 33}, 4},
    };
    for (const auto& [type, gridPoints, outputs] : cases) {
        const QByteArray whole = icc::lookupTableTag(type, gridPoints, outputs);
        EXPECT_TRUE(fitInTag(whole)) << type;
        // Trailing bytes after the table are allowed; only a shortfall fails.
        EXPECT_TRUE(fitInTag(whole + QByteArray(3, '\0'))) << type << " with padding";
        // The fixture omits the table's final byte while keeping the header, unlike the cut below,
        // which trims the finished tag.
        EXPECT_FALSE(fitInTag(icc::lookupTableTag(type, gridPoints, outputs, TableData::lastByteMissing))) << type << " one byte short";
        EXPECT_FALSE(fitInTag(whole.left(whole.size() - 1))) << type << " cut";
    }
}

TEST(ICCLookupTables, DeclaredTablesBeyondTheTagAreRefusedWithoutOverflow)
{
    const QByteArray lutAB = icc::lookupTableTag("mAB ", {2, 2, 2}, 3);
    // Rewrites the word at byte 24, which these cases use as the table offset.
    const auto clutOffset = [&](std::uint32_t offset) { return icc::with32(lutAB, 24, offset); };
    const auto withByte = [&](qsizetype offset, char value) { return QByteArray(lutAB).replace(offset, 1, &value, 1); };
    struct Case { const char* tag; QByteArray data; };
    // The tables are left out, so each size must be judged from the header alone; 255 cubed times
    // 15 outputs already far exceeds the tag.
    const Case cases[] = {
        {"lut8 of 255 points on 3 inputs with 15 outputs", icc::lookupTableTag("mft1", {255, 255, 255}, 15, TableData::lookupTableMissing)},
        {"lut16 of 255 points on 3 inputs with 15 outputs", icc::lookupTableTag("mft2", {255, 255, 255}, 15, TableData::lookupTableMissing)},
        {"lutAtoB of 255 x 255 x 255 x 4 points with 3 outputs", icc::lookupTableTag("mAB ", {255, 255, 255, 4}, 3, TableData::lookupTableMissing)},
        {"lutBtoA of 255 x 255 x 255 points with 4 outputs", icc::lookupTableTag("mBA ", {255, 255, 255}, 4, TableData::lookupTableMissing)},
        // 255 to the 15th or 16th power is past 64 bits.
        {"lut8 of 255 points on 15 inputs", icc::lookupTableTag("mft1", std::vector<std::uint8_t>(15, 255), 15, TableData::lookupTableMissing)},
        {"lut16 of 255 points on 15 inputs", icc::lookupTableTag("mft2", std::vector<std::uint8_t>(15, 255), 15, TableData::lookupTableMissing)},
        {"lutAtoB of 255 points on 16 inputs", icc::lookupTableTag("mAB ", std::vector<std::uint8_t>(16, 255), 15, TableData::lookupTableMissing)},
        {"lut16 with 65535-entry curves", icc::with32(icc::lookupTableTag("mft2", {2, 2, 2}, 3), 48, 0xFFFFFFFF)},
        {"lutAtoB of 17 inputs", withByte(8, 17)},
        {"lutAtoB of precision 0", withByte(32 + 16, 0)},
        {"lutAtoB of precision 3", withByte(32 + 16, 3)},
        {"table header past the tag", clutOffset(std::uint32_t(lutAB.size()) - 19)},
        {"table offset wrapping 32 bits", clutOffset(0xFFFFFFFF)},
        {"lut8 header cut", icc::lookupTableTag("mft1", {2}, 1).left(47)},
        {"lut16 header cut", icc::lookupTableTag("mft2", {2}, 1).left(51)},
        {"lutBtoA header cut", icc::lookupTableTag("mBA ", {2}, 1).left(31)},
    };
    for (const auto& [tag, data] : cases) {
        EXPECT_FALSE(fitInTag(data)) << tag;
    }
}

TEST(ICCLookupTables, TagsWithoutATableFit)
{
    // Keeps the first 32 bytes of an "mAB " tag and zeroes the offset at byte 24, so no table is
    // declared even though the grid is 255 by 255 by 255.
    const QByteArray noTable = icc::with32(icc::lookupTableTag("mAB ", {255, 255, 255}, 3, TableData::lookupTableMissing).left(32), 24, 0);
    // A curv tag, a bare four-byte type and empty data also fit, since fitInTag refuses only
    // lookup tables that overflow their tag.
    for (const QByteArray& tag : {noTable, QByteArray("curv\0\0\0\0\0\0\0\0", 12), QByteArray("XYZ "), QByteArray()}) {
        EXPECT_TRUE(fitInTag(tag)) << tag.left(4).toStdString();
    }
}

} // namespace
} // namespace vaskel
