/*
 * Checks heifItemSizesAreDeclared against HEIF files that the testing::heif helpers assemble from
 * a list of items and a list of tile ids. The first test runs a table of coded, grid, overlay and
 * other items through the check. A result of true means every coded or derived size stays within
 * the size its item declares. The second test feeds every truncation and every single-byte change
 * of one valid grid file to the check and expects only that each call returns.
 */
#include "kit/image/heif_item_sizes.h"

#include <gtest/gtest.h>

#include "heif_boxes.h"

#include <vector>

namespace vaskel {
namespace {

namespace heif = testing::heif;

// A coded hvc1 tile that pairs codedConfiguration with a declared square extent, 64 by 64 unless
// another side is given; the grid and overlay cases use two of these as items 2 and 3.
heif::Item tile(std::uint16_t id, std::uint32_t side = 64)
{
    return {id, "hvc1", heif::codedData(), {heif::codedConfiguration(), heif::spatialExtent(side, side)}};
}

// An overlay's data: no fill, width × height in 16-bit fields, each image at the origin.
QByteArray overlayData(std::uint16_t width, std::uint16_t height)
{
    // Ten zero bytes, then the two sizes as two-byte numbers, then eight zero bytes, 22 bytes in
    // all.
    return QByteArray(10, '\0').append(testing::number(width, 2)).append(testing::number(height, 2)).append(QByteArray(8, '\0'));
}

TEST(HeifItemSizes, DerivedAndCodedSizesMustStayWithinTheDeclaredOnes)
{
    using heif::Item;
    const QByteArray grid128x64 = heif::gridData(2, 128, 64);
    // items become the file's items, tiles holds the ids handed to heif::file alongside them, and
    // declared is the expected verdict.
    struct Case { const char* what; std::vector<Item> items; std::vector<std::uint16_t> tiles; bool declared; };
    // A coded size may pass its declared one only up to rounding to 64, so a declared 1×1 still
    // holds a coded tile. A grid must match exactly, so 128×64 against a declared 128×65 fails.
    const Case cases[] = {
        {"coded as declared", {tile(1)}, {}, true},
        {"coded within the declared size rounded up to 64", {tile(1, 1)}, {}, true},
        {"coded larger than declared",
         {{1, "hvc1", heif::codedData(), {heif::oversizedConfiguration(), heif::spatialExtent(64, 64)}}}, {}, false},
        {"coded as a large declared size",
         {{1, "hvc1", heif::codedData(), {heif::oversizedConfiguration(), heif::spatialExtent(16000, 16000)}}}, {}, true},
        {"coded without a declared size", {{1, "hvc1", heif::codedData(), {heif::codedConfiguration()}}}, {}, false},
        {"grid as declared", {{1, "grid", grid128x64, {heif::spatialExtent(128, 64)}}, tile(2), tile(3)}, {2, 3}, true},
        {"grid larger than declared",
         {{1, "grid", heif::gridData(2, 30000, 30000), {heif::spatialExtent(64, 64)}}, tile(2), tile(3)}, {2, 3}, false},
        {"grid smaller than declared", {{1, "grid", grid128x64, {heif::spatialExtent(128, 65)}}, tile(2), tile(3)}, {2, 3}, false},
        {"grid without a declared size", {{1, "grid", grid128x64, {}}, tile(2), tile(3)}, {2, 3}, false},
        {"grid data cut short", {{1, "grid", grid128x64.left(10), {heif::spatialExtent(128, 64)}}, tile(2), tile(3)}, {2, 3}, false},
        {"grid of a later version", {{1, "grid", "\1" + grid128x64.mid(1), {heif::spatialExtent(128, 64)}}, tile(2), tile(3)}, {2, 3}, false},
        {"grid holding an oversized tile",
         {{1, "grid", grid128x64, {heif::spatialExtent(128, 64)}}, tile(2),
          {3, "hvc1", heif::codedData(), {heif::oversizedConfiguration(), heif::spatialExtent(64, 64)}}},
         {2, 3}, false},
        {"overlay as declared", {{1, "iovl", overlayData(64, 64), {heif::spatialExtent(64, 64)}}, tile(2), tile(3)}, {2, 3}, true},
        {"overlay larger than declared", {{1, "iovl", overlayData(65535, 65535), {heif::spatialExtent(64, 64)}}, tile(2), tile(3)}, {2, 3}, false},
        {"other item types pass", {{1, "Exif", QByteArray(30, 'x'), {}}}, {}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heifItemSizesAreDeclared(heif::file(c.items, c.tiles)), c.declared) << c.what;
    }
    // A file with no items, and an empty byte array, leave the check nothing to refuse, so both
    // pass.
    EXPECT_TRUE(heifItemSizesAreDeclared(heif::box("ftyp", "heic")));
    EXPECT_TRUE(heifItemSizesAreDeclared(QByteArray()));
}

// Every cut and every damaged byte of a file reads only what lies inside it and ends.
TEST(HeifItemSizes, DamagedStructuresNeverReadOutside)
{
    // The ASSERT makes sure the loops start from a file that the check accepts whole.
    const QByteArray file = heif::file({{1, "grid", heif::gridData(2, 128, 64), {heif::spatialExtent(128, 64)}}, tile(2), tile(3)}, {2, 3});
    ASSERT_TRUE(heifItemSizesAreDeclared(file));
    for (qsizetype length = 0; length < file.size(); ++length) {
        heifItemSizesAreDeclared(file.left(length));
    }
    // Each byte in turn takes four values, zero and the highest among them. Results are ignored
    // because a damaged file may pass or fail; only returning matters.
    for (qsizetype at = 0; at < file.size(); ++at) {
        for (const char value : {'\0', '\x01', '\x7f', '\xff'}) {
            QByteArray damaged = file;
            damaged[at] = value;
            heifItemSizesAreDeclared(damaged);
        }
    }
}

} // namespace
} // namespace vaskel
