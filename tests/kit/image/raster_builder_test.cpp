/*
 * Tests RasterBuilder, which takes a decoder's stored rows one at a time and produces a Raster at
 * the requested size and display orientation, along with reducedRaster and rasterRequest. Pictures
 * are built in their displayed form and laid out as a file would store them for each Exif
 * orientation, so every orientation is checked against one reference. Downscaling cases give exact
 * averages for fractional coverage, 16-bit samples and straight or premultiplied alpha, and
 * refusal cases expect cannotDecodeImageError under an English language override.
 */
#include "kit/image/raster_builder.h"

#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace vaskel {
namespace {

using Pixel = std::array<std::uint8_t, 3>;
constexpr Pixel red{255, 0, 0};
constexpr Pixel green{0, 255, 0};
constexpr Pixel blue{0, 0, 255};
constexpr Pixel white{255, 255, 255};

// The picture as displayed: width × height with red, green, blue and white quadrants (top left,
// top right, bottom left, bottom right).
Pixel quadrant(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    // Halves round down, so for width 6 columns 3 to 5 are on the right.
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    return bottom ? (right ? white : blue) : (right ? green : red);
}

// How the file stores the picture for each EXIF orientation, from the standard's description of
// where its 0th row and 0th column lie in the displayed picture.
struct StoredLayout { bool rowsAreColumns; bool firstRowAtEnd; bool firstColumnAtEnd; };
// Index 0 is an empty placeholder, so the table is indexed by the orientation itself, 1 to 8.
constexpr std::array<StoredLayout, 9> layouts{{
    {},
    {false, false, false}, // 1: row 0 top, column 0 left
    {false, false, true},  // 2: row 0 top, column 0 right
    {false, true, true},   // 3: row 0 bottom, column 0 right
    {false, true, false},  // 4: row 0 bottom, column 0 left
    {true, false, false},  // 5: row 0 left, column 0 top
    {true, true, false},   // 6: row 0 right, column 0 top
    {true, true, true},    // 7: row 0 right, column 0 bottom
    {true, false, true},   // 8: row 0 left, column 0 bottom
}};

// The stored rows of the quadrant picture (displayed width × height) for `orientation`.
std::vector<std::vector<std::uint8_t>> storedQuadrants(int orientation, std::uint32_t width, std::uint32_t height)
{
    // layouts has 9 entries, so orientation must lie in 0 to 8.
    const StoredLayout layout = layouts[std::size_t(orientation)];
    // When stored rows are displayed columns, the stored picture is height wide and width tall.
    const std::uint32_t storedWidth = layout.rowsAreColumns ? height : width;
    const std::uint32_t storedHeight = layout.rowsAreColumns ? width : height;
    std::vector<std::vector<std::uint8_t>> rows(storedHeight);
    for (std::uint32_t sy = 0; sy < storedHeight; ++sy) {
        for (std::uint32_t sx = 0; sx < storedWidth; ++sx) {
            const std::uint32_t along = layout.firstRowAtEnd ? storedHeight - 1 - sy : sy;
            const std::uint32_t across = layout.firstColumnAtEnd ? storedWidth - 1 - sx : sx;
            // For orientation 6 at 6 × 4, storage is 4 wide and 6 tall, and stored row 0 gets
            // along = 5, so it holds displayed column 5, the rightmost, read top to bottom.
            const Pixel pixel = layout.rowsAreColumns ? quadrant(along, across, width, height)
                                                      : quadrant(across, along, width, height);
            rows[sy].insert(rows[sy].end(), pixel.begin(), pixel.end());
        }
    }
    return rows;
}

// The builder's source height is the number of rows given, and every row goes in before finish().
Raster build(const std::vector<std::vector<std::uint8_t>>& rows, std::uint32_t width, std::uint8_t bits,
             RasterColorModel model, RasterAlpha alpha, const RasterRequest& request)
{
    RasterBuilder builder(width, std::uint32_t(rows.size()), bits, model, alpha, request);
    for (const auto& row : rows) {
        builder.addRow(row);
    }
    return builder.finish();
}

// Copies samples in the machine's byte order; expected 16-bit results are built the same way, so
// the comparisons hold on either endianness.
std::vector<std::uint8_t> bytesOf16(std::initializer_list<std::uint16_t> samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), std::data(samples), bytes.size());
    return bytes;
}

// Each orientation's stored layout must come back as the orientation-1 reference, and the request
// sizes are in the stored frame, so turned orientations swap them. At factor 10 a 60 × 40 picture
// reduces to 6 × 4, and each target pixel averages a 10 × 10 block lying inside one quadrant, so
// the expected colours stay exact.
TEST(RasterBuilder, EveryOrientationGivesTheReferencePicture)
{
    struct Size { std::uint32_t width; std::uint32_t height; };
    const Size reference{6, 4};
    // Full size, and scaled down by 10 on both axes (quadrants stay whole blocks).
    for (const std::uint32_t factor : {1u, 10u}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const bool turned = layouts[std::size_t(orientation)].rowsAreColumns;
            const std::uint32_t width = reference.width * factor;
            const std::uint32_t height = reference.height * factor;
            const RasterRequest request{turned ? reference.height : reference.width,
                                        turned ? reference.width : reference.height, orientation};
            // The source width is the stored width, which is the displayed height when turned.
            const Raster raster = build(storedQuadrants(orientation, width, height), turned ? height : width, 8,
                                        RasterColorModel::rgb, RasterAlpha::none, request);
            ASSERT_EQ(raster.width, reference.width) << orientation;
            ASSERT_EQ(raster.height, reference.height) << orientation;
            std::vector<std::uint8_t> expected;
            // The expected bytes are the orientation-1 layout at reference size, with its rows
            // joined.
            for (const auto& row : storedQuadrants(1, reference.width, reference.height)) {
                expected.insert(expected.end(), row.begin(), row.end());
            }
            EXPECT_EQ(*raster.pixels, expected) << "orientation " << orientation << " factor " << factor;
        }
    }
}

// With no scaling, samples pass through unchanged, 16-bit CMYK included.
TEST(RasterBuilder, FullSizeKeepsEverySampleAndTheLayout)
{
    const std::vector<std::vector<std::uint8_t>> rows{bytesOf16({1, 65535, 258, 7, 40000, 3, 9, 11}),
                                                      bytesOf16({65534, 0, 12345, 2, 5, 6, 7, 8})};
    const Raster raster = build(rows, 2, 16, RasterColorModel::cmyk, RasterAlpha::none, {2, 2, 5});
    EXPECT_EQ(raster.width, 2u);
    EXPECT_EQ(raster.height, 2u);
    EXPECT_EQ(raster.bitsPerComponent, 16);
    EXPECT_EQ(raster.model, RasterColorModel::cmyk);
    EXPECT_FALSE(raster.colorProfile);
    // Orientation 5 (transpose) makes the stored columns rows.
    const std::vector<std::uint8_t> expected =
        bytesOf16({1, 65535, 258, 7, 65534, 0, 12345, 2, 40000, 3, 9, 11, 5, 6, 7, 8});
    // The four-sample pixels come out in stored coordinates (0,0), (0,1), (1,0), (1,1).
    EXPECT_EQ(*raster.pixels, expected);

    // Orientation 1 keeps the stored order, and straight alpha at full size leaves the colour
    // samples untouched.
    const Raster whole = build(rows, 2, 16, RasterColorModel::rgb, RasterAlpha::straight, {2, 2, 1});
    EXPECT_EQ(*whole.pixels, (bytesOf16({1, 65535, 258, 7, 40000, 3, 9, 11, 65534, 0, 12345, 2, 5, 6, 7, 8})));
}

// Each target pixel averages the source area it covers, weighted by how much of each source pixel
// lies inside. With straight alpha the colours are also weighted by alpha, while premultiplied
// samples are averaged plainly.
TEST(RasterBuilder, DownscalingAveragesCoveredAreas)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint8_t>> rows;
        std::uint32_t sourceWidth;
        std::uint8_t bits;
        RasterColorModel model;
        RasterAlpha alpha;
        RasterRequest request;
        std::vector<std::uint8_t> expected;
    };
    // In "16-bit blocks" each target pixel is a 2 × 2 block: (1000 + 3000 + 2000 + 4000) / 4 =
    // 2500, and 120002 / 4 = 30000.5 rounds to 30001. Premultiplied red, green and alpha each
    // average to 127.5 and round to 128, and an area with no alpha at all gives 0 for colour as
    // well.
    const Case cases[] = {
        // Target pixels cover one and a half source pixels: (0 + 90 / 2) / 1.5 and (90 / 2 + 255) / 1.5.
        {"fractional columns", {{0, 90, 255}}, 3, 8, RasterColorModel::gray, RasterAlpha::none, {2, 1, 1}, {30, 200}},
        {"fractional rows", {{0}, {90}, {255}}, 1, 8, RasterColorModel::gray, RasterAlpha::none, {1, 2, 1}, {30, 200}},
        {"16-bit blocks",
         {bytesOf16({1000, 3000, 60000, 60001}), bytesOf16({2000, 4000, 0, 1})},
         4, 16, RasterColorModel::gray, RasterAlpha::none, {2, 1, 1}, bytesOf16({2500, 30001})},
        // The transparent green pixel lends no colour; alpha itself is averaged (127.5 rounds up).
        {"straight alpha", {{255, 0, 0, 255, 0, 255, 0, 0}}, 2, 8, RasterColorModel::rgb, RasterAlpha::straight,
         {1, 1, 1}, {255, 0, 0, 128}},
        {"premultiplied alpha", {{255, 0, 0, 255, 0, 255, 0, 0}}, 2, 8, RasterColorModel::rgb,
         RasterAlpha::premultiplied, {1, 1, 1}, {128, 128, 0, 128}},
        {"fully transparent", {{9, 0}, {7, 0}}, 1, 8, RasterColorModel::gray, RasterAlpha::straight, {1, 1, 1}, {0, 0}},
        // Exact sums: 65535 weighted by alpha 1 against 0 weighted by 65535 gives 65535 / 65536,
        // which rounds to 1; the alphas average to 32768.
        {"16-bit straight alpha", {bytesOf16({65535, 1, 0, 65535})}, 2, 16, RasterColorModel::gray,
         RasterAlpha::straight, {1, 1, 1}, bytesOf16({1, 32768})},
        // Scaled, then turned: rotate 90 clockwise puts the left half's average at the top.
        {"scaled and turned", {{10, 20, 200, 220}}, 4, 8, RasterColorModel::gray, RasterAlpha::none, {2, 1, 6}, {15, 210}},
    };
    for (const Case& c : cases) {
        const Raster raster = build(c.rows, c.sourceWidth, c.bits, c.model, c.alpha, c.request);
        // The depth is kept through the averaging.
        EXPECT_EQ(*raster.pixels, c.expected) << c.what;
        EXPECT_EQ(raster.bitsPerComponent, c.bits) << c.what;
    }
}

// Halves 4 × 2 to 2 × 1 by averaging 2 × 2 blocks: (10 + 20 + 30 + 40) / 4 = 25 and (200 + 220 + 0
// + 4) / 4 = 106. The profile tag is carried over and the source is left untouched.
TEST(RasterBuilder, AReducedRasterAveragesKeepsItsTagAndSharesWhatIsSmallEnough)
{
    const std::vector<std::uint8_t> samples{10, 20, 200, 220, 30, 40, 0, 4};
    const Raster source{4, 2, 8, RasterColorModel::gray, RasterAlpha::none, QByteArray("tag"),
                        std::make_shared<const std::vector<std::uint8_t>>(samples)};
    const Raster reduced = reducedRaster(source, 2);
    EXPECT_EQ(reduced.width, 2u);
    EXPECT_EQ(reduced.height, 1u);
    EXPECT_EQ(*reduced.pixels, (std::vector<std::uint8_t>{25, 106}));
    EXPECT_EQ(reduced.colorProfile, source.colorProfile);
    EXPECT_EQ(*source.pixels, samples);
    // When the raster already fits within maximum, here 4 or 5000 against 4 × 2, the result shares
    // the source's pixel buffer rather than copying it.
    for (const std::uint32_t maximum : {4u, 5000u}) {
        EXPECT_EQ(reducedRaster(source, maximum).pixels, source.pixels) << maximum;
    }

    // Fixes the message language so the thrown text can be compared.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    Raster truncated = source;
    // Seven bytes where 4 × 2 one-byte gray samples need 8.
    truncated.pixels = std::make_shared<const std::vector<std::uint8_t>>(7);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { reducedRaster(truncated, 2); }), cannotDecodeImageError().what());
}

// 4,000,000,000 pixels × 3 components × 2 bytes make 24,000,000,000 bytes per row, beyond 32 bits,
// and the builder reports the full value while the construction still succeeds.
TEST(RasterBuilder, MemoryFollowsTheTargetNotTheSource)
{
    // A 4-gigapixel-wide source would need gigabytes per copy; the builder holds only the target.
    RasterBuilder builder(4'000'000'000u, 3'000'000'000u, 16, RasterColorModel::rgb, RasterAlpha::none, {2400, 1800, 1});
    EXPECT_EQ(builder.sourceRowBytes(), 24'000'000'000u);
}

TEST(RasterBuilder, RefusesWithTheDecodeMessage)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string decode = cannotDecodeImageError().what();
    const auto message = [](const std::function<void()>& operation) { return thrownMessage<VaskelError>(operation); };

    // Height 2, but only one row given when finish() is called.
    EXPECT_EQ(message([] {
                  RasterBuilder builder(2, 2, 8, RasterColorModel::gray, RasterAlpha::none, {2, 2, 1});
                  builder.addRow(std::vector<std::uint8_t>{1, 2});
                  builder.finish();
              }),
              decode) << "missing rows";
    // A second row for a height of 1 throws at addRow.
    EXPECT_EQ(message([] {
                  RasterBuilder builder(2, 1, 8, RasterColorModel::gray, RasterAlpha::none, {1, 1, 1});
                  builder.addRow(std::vector<std::uint8_t>{1, 2});
                  builder.addRow(std::vector<std::uint8_t>{1, 2});
              }),
              decode) << "extra row";
    // Three bytes where two one-byte gray pixels need 2.
    EXPECT_EQ(message([] {
                  RasterBuilder builder(2, 1, 8, RasterColorModel::gray, RasterAlpha::none, {2, 1, 1});
                  builder.addRow(std::vector<std::uint8_t>{1, 2, 3});
              }),
              decode) << "row of the wrong length";
    struct Request { std::uint32_t width; std::uint32_t height; std::uint8_t bits; RasterRequest request; };
    // Refused at construction: a size whose byte count overflows, a target larger than the source,
    // a zero target width, orientation 9, and 4 bits per component.
    for (const auto& [width, height, bits, request] : {
             Request{0xFFFFFFFF, 0xFFFFFFFF, 16, {0xFFFFFFFF, 0xFFFFFFFF, 1}}, // size overflows
             Request{10, 10, 16, {11, 10, 1}},                                 // upscaling
             Request{10, 10, 16, {0, 10, 1}},
             Request{10, 10, 16, {10, 10, 9}},
             Request{10, 10, 4, {10, 10, 1}},
         }) {
        EXPECT_EQ(message([&] { RasterBuilder(width, height, bits, RasterColorModel::rgb, RasterAlpha::straight, request); }),
                  decode) << width << " × " << height << " → " << request.targetWidth << " × " << request.targetHeight;
    }
}

// Scales so the longer side equals the maximum and the other follows in proportion, without
// enlarging. 6000 × 4000 at 2400 gives 4000 × 2400 / 6000 = 1600, and 3000 × 2999 gives 2399.2 →
// 2399. 5000 × 1 keeps a height of 1, and sides already within the maximum stay as they are.
TEST(RasterBuilder, RequestScalesTheLongerSideToTheMaximum)
{
    struct Case { std::uint32_t width; std::uint32_t height; std::uint32_t maximum; std::uint32_t targetWidth; std::uint32_t targetHeight; };
    const Case cases[] = {
        {6000, 4000, 2400, 2400, 1600},
        {4000, 6000, 2400, 1600, 2400},
        {5000, 1, 2400, 2400, 1},
        {1, 5000, 2400, 1, 2400},
        {3000, 2999, 2400, 2400, 2399},
        {18000, 12000, 2400, 2400, 1600},
        {2400, 1000, 2400, 2400, 1000},
        {640, 480, 2400, 640, 480},
        {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFD},
    };
    // In the last case 0xFFFFFFFE × 0xFFFFFFFE needs 64 bits, and dividing by 0xFFFFFFFF leaves
    // 0xFFFFFFFD plus a fraction, so the product must not overflow.
    for (const Case& c : cases) {
        // Orientation 7 must pass through untouched, and no resolution is given.
        const RasterRequest request = rasterRequest({c.width, c.height, 7, std::nullopt, std::nullopt}, c.maximum);
        EXPECT_EQ(request.targetWidth, c.targetWidth) << c.width << " × " << c.height << " at " << c.maximum;
        EXPECT_EQ(request.targetHeight, c.targetHeight) << c.width << " × " << c.height << " at " << c.maximum;
        EXPECT_EQ(request.orientation, 7);
    }
}

} // namespace
} // namespace vaskel
