/*
 * Tests heifProperties and decodeHeif on files that an HEVC encoder writes from a synthetic
 * four-quadrant picture, and on files built box by box. quadrants makes the samples and
 * quadrantCentre reads back one pixel per quadrant, so colour checks tolerate lossy coding. The
 * encoder-written tests run under the HeifDecoder fixture and are skipped when libheif has no HEVC
 * encoder. The hostile-file test needs no encoder and measures address-space growth while decoding
 * files whose coded sizes exceed the sizes they declare.
 */
#include "kit/image/image_decoders.h"
#include "kit/image/image_format.h"
#include "kit/raster.h"
#include "kit/vaskel_error.h"

#include <gtest/gtest.h>

#include "heif_boxes.h"
#include "memory_bound.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"

#include <cstring>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// x265 leaks one allocation per encoder it opens; the fixtures need the encoder, the program
// only decodes.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer reads this as a suppression list, one pattern per line.
    return "leak:libx265.so\n";
}
#endif

namespace vaskel {
namespace {

using testing::ExifFixture;
using testing::HeicFixture;
using testing::Rational;

// Red, green, blue and grey quadrants at 8 bits.
constexpr std::uint16_t quadrantColours[4][3] = {{230, 20, 20}, {20, 220, 30}, {30, 30, 220}, {128, 128, 128}};

// A 64 × 32 picture of the four quadrants, its samples scaled to `bits`.
HeicFixture quadrants(int bits = 8)
{
    HeicFixture fixture{.width = 64, .height = 32, .bitsPerSample = bits};
    for (std::uint32_t y = 0; y < fixture.height; ++y) {
        for (std::uint32_t x = 0; x < fixture.width; ++x) {
            // Quadrant index: 0 top left, 1 top right, 2 bottom left, 3 bottom right, matching
            // quadrantCentre.
            for (const std::uint16_t sample : quadrantColours[(y >= 16) * 2 + (x >= 32)]) {
                // Scales 0..255 to 0..2^bits - 1 with integer division; at 10 bits, 230 × 1023 /
                // 255 gives 922.
                fixture.samples.push_back(std::uint16_t(sample * ((1u << bits) - 1) / 255));
            }
        }
    }
    return fixture;
}

// The colour samples at the centre of quadrant 0 to 3 of a 64 × 32 RGB raster.
std::vector<unsigned> quadrantCentre(const Raster& raster, int quadrant)
{
    // Row 8 + q / 2 × 16, column 16 + q % 2 × 32; quadrant 3 is pixel 24 × 64 + 48 = 1584.
    const std::size_t pixel = std::size_t(8 + quadrant / 2 * 16) * raster.width + 16 + quadrant % 2 * 32;
    std::vector<unsigned> samples;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const std::size_t index = pixel * std::size_t(raster.componentsPerPixel()) + channel;
        // 16-bit samples take two bytes each, copied in host byte order.
        if (raster.bitsPerComponent == 16) {
            std::uint16_t sample = 0;
            std::memcpy(&sample, raster.pixels->data() + 2 * index, 2);
            samples.push_back(sample);
        } else {
            samples.push_back((*raster.pixels)[index]);
        }
    }
    return samples;
}

Raster decodeFullSize(const QByteArray& file)
{
    const ImageProperties properties = heifProperties(file);
    // Decodes at the size heifProperties reports.
    return decodeHeif(file, {properties.pixelWidth, properties.pixelHeight, 1});
}

class HeifDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked in each test, so a missing encoder skips the tests rather than failing them.
        if (!testing::heicEncoderAvailable()) {
            GTEST_SKIP() << "libheif has no HEVC encoder to write the fixtures";
        }
    }
};

TEST_F(HeifDecoder, ReportsTheSizeAndDecodesEightBitRgb)
{
    const QByteArray file = testing::writeHeic(quadrants());
    // There is no Exif item, so both dpi values are absent.
    EXPECT_EQ(heifProperties(file), (ImageProperties{64, 32, 1, {}, {}}));

    const Raster raster = decodeFullSize(file);
    EXPECT_EQ(raster.width, 64u);
    EXPECT_EQ(raster.height, 32u);
    EXPECT_EQ(raster.model, RasterColorModel::rgb);
    EXPECT_EQ(raster.bitsPerComponent, 8);
    EXPECT_EQ(raster.alpha, RasterAlpha::none);
    // HEVC is lossy and subsamples chroma: quadrant centres are compared loosely.
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const std::vector<unsigned> centre = quadrantCentre(raster, quadrant);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(centre[channel], quadrantColours[quadrant][channel], 12) << quadrant << "/" << channel;
        }
    }
}

TEST_F(HeifDecoder, DeepImagesDecodeToSixteenBitsOverTheFullRange)
{
    HeicFixture fixture = quadrants(10);
    QByteArray file;
    // A runtime_error here comes from writing the fixture, not from decoding.
    try {
        file = testing::writeHeic(fixture);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "the HEVC encoder writes no 10-bit images: " << error.what();
    }
    const Raster raster = decodeFullSize(file);
    ASSERT_EQ(raster.bitsPerComponent, 16);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const std::vector<unsigned> centre = quadrantCentre(raster, quadrant);
        for (int channel = 0; channel < 3; ++channel) {
            // Full range means 8-bit value × 257, so 255 maps to 65535; the tolerance is scaled
            // the same way.
            EXPECT_NEAR(centre[channel], quadrantColours[quadrant][channel] * 257.0, 12 * 257) << quadrant << "/" << channel;
        }
    }
}

TEST_F(HeifDecoder, ResolutionComesFromTheExifItem)
{
    struct Case {
        const char* name;
        QByteArray prefix;
        ExifFixture exif;
        std::optional<double> dpiWidth;
        std::optional<double> dpiHeight;
    };
    // Covers a TIFF structure with and without a six-byte Exif header before it. 1440001 / 20000 =
    // 72.00005 checks that the fraction survives, and centimetres scale by 2.54.
    const Case cases[] = {
        {"TIFF structure right after the offset", {}, {{}, Rational{300, 1}, Rational{600, 2}, 2}, 300.0, 300.0},
        {"behind an Exif header", QByteArray("Exif\0\0", 6), {{}, Rational{1440001, 20000}, Rational{72, 1}, {}}, 72.00005, 72.0},
        {"centimetre", QByteArray("Exif\0\0", 6), {{}, Rational{100, 1}, Rational{50, 1}, 3}, 254.0, 127.0},
        {"no physical unit", {}, {{}, Rational{300, 1}, Rational{300, 1}, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeicFixture fixture = quadrants();
        fixture.exif = c.prefix + testing::exifBlock(c.exif);
        const ImageProperties properties = heifProperties(testing::writeHeic(fixture));
        EXPECT_EQ(properties.dpiWidth, c.dpiWidth);
        EXPECT_EQ(properties.dpiHeight, c.dpiHeight);
    }
}

// The size libheif reports already includes the file's own rotation, which decoding applies; an
// Exif orientation on top would turn iPhone photos twice.
TEST_F(HeifDecoder, ExifOrientationIsNotApplied)
{
    HeicFixture fixture = quadrants();
    fixture.exif = testing::exifBlock({6, Rational{300, 1}, Rational{300, 1}, 2});
    const QByteArray file = testing::writeHeic(fixture);
    // Orientation 6 would swap width and height if it were applied.
    EXPECT_EQ(heifProperties(file), (ImageProperties{64, 32, 1, 300.0, 300.0}));

    const Raster raster = decodeFullSize(file);
    ASSERT_EQ(raster.width, 64u);
    ASSERT_EQ(raster.height, 32u);
    const std::vector<unsigned> topLeft = quadrantCentre(raster, 0);
    // The top-left centre is still red, so the pixels were not rotated.
    EXPECT_GT(topLeft[0], 200u);
    EXPECT_LT(topLeft[1], 60u);
}

TEST_F(HeifDecoder, TruncatedAndForeignFilesFailWithTheirMessages)
{
    const std::string readMessage = cannotReadImageError().what();
    const std::string decodeMessage = cannotDecodeImageError().what();
    // libheif checks every item's extents against the file while reading it, so a file cut
    // anywhere is no readable image.
    const QByteArray whole = testing::writeHeic(quadrants());
    // A text file and the encoded file less its last 10 bytes; each call must throw VaskelError
    // with its own message.
    for (const QByteArray& damaged : {QByteArray("This is a text file, not an image."), whole.left(whole.size() - 10)}) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { heifProperties(damaged); }), readMessage);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { decodeHeif(damaged, {64, 32, 1}); }), decodeMessage);
    }
}

// Built box by box around one 64 × 64 coded picture, so no encoder is needed.
TEST(HeifDecoderHostileFiles, SizesTheItemsDoNotDeclareAreRefusedBeforeDecoding)
{
    namespace heif = testing::heif;
    // One 64 × 64 tile reused under several item ids.
    const heif::Item tile{0, "hvc1", heif::codedData(), {heif::codedConfiguration(), heif::spatialExtent(64, 64)}};
    const auto tileWithId = [&](std::uint16_t id) { return heif::Item{id, tile.type, tile.data, tile.properties}; };

    // A grid of two tiles declaring 128 × 64 decodes to that size, so grids themselves are
    // accepted.
    const QByteArray grid = heif::file({{1, "grid", heif::gridData(2, 128, 64), {heif::spatialExtent(128, 64)}}, tileWithId(2), tileWithId(3)}, {2, 3});
    const Raster joined = decodeFullSize(grid);
    EXPECT_EQ(joined.width, 128u);
    EXPECT_EQ(joined.height, 64u);

    struct Case { const char* what; QByteArray file; };
    const Case cases[] = {
        // libheif allocates a grid's canvas at the size of its data: gigabytes for a 64 × 64 image.
        {"grid of 30000 × 30000 declared 64 × 64",
         heif::file({{1, "grid", heif::gridData(2, 30000, 30000), {heif::spatialExtent(64, 64)}}, tileWithId(2), tileWithId(3)}, {2, 3})},
        // The HEVC decoder allocates the picture its parameter set states.
        {"picture coded at 16000 × 16000 declared 64 × 64",
         heif::file({{1, "hvc1", heif::codedData(), {heif::oversizedConfiguration(), heif::spatialExtent(64, 64)}}})},
    };
    const std::string decodeMessage = cannotDecodeImageError().what();
    for (const Case& c : cases) {
        // Properties still report the declared 64 width, so the refusal must come during decoding.
        ASSERT_EQ(heifProperties(c.file).pixelWidth, 64u) << c.what;
        const MeasuredRun run = runMeasuringAddressSpace([&] {
            return thrownMessage<VaskelError>([&] { decodeHeif(c.file, {64, 64, 1}); });
        });
        EXPECT_EQ(run.result, decodeMessage) << c.what;
        // Peak growth must stay under 200 MiB (200 << 20 bytes), far below a 30000 × 30000 canvas
        // of 900 million pixels.
        EXPECT_LT(run.peakGrowth, 200u << 20) << c.what;
    }
}

} // namespace
} // namespace vaskel
