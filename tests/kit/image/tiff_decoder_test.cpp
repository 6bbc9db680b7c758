/*
 * Checks the TIFF decoder. tiffProperties reads size, orientation and resolution, and decodeTiff
 * turns a file into a Raster, either directly or row by row into sinks from buildRaster on worker
 * threads. decodeFullSize runs both ways on each file it gets and requires the same pixels or the
 * same failure message, so each case tests both paths. Files come from the TiffFixture writer or,
 * for directories no writer would make, from declaredTiff. The cases cover storage layouts, narrow
 * and palette samples, JPEG YCbCr, properties, size and orientation, bad files, and hostile
 * declared sizes.
 */
#include "kit/image/image_decoders.h"

#include "base/worker_pool.h"
#include "kit/image/image_format.h"
#include "kit/image/raster_builder.h"
#include "kit/raster.h"
#include "kit/vaskel_error.h"

#include <gtest/gtest.h>

#include "image_writers.h"
#include "memory_bound.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"

#include <array>
#include <optional>
#include <utility>
#include <cstring>
#include <string>
#include <vector>

namespace vaskel {
namespace {

using testing::Rational;
using testing::TiffFixture;

// The full-size decode, row by row, checked against a decode of whole strips on workers: both
// deliver the same pixels, or fail with the same message.
Raster decodeFullSize(const QByteArray& file)
{
    const ImageProperties properties = tiffProperties(file);
    // A request for the full stored size with orientation 1, so pixels are neither scaled nor
    // turned.
    const RasterRequest request{properties.pixelWidth, properties.pixelHeight, 1};
    // Static, so three workers are started once and shared by every call in every test.
    static WorkerPool workers(3);
    std::optional<Raster> onWorkers;
    std::string failureOnWorkers;
    try {
        // The worker decode writes rows through the sinks buildRaster supplies, which assemble the
        // raster.
        onWorkers = buildRaster(request, [&](const RowSinkFactory& sinks) { decodeTiff(file, request, sinks, &workers); });
    } catch (const VaskelError& error) {
        // The message is kept rather than rethrown, so the direct decode still runs and can be
        // compared.
        failureOnWorkers = error.what();
    }
    Raster raster;
    try {
        raster = decodeTiff(file, request);
    } catch (const VaskelError& error) {
        // When the worker decode succeeded, the kept message is empty and this comparison fails.
        EXPECT_EQ(failureOnWorkers, error.what());
        // Rethrown so callers such as thrownMessage see the direct decode's error.
        throw;
    }
    // If only the worker decode failed, its message is printed with the failure.
    EXPECT_TRUE(onWorkers) << failureOnWorkers;
    if (onWorkers) {
        EXPECT_EQ(*onWorkers->pixels, *raster.pixels);
    }
    return raster;
}

// Samples that differ from pixel to pixel and sample to sample (in both bytes of 16-bit ones), so
// a swapped, shifted, dropped or byte-swapped sample shows.
std::vector<std::uint16_t> varied(const TiffFixture& fixture)
{
    std::vector<std::uint16_t> samples(std::size_t(fixture.width) * fixture.height * fixture.samplesPerPixel());
    // The largest sample at this depth: 1 at 1 bit, 255 at 8, 65535 at 16.
    const unsigned largest = (1u << fixture.bitsPerSample) - 1;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // An odd multiplier makes neighbours differ. Index 1 gives 40514, which is 0x9E42 at 16
        // bits with two distinct bytes, or 66 at 8 bits.
        samples[index] = std::uint16_t((index * 40503 + 11) & largest);
    }
    return samples;
}

// Raster pixel bytes of these samples: one byte each at 8 bits, machine order at 16.
std::vector<std::uint8_t> pixelBytes(const std::vector<std::uint16_t>& samples, int bits)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t sample : samples) {
        if (bits == 16) {
            bytes.resize(bytes.size() + 2);
            // Copied as in-memory bytes, since the raster is expected to hold 16-bit samples in
            // machine order.
            std::memcpy(bytes.data() + bytes.size() - 2, &sample, 2);
        } else {
            bytes.push_back(std::uint8_t(sample));
        }
    }
    return bytes;
}

// The file with its first strip's byte count halved: libtiff hands the codec only the first half
// of that strip's data, inside an otherwise intact file.
QByteArray halveFirstStrip(QByteArray tiff)
{
    using namespace testing::detail;
    // A classic TIFF stores the first directory's offset at byte 4. The directory starts with a
    // 16-bit entry count, followed by 12-byte entries.
    const std::size_t directory = read32(tiff, 4);
    for (std::size_t index = 0; index < read16(tiff, directory); ++index) {
        const std::size_t at = directory + 2 + 12 * index;
        if (read16(tiff, at) == TIFFTAG_STRIPBYTECOUNTS) {
            // With a count of 1 the value sits inside the entry at offset 8; otherwise offset 8
            // holds where the array of counts starts, whose first element is the one halved.
            const std::size_t first = read32(tiff, at + 4) == 1 ? at + 8 : read32(tiff, at + 8);
            // Only the stored count changes; the strip's bytes stay where they were.
            put32(tiff, first, read32(tiff, first) / 2);
        }
    }
    return tiff;
}

std::string decodeMessage()
{
    // The generic decode failure that most refused files must report.
    return cannotDecodeImageError().what();
}

TEST(TiffDecoder, EveryStorageLayoutDecodesToTheFilesOwnSamples)
{
    struct Model {
        const char* name;
        std::uint16_t photometric;
        std::uint16_t bits;
        std::optional<std::uint16_t> extraSample;
        RasterColorModel model;
        RasterAlpha alpha;
    };
    const Model models[] = {
        {"gray 8", PHOTOMETRIC_MINISBLACK, 8, {}, RasterColorModel::gray, RasterAlpha::none},
        {"gray 16", PHOTOMETRIC_MINISBLACK, 16, {}, RasterColorModel::gray, RasterAlpha::none},
        {"gray 8 + straight alpha", PHOTOMETRIC_MINISBLACK, 8, EXTRASAMPLE_UNASSALPHA, RasterColorModel::gray, RasterAlpha::straight},
        {"rgb 8", PHOTOMETRIC_RGB, 8, {}, RasterColorModel::rgb, RasterAlpha::none},
        {"rgb 16", PHOTOMETRIC_RGB, 16, {}, RasterColorModel::rgb, RasterAlpha::none},
        {"rgb 8 + straight alpha", PHOTOMETRIC_RGB, 8, EXTRASAMPLE_UNASSALPHA, RasterColorModel::rgb, RasterAlpha::straight},
        {"rgb 16 + premultiplied alpha", PHOTOMETRIC_RGB, 16, EXTRASAMPLE_ASSOCALPHA, RasterColorModel::rgb, RasterAlpha::premultiplied},
        {"rgb 8 + unspecified extra sample", PHOTOMETRIC_RGB, 8, EXTRASAMPLE_UNSPECIFIED, RasterColorModel::rgb, RasterAlpha::none},
        {"cmyk 8", PHOTOMETRIC_SEPARATED, 8, {}, RasterColorModel::cmyk, RasterAlpha::none},
        {"cmyk 16", PHOTOMETRIC_SEPARATED, 16, {}, RasterColorModel::cmyk, RasterAlpha::none},
        {"cmyk 8 + premultiplied alpha", PHOTOMETRIC_SEPARATED, 8, EXTRASAMPLE_ASSOCALPHA, RasterColorModel::cmyk, RasterAlpha::premultiplied},
    };
    struct Storage {
        const char* name;
        bool separatePlanes;
        std::uint32_t tileSide;
        std::uint16_t compression;
    };
    const Storage storages[] = {
        {"contiguous strips", false, 0, COMPRESSION_NONE},
        {"contiguous tiles", false, 16, COMPRESSION_NONE},
        {"separate strips", true, 0, COMPRESSION_NONE},
        {"separate tiles", true, 16, COMPRESSION_NONE},
        {"LZW strips", false, 0, COMPRESSION_LZW},
        {"Deflate separate tiles", true, 16, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const Model& model : models) {
        for (const Storage& storage : storages) {
            SCOPED_TRACE(std::string(model.name) + ", " + storage.name);
            // Neither side a multiple of the tile side or the strip height: the last tiles and
            // strip are partial.
            TiffFixture fixture{.width = 37, .height = 21, .photometric = model.photometric, .bitsPerSample = model.bits,
                                .extraSample = model.extraSample, .separatePlanes = storage.separatePlanes,
                                .tileSide = storage.tileSide, .compression = storage.compression};
            fixture.samples = varied(fixture);
            // An unspecified extra sample is no alpha and does not reach the raster.
            std::vector<std::uint16_t> expected;
            for (std::size_t index = 0; index < fixture.samples.size(); ++index) {
                // An unset extraSample never equals EXTRASAMPLE_UNSPECIFIED, so those models keep
                // every sample. With an unspecified extra sample, such as RGB at four samples per
                // pixel, each sample at index % 4 == 3 is dropped.
                if (model.extraSample != EXTRASAMPLE_UNSPECIFIED || index % fixture.samplesPerPixel() != fixture.colorSamples()) {
                    expected.push_back(fixture.samples[index]);
                }
            }

            const Raster raster = decodeFullSize(testing::writeTiff(fixture));
            EXPECT_EQ(raster.width, 37u);
            EXPECT_EQ(raster.height, 21u);
            EXPECT_EQ(raster.bitsPerComponent, model.bits);
            EXPECT_EQ(raster.model, model.model);
            EXPECT_EQ(raster.alpha, model.alpha);
            // The fixture embeds no profile, so the raster must carry none.
            EXPECT_FALSE(raster.colorProfile);
            ASSERT_TRUE(raster.pixels);
            // Expected bytes follow the Raster layout: one byte per 8-bit sample, machine order at
            // 16 bits.
            EXPECT_EQ(*raster.pixels, pixelBytes(expected, model.bits));
        }
    }
}

TEST(TiffDecoder, NarrowSamplesPalettesAndMinIsWhiteBecomeMinIsBlackRasters)
{
    struct Case {
        const char* name;
        std::uint16_t photometric;
        std::uint16_t bits;
        // Five pixels by two rows: a 1-bit row fills part of a byte, so row padding matters.
        std::vector<std::uint16_t> samples;
        std::vector<std::uint16_t> colormap;
        int rasterBits;
        std::vector<std::uint16_t> expected;
    };
    // Narrow samples stretch to 8 bits (2-bit 1 → 85, 4-bit 7 → 119), and min-is-white inverts at
    // its own depth (8-bit 10 → 245, 16-bit 0x1234 → 0xEDCB). Palette entries are listed as all
    // reds, then greens, then blues, so index 3 gives red 25700 → 100, green 32767 → 127 and blue
    // 0.
    const Case cases[] = {
        {"gray 1", PHOTOMETRIC_MINISBLACK, 1, {0, 1, 1, 0, 1, 1, 0, 0, 1, 0}, {}, 8,
         {0, 255, 255, 0, 255, 255, 0, 0, 255, 0}},
        {"gray 2", PHOTOMETRIC_MINISBLACK, 2, {0, 1, 2, 3, 0, 3, 2, 1, 0, 3}, {}, 8,
         {0, 85, 170, 255, 0, 255, 170, 85, 0, 255}},
        {"gray 4", PHOTOMETRIC_MINISBLACK, 4, {0, 15, 7, 8, 1, 2, 14, 0, 9, 15}, {}, 8,
         {0, 255, 119, 136, 17, 34, 238, 0, 153, 255}},
        {"min-is-white 1", PHOTOMETRIC_MINISWHITE, 1, {0, 1, 1, 0, 1, 1, 0, 0, 1, 0}, {}, 8,
         {255, 0, 0, 255, 0, 0, 255, 255, 0, 255}},
        {"min-is-white 8", PHOTOMETRIC_MINISWHITE, 8, {0, 255, 10, 128, 1, 2, 3, 4, 5, 6}, {}, 8,
         {255, 0, 245, 127, 254, 253, 252, 251, 250, 249}},
        {"min-is-white 16", PHOTOMETRIC_MINISWHITE, 16, {0, 65535, 1000, 0x1234, 1, 2, 3, 4, 5, 6}, {}, 16,
         {65535, 0, 64535, 0xEDCB, 65534, 65533, 65532, 65531, 65530, 65529}},
        // 16-bit entries round to the nearest 8-bit value: 32768 → 128, 65280 → 254, 32767 → 127.
        {"palette 2", PHOTOMETRIC_PALETTE, 2, {0, 1, 2, 3, 0, 3, 2, 1, 0, 3},
         {0, 65535, 32768, 25700, /* green */ 65535, 0, 65280, 32767, /* blue */ 1, 2, 65535, 0}, 8,
         {0, 255, 0, 255, 0, 0, 128, 254, 255, 100, 127, 0, 0, 255, 0,
          100, 127, 0, 128, 254, 255, 255, 0, 0, 0, 255, 0, 100, 127, 0}},
    };
    for (const Case& c : cases) {
        // Each case is written both as strips and as 16-pixel tiles.
        for (const std::uint32_t tileSide : {0u, 16u}) {
            SCOPED_TRACE(std::string(c.name) + (tileSide ? ", tiles" : ", strips"));
            const TiffFixture fixture{.width = 5, .height = 2, .photometric = c.photometric, .bitsPerSample = c.bits,
                                      .samples = c.samples, .colormap = c.colormap, .tileSide = tileSide, .rowsPerStrip = 1};
            const Raster raster = decodeFullSize(testing::writeTiff(fixture));
            // Only 16-bit min-is-white keeps 16 bits; every narrower or palette case becomes
            // 8-bit.
            EXPECT_EQ(raster.bitsPerComponent, c.rasterBits);
            // Palettes expand to RGB, and all other cases stay grey.
            EXPECT_EQ(raster.model, c.photometric == PHOTOMETRIC_PALETTE ? RasterColorModel::rgb : RasterColorModel::gray);
            EXPECT_EQ(*raster.pixels, pixelBytes(c.expected, c.rasterBits));
        }
    }
}

TEST(TiffDecoder, JpegCompressedYCbCrDecodesAsRgb)
{
    // Four solid quadrants; JPEG is lossy, so only their centres are compared, loosely.
    const std::uint16_t quadrants[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 40, 210}, {240, 240, 240}};
    TiffFixture fixture{.width = 64, .height = 32, .photometric = PHOTOMETRIC_YCBCR, .rowsPerStrip = 16,
                        .compression = COMPRESSION_JPEG};
    for (std::uint32_t y = 0; y < fixture.height; ++y) {
        for (std::uint32_t x = 0; x < fixture.width; ++x) {
            // The quadrant index is 2 for the lower half plus 1 for the right half, so x 40, y 20
            // gives 3.
            const auto& colour = quadrants[(y >= 16) * 2 + (x >= 32)];
            fixture.samples.insert(fixture.samples.end(), colour, colour + 3);
        }
    }
    for (const std::uint32_t tileSide : {0u, 16u}) {
        SCOPED_TRACE(tileSide ? "tiles" : "strips");
        fixture.tileSide = tileSide;
        const Raster raster = decodeFullSize(testing::writeTiff(fixture));
        ASSERT_EQ(raster.model, RasterColorModel::rgb);
        ASSERT_EQ(raster.bitsPerComponent, 8);
        ASSERT_EQ(raster.alpha, RasterAlpha::none);
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            // Each quadrant is 32 × 16, so its centre is row 8 or 24 and column 16 or 48; for
            // quadrant 3 that is pixel 24 × 64 + 48 = 1584.
            const std::size_t pixel = std::size_t(8 + quadrant / 2 * 16) * 64 + 16 + quadrant % 2 * 32;
            for (int channel = 0; channel < 3; ++channel) {
                // Eight levels of slack cover JPEG's loss.
                EXPECT_NEAR((*raster.pixels)[pixel * 3 + channel], quadrants[quadrant][channel], 8)
                    << "quadrant " << quadrant << ", channel " << channel;
            }
        }
    }
}

TEST(TiffDecoder, PropertiesTakeOrientationAndExactResolutionFromTheTags)
{
    struct Case {
        const char* name;
        std::optional<std::uint16_t> orientation;
        std::optional<Rational> xResolution;
        std::optional<Rational> yResolution;
        std::optional<std::uint16_t> unit;
        ImageProperties expected;
    };
    // Each expectation lists the size, the orientation and the two resolutions per inch. 1440001 /
    // 20000 = 72.00005 exactly, 100 per centimetre × 2.54 = 254, and 600 / 2 = 300. RESUNIT_NONE
    // or no tags give no resolution, and a missing orientation reads as 1.
    const Case cases[] = {
        {"inch, exact rational", 6, Rational{1440001, 20000}, Rational{72, 1}, RESUNIT_INCH, {7, 5, 6, 72.00005, 72.0}},
        {"centimetre", 3, Rational{100, 1}, Rational{50, 1}, RESUNIT_CENTIMETER, {7, 5, 3, 254.0, 127.0}},
        {"no unit means inch", {}, Rational{300, 1}, Rational{600, 2}, {}, {7, 5, 1, 300.0, 300.0}},
        {"no physical unit", 8, Rational{300, 1}, Rational{300, 1}, RESUNIT_NONE, {7, 5, 8, {}, {}}},
        {"no resolution tags", {}, {}, {}, {}, {7, 5, 1, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFixture fixture{.width = 7, .height = 5, .photometric = PHOTOMETRIC_MINISBLACK, .xResolution = c.xResolution,
                            .yResolution = c.yResolution, .resolutionUnit = c.unit, .orientation = c.orientation};
        fixture.samples = varied(fixture);
        EXPECT_EQ(tiffProperties(testing::writeTiff(fixture)), c.expected);
    }
}

TEST(TiffDecoder, RequestSizeAndOrientationReachTheRaster)
{
    const std::array<std::vector<std::uint16_t>, 4> colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {240, 200, 40}}};
    // The fixture's default model and depth with 16-pixel tiles; three samples per pixel are
    // pushed below.
    TiffFixture fixture{.width = 37, .height = 21, .tileSide = 16};
    const testing::SampleFunction stored = testing::quadrants(fixture.width, fixture.height, colours);
    for (std::uint32_t y = 0; y < fixture.height; ++y) {
        for (std::uint32_t x = 0; x < fixture.width; ++x) {
            for (int component = 0; component < 3; ++component)
                fixture.samples.push_back(stored(x, y, component));
        }
    }
    // The request is 19 × 11 with orientation 6, and the raster comes back 11 wide and 19 tall.
    const Raster raster = decodeTiff(testing::writeTiff(fixture), {19, 11, 6});
    ASSERT_EQ(raster.width, 11u);
    ASSERT_EQ(raster.height, 19u);
    // Turned clockwise, the stored left half is on top.
    EXPECT_EQ(testing::quadrantCentres(raster), (std::array{colours[2], colours[0], colours[3], colours[1]}));
}

TEST(TiffDecoder, DamagedForeignAndUnsupportedFilesFailWithTheirMessages)
{
    // Four rows per strip makes eight strips, the last of two rows.
    TiffFixture picture{.width = 40, .height = 30, .rowsPerStrip = 4};
    picture.samples = varied(picture);
    const QByteArray whole = testing::writeTiff(picture);
    // The directory comes first, so the cut file still opens but lacks its last strips.
    const QByteArray truncated = whole.left(whole.size() * 2 / 3);
    // Properties need only the directory, so they are still read.
    EXPECT_EQ(tiffProperties(truncated).pixelWidth, 40u);
    // The missing strips make the decode fail with the generic message on both paths.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { decodeFullSize(truncated); }), decodeMessage());

    // libjpeg only warns about a strip that ends early, and would fill the rest with grey.
    TiffFixture jpeg{.width = 64, .height = 32, .photometric = PHOTOMETRIC_YCBCR, .rowsPerStrip = 16,
                     .compression = COMPRESSION_JPEG};
    jpeg.samples = varied(jpeg);
    // A JPEG strip shortened to half its data must fail rather than decode with filled-in rows.
    const QByteArray shortStrip = halveFirstStrip(testing::writeTiff(jpeg));
    EXPECT_EQ(thrownMessage<VaskelError>([&] { decodeFullSize(shortStrip); }), decodeMessage());

    // Foreign bytes fail differently by call: properties with the read message, decoding with the
    // decode message.
    const std::string readMessage = cannotReadImageError().what();
    // A text file, a bare eight-byte header, and the first eight bytes of a real file.
    for (const QByteArray& foreign : {QByteArray("This is a text file, not an image."), QByteArray("II*\0\xff\xff\0\0", 8),
                                      whole.left(8)}) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { tiffProperties(foreign); }), readMessage) << foreign.toHex().toStdString();
        EXPECT_EQ(thrownMessage<VaskelError>([&] { decodeTiff(foreign, {1, 1, 1}); }), decodeMessage());
    }

    struct Unsupported {
        const char* name;
        std::uint16_t photometric;
        std::uint16_t sampleFormat;
    };
    for (const auto& [name, photometric, sampleFormat] : {Unsupported{"half float", PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP},
                                                         Unsupported{"signed", PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT},
                                                         Unsupported{"CIE L*a*b*", PHOTOMETRIC_CIELAB, SAMPLEFORMAT_UINT}}) {
        SCOPED_TRACE(name);
        // Each file declares 16-bit samples of a kind the decoder refuses: floating point, signed,
        // or Lab.
        TiffFixture fixture{.width = 4, .height = 3, .photometric = photometric, .bitsPerSample = 16, .sampleFormat = sampleFormat};
        fixture.samples = varied(fixture);
        const QByteArray file = testing::writeTiff(fixture);
        // Each file's properties still read; only decoding refuses it.
        EXPECT_EQ(tiffProperties(file).pixelWidth, 4u);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { decodeFullSize(file); }), decodeMessage());
    }
}

// A classic TIFF of one strip or tile holding `stored`, whose directory says what the test needs.
QByteArray declaredTiff(std::uint32_t width, std::uint32_t height, std::uint16_t samples, std::uint16_t bits,
                        std::uint16_t compression, std::optional<std::pair<std::uint32_t, std::uint32_t>> tile,
                        const QByteArray& stored)
{
    using namespace testing::detail;
    // Encodes a LONG value as four bytes through put32.
    const auto longValue = [](std::uint32_t value) {
        QByteArray bytes(4, '\0');
        put32(bytes, 0, value);
        return bytes;
    };
    // Entries are listed in ascending tag order, as TIFF directories need; the strip and tile tags
    // below go where their numbers fall.
    std::vector<IfdEntry> entries{
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, longValue(width)},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, longValue(height)},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, shortBytes(bits)},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, shortBytes(compression)},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, shortBytes(samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, shortBytes(samples)},
    };
    if (tile) {
        entries.push_back({TIFFTAG_TILEWIDTH, TIFF_LONG, 1, longValue(tile->first)});
        entries.push_back({TIFFTAG_TILELENGTH, TIFF_LONG, 1, longValue(tile->second)});
        // Offsets and byte counts start empty; layoutTiff is told which tags they are and receives
        // the stored data.
        entries.push_back({TIFFTAG_TILEOFFSETS, TIFF_LONG, 1, {}});
        entries.push_back({TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, 1, {}});
        return layoutTiff(entries, {stored}, TIFFTAG_TILEOFFSETS, TIFFTAG_TILEBYTECOUNTS);
    }
    // StripOffsets is tag 273, so it goes after PhotometricInterpretation at 262 and before
    // SamplesPerPixel at 277.
    entries.insert(entries.begin() + 5, {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, {}});
    // One strip holds every row.
    entries.push_back({TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, longValue(height)});
    entries.push_back({TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, {}});
    return layoutTiff(entries, {stored}, TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS);
}

// Directories that declare far more than the file holds fail at once, without reserving what they
// declare.
TEST(TiffDecoderHostileFiles, DeclaredSizesBeyondTheFileAreRefusedBeforeAllocating)
{
    // Sixteen bytes of data, far less than any case declares.
    const QByteArray stored(16, '\x55');
    struct Case { const char* what; QByteArray file; bool fullSize; };
    // The declared sizes are 200,000,000 × 3 samples × 2 bytes = 1.2 GB, 400,000,000 one-byte
    // samples = 400 MB, and a tile of 65535 × 8194 bytes ≈ 537 MB.
    const Case cases[] = {
        // LZW bounds nothing, so only the tile size itself can be refused.
        {"tiles of 65535 × 8194 for a 1 × 4 image", declaredTiff(1, 4, 1, 8, COMPRESSION_LZW, std::pair{65535u, 8194u}, stored), false},
        {"uncompressed strip of 1.2 GB in 16 bytes", declaredTiff(200'000'000, 1, 3, 16, COMPRESSION_NONE, {}, stored), false},
        {"uncompressed strip, full size", declaredTiff(200'000'000, 1, 3, 16, COMPRESSION_NONE, {}, stored), true},
        {"deflated strip of 400 MB in 16 bytes", declaredTiff(400'000'000, 1, 1, 8, COMPRESSION_ADOBE_DEFLATE, {}, stored), false},
        {"packed strip of 400 MB in 16 bytes", declaredTiff(400'000'000, 1, 1, 8, COMPRESSION_PACKBITS, {}, stored), false},
    };
    for (const Case& c : cases) {
        const ImageProperties properties = tiffProperties(c.file);
        // fullSize asks for every pixel; otherwise the request comes from rasterRequest with 2400.
        const RasterRequest request = c.fullSize ? RasterRequest{properties.pixelWidth, properties.pixelHeight, 1}
                                                 : rasterRequest(properties, 2400);
        // runMeasuringAddressSpace reports the body's result and the peak growth of address space
        // while it ran.
        const MeasuredRun run = runMeasuringAddressSpace([&] {
            return thrownMessage<VaskelError>([&] { decodeTiff(c.file, request); });
        });
        // Every case must fail with the generic decode message.
        EXPECT_EQ(run.result, decodeMessage()) << c.what;
        // A peak under 200 MiB, below every declared size, shows that the declared amount was
        // never reserved.
        EXPECT_LT(run.peakGrowth, 200u << 20) << c.what;
    }
}

// A tile may be larger than its image by up to 15 pixels (tiles are multiples of 16); one of 16 × 16
// for a 1 × 1 image still decodes.
TEST(TiffDecoder, TilesPaddedToSixteenDecode)
{
    // 256 bytes fill the 16 × 16 tile at one byte per pixel, and the 1 × 1 image keeps only the
    // first.
    const QByteArray file = declaredTiff(1, 1, 1, 8, COMPRESSION_NONE, std::pair{16u, 16u}, QByteArray(256, '\x2a'));
    const Raster raster = decodeFullSize(file);
    ASSERT_EQ(raster.width, 1u);
    // The single pixel is the tile's first byte.
    EXPECT_EQ((*raster.pixels)[0], 0x2a);
}

} // namespace
} // namespace vaskel
