/*
 * Checks decodePng and pngProperties against PNGs made by testing::writePng or assembled chunk by
 * chunk, so every sample and chunk is known. Decoded samples are compared exactly, since PNG is
 * lossless, at the centres of four solid quadrants or at single pixels. Damage tests expect
 * pngProperties to keep reading the header while decodePng throws cannotDecodeImageError, and
 * foreign input gives cannotReadImageError from pngProperties. The last test measures
 * address-space growth to show that sizes declared by a file are refused before memory is reserved
 * for them.
 */
#include "kit/image/image_decoders.h"
#include "kit/vaskel_error.h"

#include <gtest/gtest.h>

#include "image_writers.h"
#include "memory_bound.h"
#include "thrown_message.h"

namespace vaskel {
namespace {

using testing::ExifBlock;
using testing::ExifRational;
using testing::PngColors;
using testing::PngImage;
using testing::PngPhys;

using Colours = std::array<std::vector<std::uint16_t>, 4>;

// Runs decodePng and returns the message of the VaskelError it throws.
std::string decodeFailure(const QByteArray& bytes, RasterRequest request)
{
    return thrownMessage<VaskelError>([&] { decodePng(bytes, request); });
}

// Sub-byte gray depths are scaled to 8 bits, so a 1-bit 1 becomes 255 and 4-bit values are
// multiplied by 17 (5 → 85, 10 → 170). Palettes expand to 8-bit RGB, with an alpha channel only
// when tRNS is present. 8-bit and 16-bit gray and RGB, with or without alpha, keep their depth and
// samples.
TEST(PngDecoder, WidensOnlyPalettesAndSmallDepths)
{
    struct LayoutCase {
        const char* name;
        PngImage image;
        RasterColorModel model;
        RasterAlpha alpha;
        std::uint8_t bits;
        Colours expected;
    };
    // Every case is 16 × 16 with one stored value per quadrant; for a palette image those values
    // are palette indices.
    const auto image = [](PngColors colors, int bitDepth, bool alpha, Colours stored) {
        return PngImage{.colors = colors, .bitDepth = bitDepth, .alpha = alpha, .samples = testing::quadrants(16, 16, stored)};
    };
    PngImage palette = image(PngColors::palette, 2, false, {{{0}, {1}, {2}, {3}}});
    // Indices 0 to 3 in the quadrants pick these four entries.
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    PngImage transparentPalette = palette;
    // tRNS lists alphas for the first three entries only, so entry 3 must decode opaque, as the
    // expected 255 shows.
    transparentPalette.paletteAlpha = {255, 128, 0};
    // Each 16-bit value has differing high and low bytes, so a sample read in the wrong byte order
    // would not match.
    const Colours wide{{{0x1234, 0xABCD, 0x0001, 0xFFFF}, {0xFF00, 0x00FF, 0x8000, 0x7FFF}, {0, 1, 2, 3}, {0xFEDC, 0xBA98, 0x7654, 0x3210}}};
    PngImage interlaced = image(PngColors::rgb, 16, true, wide);
    // The same samples written interlaced must decode to the same result.
    interlaced.interlaced = true;
    for (const auto& [name, png, model, alpha, bits, expected] : {
             LayoutCase{"gray 1-bit", image(PngColors::gray, 1, false, {{{0}, {1}, {1}, {0}}}), RasterColorModel::gray, RasterAlpha::none, 8,
                        {{{0}, {255}, {255}, {0}}}},
             LayoutCase{"gray 4-bit", image(PngColors::gray, 4, false, {{{0}, {5}, {10}, {15}}}), RasterColorModel::gray, RasterAlpha::none, 8,
                        {{{0}, {85}, {170}, {255}}}},
             LayoutCase{"gray and alpha", image(PngColors::gray, 8, true, {{{10, 255}, {20, 0}, {30, 128}, {40, 1}}}), RasterColorModel::gray,
                        RasterAlpha::straight, 8, {{{10, 255}, {20, 0}, {30, 128}, {40, 1}}}},
             LayoutCase{"gray 16-bit", image(PngColors::gray, 16, false, {{{0x0102}, {0xFEFD}, {0x8000}, {0x00FF}}}), RasterColorModel::gray,
                        RasterAlpha::none, 16, {{{0x0102}, {0xFEFD}, {0x8000}, {0x00FF}}}},
             LayoutCase{"RGB", image(PngColors::rgb, 8, false, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}}}), RasterColorModel::rgb,
                        RasterAlpha::none, 8, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}}}},
             LayoutCase{"RGBA 16-bit", image(PngColors::rgb, 16, true, wide), RasterColorModel::rgb, RasterAlpha::straight, 16, wide},
             LayoutCase{"interlaced RGBA 16-bit", interlaced, RasterColorModel::rgb, RasterAlpha::straight, 16, wide},
             LayoutCase{"palette", palette, RasterColorModel::rgb, RasterAlpha::none, 8, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}}}},
             LayoutCase{"palette with tRNS", transparentPalette, RasterColorModel::rgb, RasterAlpha::straight, 8,
                        {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {9, 8, 7, 255}}}},
         }) {
        // A full-size, unturned request, so the decoded size must equal the stored size.
        const Raster raster = decodePng(testing::writePng(png), {16, 16, 1});
        EXPECT_EQ(raster.model, model) << name;
        EXPECT_EQ(raster.alpha, alpha) << name;
        EXPECT_EQ(raster.bitsPerComponent, bits) << name;
        EXPECT_FALSE(raster.colorProfile) << name;
        ASSERT_EQ(raster.width, 16u) << name;
        ASSERT_EQ(raster.height, 16u) << name;
        // An exact comparison, since PNG keeps every sample.
        EXPECT_EQ(testing::quadrantCentres(raster), expected) << name;
    }
}

// Each quadrant is solid, so averaging for a 13 × 7 preview still gives the exact quadrant colour
// at its centre, in both plain and interlaced files.
TEST(PngDecoder, PreviewAndFullSizeHonourTheRequest)
{
    const Colours colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {240, 200, 40}}};
    for (bool interlaced : {false, true}) {
        const QByteArray bytes = testing::writePng(
            {.width = 64, .height = 48, .samples = testing::quadrants(64, 48, colours), .interlaced = interlaced});
        for (const RasterRequest& request : {RasterRequest{64, 48, 1}, RasterRequest{13, 7, 1}}) {
            const Raster raster = decodePng(bytes, request);
            const std::string context = std::to_string(request.targetWidth) + (interlaced ? " interlaced" : "");
            ASSERT_EQ(raster.width, request.targetWidth) << context;
            ASSERT_EQ(raster.height, request.targetHeight) << context;
            EXPECT_EQ(testing::quadrantCentres(raster), colours) << context;
        }
    }
}

// Pixels per metre become dpi by multiplying by 0.0254, and a whole number is reported only when
// it maps back to the stored value. For 2835, 72.009 rounds to 72, and 72 / 0.0254 = 2834.6 rounds
// back to 2835, so 72. For 2834, 72 would map to 2835, so the exact 71.9836 stays, and 1 gives
// 0.0254 rather than 0. Zero stays 0, and an unknown unit gives no resolution.
TEST(PngDecoder, PixelsPerMetreGiveWholeInchesOnlyWhenTheyRoundTrip)
{
    struct PhysCase {
        PngPhys phys;
        std::optional<double> dpiWidth;
        std::optional<double> dpiHeight;
    };
    for (const auto& [phys, dpiWidth, dpiHeight] : {
             PhysCase{{2835, 2835}, 72, 72},
             PhysCase{{11811, 3780}, 300, 96},
             // What a writer that truncates 72 ppi stores; 72 would give back 2835.
             PhysCase{{2834, 1}, 71.9836, 0.0254},
             PhysCase{{0, 47244}, 0, 1200},
             PhysCase{{2835, 2835, PNG_RESOLUTION_UNKNOWN}, std::nullopt, std::nullopt},
         }) {
        const ImageProperties properties = pngProperties(testing::writePng({.width = 3, .height = 2, .phys = phys}));
        EXPECT_EQ(properties, (ImageProperties{3, 2, 1, dpiWidth, dpiHeight})) << phys.x << " " << phys.y;
    }
    // With no pHYs chunk there is no resolution; 16 × 16 is the writer's default size.
    EXPECT_EQ(pngProperties(testing::writePng({})), (ImageProperties{16, 16, 1, std::nullopt, std::nullopt}));
}

// Exif in a PNG supplies the orientation, but its resolution tags are ignored, so dpi stays empty
// even at 300; an orientation of 9 falls back to 1.
TEST(PngDecoder, OrientationComesFromExifButResolutionOnlyFromPhys)
{
    const ExifBlock exif{.bigEndian = true, .orientation = 6, .xResolution = ExifRational{300, 1}, .yResolution = ExifRational{300, 1}};
    EXPECT_EQ(pngProperties(testing::writePng({.exif = exif})), (ImageProperties{16, 16, 6, std::nullopt, std::nullopt}));
    EXPECT_EQ(pngProperties(testing::writePng({.exif = ExifBlock{.orientation = 9}})).orientation, 1);
}

TEST(PngDecoder, DamagedDataGivesTheDecodeMessageButTheHeaderStillReads)
{
    const QByteArray whole = testing::writePng({.width = 64, .height = 48, .phys = PngPhys{2835, 2835}});
    QByteArray idatData = whole;
    // Flips one bit inside the IDAT chunk's compressed data.
    idatData[testing::pngChunkOffset(whole, "IDAT") + 10] ^= 0x40;
    // libpng only warns about a damaged ancillary chunk and drops it.
    QByteArray physCrc = whole;
    // Skips the 4-byte length, the 4-byte type and the 9 bytes of pHYs data to flip a bit of its
    // CRC; libpng would drop the chunk, but the decoder must still refuse the file.
    physCrc[testing::pngChunkOffset(whole, "pHYs") + 8 + 9] ^= 0x01;
    // Adds a tEXt chunk whose content the decoder has no use for.
    QByteArray skippedChunkCrc = testing::insertPngChunk(whole, "tEXt", QByteArray("Comment\0hello", 13));
    // The byte before IDAT's length field is the last CRC byte of the chunk ahead of it, here the
    // added tEXt.
    skippedChunkCrc[testing::pngChunkOffset(skippedChunkCrc, "IDAT") - 1] ^= 0x01;
    // Cuts the file 20 bytes into the IDAT chunk, leaving the image data short.
    const QByteArray truncated = whole.first(testing::pngChunkOffset(whole, "IDAT") + 20);
    // Drops the last 12 bytes, the empty IEND chunk: 4 bytes of length, 4 of type and 4 of CRC.
    const QByteArray withoutEnd = whole.first(whole.size() - 12);
    for (const auto& [name, bytes] : {std::pair{"IDAT data", idatData}, std::pair{"pHYs CRC", physCrc}, std::pair{"unused chunk CRC", skippedChunkCrc},
                                      std::pair{"truncated image data", truncated}, std::pair{"no IEND", withoutEnd}}) {
        // The header lies before all the damage, so the width still reads as 64.
        EXPECT_EQ(pngProperties(bytes).pixelWidth, 64u) << name;
        // Full size and an 8 × 6 preview must both fail.
        EXPECT_EQ(decodeFailure(bytes, {64, 48, 1}), cannotDecodeImageError().what()) << name;
        EXPECT_EQ(decodeFailure(bytes, {8, 6, 1}), cannotDecodeImageError().what()) << name;
    }
}

// Unlike the damage above, these chunks must not stop the decode. A profile with a broken
// compressed stream, a zero gamma, an 8-byte pHYs (a valid one holds 9) and a 9 MB comment are all
// ignored, while an eXIf that starts with the JPEG-style header still gives orientation 6.
TEST(PngDecoder, MetadataChunksCannotFailTheDecode)
{
    // libpng warns about each of these chunks; none concerns the pixels (profiles are found
    // elsewhere), and some writers do store eXIf behind the header of a JPEG segment.
    const QByteArray png = testing::writePng({.samples = testing::solid({1, 2, 3})});
    // The explicit length keeps the header's two NUL bytes.
    const QByteArray jpegStyleExif = QByteArray("Exif\0\0", 6) + testing::exifTiffStructure({.orientation = 6});
    struct ChunkCase {
        const char* name;
        QByteArray bytes;
        int orientation;
    };
    for (const auto& [name, bytes, orientation] : {
             ChunkCase{"damaged colour profile", testing::insertPngChunk(png, "iCCP", QByteArray("ICC\0\0", 5) + "no deflate stream"), 1},
             ChunkCase{"zero gamma", testing::insertPngChunk(png, "gAMA", QByteArray(4, '\0')), 1},
             ChunkCase{"eXIf with a JPEG header", testing::insertPngChunk(png, "eXIf", jpegStyleExif), 6},
             ChunkCase{"short pHYs", testing::insertPngChunk(png, "pHYs", QByteArray(8, '\1')), 1},
             ChunkCase{"9 MB comment", testing::insertPngChunk(png, "tEXt", QByteArray("Comment\0", 8) + QByteArray(9'000'000, 'x')), 1},
         }) {
        EXPECT_EQ(pngProperties(bytes), (ImageProperties{16, 16, orientation, std::nullopt, std::nullopt})) << name;
        Raster raster;
        ASSERT_NO_THROW(raster = decodePng(bytes, {16, 16, 1})) << name;
        // The solid image must decode to its one colour.
        EXPECT_EQ(testing::rasterPixel(raster, 5, 5), (std::vector<std::uint16_t>{1, 2, 3})) << name;
    }
}

TEST(PngDecoder, ForeignBytesCannotBeRead)
{
    const QByteArray whole = testing::writePng({});
    // The 20-byte prefix holds the signature, the IHDR length and type and the width, with the
    // rest of the header missing.
    for (const QByteArray& bytes : {QByteArray("This is a text file named photo.png\n"), QByteArray(), whole.first(20)}) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { pngProperties(bytes); }), cannotReadImageError().what()) << bytes.toStdString();
        EXPECT_EQ(decodeFailure(bytes, {1, 1, 1}), cannotDecodeImageError().what()) << bytes.toStdString();
    }
}

// Uniform rows compress close to deflate's bound, and must still decode.
TEST(PngDecoder, HighlyCompressedImagesDecode)
{
    // A 2000 × 2000 8-bit gray image of one value, whose rows deflate extremely well.
    const QByteArray flat = testing::writePng({.width = 2000, .height = 2000, .colors = PngColors::gray, .samples = testing::solid({7})});
    // The raw data is 2000 rows of 1 filter byte plus 2000 samples, 4,002,000 bytes in all, so a
    // ratio above 400 means the file is under about 10 KB.
    EXPECT_GT(2000 * 2001 / flat.size(), 400) << "the fixture no longer tests a high ratio";
    Raster raster;
    // A 200 × 200 preview, scaling by 10 on each axis.
    ASSERT_NO_THROW(raster = decodePng(flat, {200, 200, 1}));
    EXPECT_EQ(testing::rasterPixel(raster, 100, 100), std::vector<std::uint16_t>{7});
}

// Writes the value most significant byte first, as PNG stores integers: 0x70000000 gives 70 00 00
// 00.
QByteArray bigEndian32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = char(value >> (24 - 8 * i));
    }
    return bytes;
}

// Assembles a chunk as length, type, data and CRC; the length counts only the data, and the zlib
// CRC covers type and data.
QByteArray chunk(const char (&type)[5], const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return bigEndian32(std::uint32_t(data.size())) + body
        + bigEndian32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// Colour type 0 is gray and 2 is RGB; interlace 0 is none and 1 is Adam7, as the PNG format
// defines them.
QByteArray header(std::uint32_t width, std::uint32_t height, char colorType, char interlace)
{
    // Depth 8, then the colour type, default compression and filters, and the interlace method.
    return chunk("IHDR", bigEndian32(width) + bigEndian32(height) + char(8) + colorType + QByteArray(2, '\0') + interlace);
}

// Headers that declare far more than the file holds fail at once, without reserving what they
// declare.
TEST(PngDecoderHostileFiles, DeclaredSizesBeyondTheFileAreRefusedBeforeAllocating)
{
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // A 1.8 GB eXIf chunk of which the file holds three bytes.
    const QByteArray hugeChunk = signature + header(1, 1, 0, 0) + bigEndian32(0x70000000) + "eXIfII*";
    // 20000 × 20000 interlaced RGB whose image data inflates to five bytes.
    QByteArray compressed(64, '\0');
    // compress reads the buffer's capacity from compressedSize and writes back the size used,
    // which the next resize keeps.
    uLongf compressedSize = uLongf(compressed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize, reinterpret_cast<const Bytef*>("\0\0\0\0\0"), 5), Z_OK);
    compressed.resize(qsizetype(compressedSize));
    // Declares 20000 × 20000 RGB, 1.2 billion bytes of samples, but carries an IDAT that inflates
    // to five zero bytes.
    const QByteArray hugeImage = signature + header(20000, 20000, 2, 1) + chunk("IDAT", compressed) + chunk("IEND", {});
    const std::string decodeMessage = cannotDecodeImageError().what();
    // Each case pairs a call with the message it must throw.
    struct Case { const char* what; std::function<void()> call; std::string message; };
    const Case cases[] = {
        {"huge chunk", [&] { pngProperties(hugeChunk); }, cannotReadImageError().what()},
        {"huge image, preview", [&] { decodePng(hugeImage, {2400, 2400, 1}); }, decodeMessage},
        {"huge image, full size", [&] { decodePng(hugeImage, {20000, 20000, 1}); }, decodeMessage},
    };
    for (const Case& c : cases) {
        // runMeasuringAddressSpace runs the call and reports both its result and the peak growth
        // of the process's address space.
        const MeasuredRun run = runMeasuringAddressSpace([&] { return thrownMessage<VaskelError>(c.call); });
        EXPECT_EQ(run.result, c.message) << c.what;
        // 200u << 20 is 200 MiB, far below the 1.88 GB chunk or the 1.2 GB image that the declared
        // sizes would need.
        EXPECT_LT(run.peakGrowth, 200u << 20) << c.what;
    }
}

} // namespace
} // namespace vaskel
