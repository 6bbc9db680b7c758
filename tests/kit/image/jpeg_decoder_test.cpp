/*
 * Checks decodeJpeg and jpegProperties against JPEGs made in memory by testing::writeJpeg, so
 * every expected colour, size and metadata value is known. Pixel tests paint four solid quadrants
 * and compare the samples at each quadrant's centre, with a small tolerance because the encoding
 * is lossy. Metadata tests vary only the JFIF and Exif blocks and compare the whole
 * ImageProperties. Failure tests go through thrownMessage and expect cannotReadImageError from the
 * header path and cannotDecodeImageError from the pixel path.
 */
#include "kit/image/image_decoders.h"
#include "kit/vaskel_error.h"

#include <gtest/gtest.h>

#include "image_writers.h"
#include "thrown_message.h"

#include <cstdlib>

namespace vaskel {
namespace {

using testing::ExifBlock;
using testing::ExifRational;
using testing::JfifDensity;
using testing::JpegColors;
using testing::JpegImage;

using Colours = std::array<std::vector<std::uint16_t>, 4>;

// JPEG is lossy; solid areas come back within a few levels.
void expectColoursNear(const Colours& actual, const Colours& expected, const std::string& context)
{
    // Four quadrants in the order the fixtures list them, each holding one sample per component of
    // the colour model.
    for (std::size_t quadrant = 0; quadrant < 4; ++quadrant) {
        // ASSERT returns from this helper on a component-count mismatch, so the loop below never
        // indexes past the shorter vector.
        ASSERT_EQ(actual[quadrant].size(), expected[quadrant].size()) << context;
        // The uint16_t operands promote to int before subtracting, so 3 - 7 gives -4 rather than
        // wrapping, and std::abs sees the true distance.
        for (std::size_t c = 0; c < expected[quadrant].size(); ++c)
            EXPECT_LE(std::abs(actual[quadrant][c] - expected[quadrant][c]), 4)
                << context << ", quadrant " << quadrant << ", component " << c << ": " << actual[quadrant][c];
    }
}

// Runs decodeJpeg and returns the message of the VaskelError it throws; only the failure matters,
// so no Raster is kept.
std::string decodeFailure(const QByteArray& bytes, RasterRequest request)
{
    return thrownMessage<VaskelError>([&] { decodeJpeg(bytes, request); });
}

// Gray and RGB keep their own model, while the CMYK and YCCK files are written from one set of ink
// values and must both come back as CMYK with those values.
TEST(JpegDecoder, KeepsTheColourModelWithCmykAsInk)
{
    // One stored colour layout, the model the raster must report, and the quadrant colours that
    // are both written and expected back.
    struct ModelCase {
        JpegColors colors;
        RasterColorModel model;
        Colours colours;
    };
    // Shared by the CMYK and YCCK cases, so both must decode to the same four-component samples.
    const Colours ink{{{200, 30, 0, 100}, {0, 0, 0, 255}, {10, 220, 60, 0}, {0, 0, 0, 0}}};
    for (const auto& [colors, model, colours] : {
             ModelCase{JpegColors::gray, RasterColorModel::gray, {{{30}, {200}, {90}, {250}}}},
             ModelCase{JpegColors::rgb, RasterColorModel::rgb, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {240, 200, 40}}}},
             ModelCase{JpegColors::cmyk, RasterColorModel::cmyk, ink},
             ModelCase{JpegColors::ycck, RasterColorModel::cmyk, ink},
         }) {
        // A 32 × 32 request with orientation 1 asks for the full size unturned, so width and
        // height must come back unchanged.
        const JpegImage image{.width = 32, .height = 32, .colors = colors, .samples = testing::quadrants(32, 32, colours)};
        const Raster raster = decodeJpeg(testing::writeJpeg(image), {32, 32, 1});
        // The enum's numeric value identifies the case in failure output.
        const std::string context = "colours " + std::to_string(int(colors));
        EXPECT_EQ(raster.model, model) << context;
        EXPECT_EQ(raster.bitsPerComponent, 8) << context;
        EXPECT_EQ(raster.alpha, RasterAlpha::none) << context;
        // None of these files is expected to yield a colour profile.
        EXPECT_FALSE(raster.colorProfile) << context;
        ASSERT_EQ(raster.width, 32u) << context;
        ASSERT_EQ(raster.height, 32u) << context;
        expectColoursNear(testing::quadrantCentres(raster), colours, context);
    }
}

// The request's size is given in the stored frame: with orientation 6 a 16 × 12 request comes back
// 12 × 16, turned a quarter, and the quadrants move with it. 13 × 7 checks a target that is no
// whole fraction of 64 × 48.
TEST(JpegDecoder, PreviewAndFullSizeHonourTheRequest)
{
    const Colours colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {240, 200, 40}}};
    const QByteArray bytes = testing::writeJpeg({.width = 64, .height = 48, .samples = testing::quadrants(64, 48, colours)});
    struct RequestCase {
        RasterRequest request;
        std::uint32_t width;
        std::uint32_t height;
        // Where each stored quadrant shows.
        std::array<std::size_t, 4> order;
    };
    // order[i] names the stored quadrant shown at displayed quadrant i, taking them as top left,
    // top right, bottom left, bottom right; for orientation 6, {2, 0, 3, 1} puts the stored
    // bottom-left quadrant at the top left, as a clockwise quarter turn does.
    for (const auto& [request, width, height, order] : {
             RequestCase{{64, 48, 1}, 64, 48, {0, 1, 2, 3}},
             RequestCase{{16, 12, 1}, 16, 12, {0, 1, 2, 3}},
             RequestCase{{13, 7, 1}, 13, 7, {0, 1, 2, 3}},
             RequestCase{{16, 12, 6}, 12, 16, {2, 0, 3, 1}},
         }) {
        const Raster raster = decodeJpeg(bytes, request);
        const std::string context = std::to_string(request.targetWidth) + "x" + std::to_string(request.targetHeight);
        ASSERT_EQ(raster.width, width) << context;
        ASSERT_EQ(raster.height, height) << context;
        // Reads colours through order, so each displayed quadrant is compared with the stored
        // quadrant that should land there.
        expectColoursNear(testing::quadrantCentres(raster), {colours[order[0]], colours[order[1]], colours[order[2]], colours[order[3]]},
                          context);
    }
}

// JFIF in inches (unit 1) or centimetres (unit 2, where 118 per cm gives 118 × 2.54 = 299.72 dpi)
// wins over Exif, while JFIF unit 0, an aspect ratio only, falls through to Exif. For Exif, unit 2
// or no unit means inches, 3 means centimetres and 1 gives no resolution at all. A rational 299996
// / 1000 gives 299.996, and a zero denominator leaves that axis empty.
TEST(JpegDecoder, ResolutionPrefersJfifInAPhysicalUnitOverExif)
{
    // Builds an Exif block whose resolutions are whole numbers, each stored as value / 1.
    const auto exif = [](std::uint32_t x, std::uint32_t y, std::optional<std::uint16_t> unit) {
        return ExifBlock{.xResolution = ExifRational{x, 1}, .yResolution = ExifRational{y, 1}, .resolutionUnit = unit};
    };
    struct ResolutionCase {
        const char* name;
        std::optional<JfifDensity> jfif;
        std::optional<ExifBlock> exif;
        std::optional<double> dpiWidth;
        std::optional<double> dpiHeight;
    };
    for (const auto& [name, jfif, exifBlock, dpiWidth, dpiHeight] : {
             ResolutionCase{"JFIF inches over Exif", JfifDensity{1, 72, 72}, exif(300, 300, 2), 72, 72},
             ResolutionCase{"JFIF centimetres over Exif", JfifDensity{2, 118, 59}, exif(300, 300, 2), 118 * 2.54, 59 * 2.54},
             ResolutionCase{"JFIF aspect ratio defers to Exif", JfifDensity{0, 1, 2}, exif(300, 240, 2), 300, 240},
             ResolutionCase{"Exif without a unit is in inches", std::nullopt, exif(300, 300, std::nullopt), 300, 300},
             ResolutionCase{"Exif centimetres", std::nullopt, exif(118, 118, 3), 118 * 2.54, 118 * 2.54},
             ResolutionCase{"Exif unit none", JfifDensity{0, 1, 1}, exif(72, 72, 1), std::nullopt, std::nullopt},
             ResolutionCase{"Exif fraction", std::nullopt, ExifBlock{.xResolution = ExifRational{299996, 1000}, .yResolution = ExifRational{1, 0}}, 299.996,
                            std::nullopt},
             ResolutionCase{"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         }) {
        // Only the metadata blocks vary; the size stays 24 × 16 and orientation is expected to
        // stay 1.
        const JpegImage image{.width = 24, .height = 16, .jfif = jfif, .exif = exifBlock};
        const ImageProperties properties = jpegProperties(testing::writeJpeg(image));
        EXPECT_EQ(properties, (ImageProperties{24, 16, 1, dpiWidth, dpiHeight})) << name;
    }
}

// Orientation is read from Exif stored in either byte order; 6 and 8 are kept, while 0, 9 and a
// missing tag all fall back to 1.
TEST(JpegDecoder, OrientationComesFromExifInEitherByteOrder)
{
    struct OrientationCase {
        std::optional<std::uint16_t> stored;
        bool bigEndian;
        int orientation;
    };
    for (auto [stored, bigEndian, orientation] :
         {OrientationCase{6, false, 6}, {8, true, 8}, {0, false, 1}, {9, true, 1}, {std::nullopt, false, 1}}) {
        const JpegImage image{.exif = ExifBlock{.bigEndian = bigEndian, .orientation = stored}};
        // The stored value and byte order label a failing case.
        EXPECT_EQ(jpegProperties(testing::writeJpeg(image)).orientation, orientation) << stored.value_or(-1) << " " << bigEndian;
    }
}

// Both files come from one four-quadrant 64 × 48 image damaged in ways libjpeg would survive, so
// the decoder must refuse them itself while the header still parses.
TEST(JpegDecoder, DamagedDataGivesTheDecodeMessageButTheHeaderStillReads)
{
    const QByteArray whole = testing::writeJpeg(
        {.width = 64, .height = 48, .samples = testing::quadrants(64, 48, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}})});
    // libjpeg only warns about both, filling grey or skipping bytes if let.
    const qsizetype scan = whole.indexOf("\xFF\xDA");
    // Keeps everything up to halfway between the start-of-scan marker and the end: with the marker
    // at 600 in a 1000-byte file, the first 800 bytes.
    const QByteArray truncated = whole.first(scan + (whole.size() - scan) / 2);
    // Inserts text just before the last two bytes, the end-of-image marker, so the scan data is
    // followed by bytes that belong to no marker.
    const QByteArray extraneous = QByteArray(whole).insert(whole.size() - 2, "stray bytes");
    for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, std::pair{"extraneous bytes", extraneous}}) {
        // The header is read from the markers before the scan, so both damaged files still report
        // 64 × 48 and orientation 1.
        EXPECT_EQ(jpegProperties(bytes), (ImageProperties{64, 48, 1, std::nullopt, std::nullopt})) << name;
        // Full size and an 8 × 6 preview must both fail, so the scaled path cannot let the damage
        // through either.
        EXPECT_EQ(decodeFailure(bytes, {64, 48, 1}), cannotDecodeImageError().what()) << name;
        EXPECT_EQ(decodeFailure(bytes, {8, 6, 1}), cannotDecodeImageError().what()) << name;
    }
}

// Text, empty input, a start-of-image marker with nothing usable after it, and the opening of a
// PNG.
TEST(JpegDecoder, ForeignBytesCannotBeRead)
{
    // The explicit length keeps the NUL bytes of the literal, where the const char* constructor
    // alone would stop at the first one.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const QByteArray& bytes : {QByteArray("This is a text file named photo.jpg\n"), QByteArray(), QByteArray("\xFF\xD8\xFF"), png}) {
        // The same bytes give the read message from jpegProperties and the decode message from
        // decodeJpeg.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { jpegProperties(bytes); }), cannotReadImageError().what()) << bytes.toStdString();
        EXPECT_EQ(decodeFailure(bytes, {1, 1, 1}), cannotDecodeImageError().what()) << bytes.toStdString();
    }
}

} // namespace
} // namespace vaskel
