/*
 * Tests ImageSource, which opens a file or a byte array and sniffs its format from the first
 * bytes. It reports the properties and declared colour profile, and decodes rasters whose longer
 * side is at most a given maximum. It can also hand the stored rows one by one to a RowSink picked
 * by a callback that first sees the layout. The cases cover sniffing, localized errors, which
 * files open, downscaling and orientation, and refused embedded profiles. They also cover the
 * verdicts of small JPEG decodes, the checksum a JPEG decode reports, files shortened after
 * opening, and stopping.
 */
#include "kit/image/image_source.h"

#include "base/operation_cancelled.h"
#include "icc_fixtures.h"
#include "image_bytes.h"
#include "image_writers.h"
#include "tiff_heif_writers.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/image/file_checksum.h"
#include "kit/image/raster_builder.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

using testing::saveFixture;

// The English wording of cannotReadImageError, compared with the thrown messages below.
const char* const cannotReadEnglish = "Cannot read the image or valid dimensions. Check file integrity and whether "
                                      "the system supports this JPEG, PNG, TIFF or HEIC file.";

// An 8-bit PNG from libpng's simplified writer, which also writes an sRGB chunk.
QByteArray png(std::uint32_t width, std::uint32_t height, std::uint32_t format, const std::vector<std::uint8_t>& pixels)
{
    // Zero-initialised, as libpng's simplified API expects before the version and sizes are set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    // With a null buffer, the call only stores the needed size; the second call writes into a
    // buffer of that size. A row stride of 0 lets libpng derive the stride from the width and
    // format.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    QByteArray bytes(qsizetype(size), '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    return bytes;
}

TEST(ImageFormat, SniffsTheFirstBytesOnly)
{
    struct Case { QByteArray bytes; std::optional<ImageFormat> format; };
    // Builds an ftyp box: a four-byte big-endian size, the type, then brand bytes taken with an
    // explicit length because they contain zeros.
    const auto ftyp = [](const char* boxSize, const char* brands, qsizetype brandBytes) {
        return QByteArray(boxSize, 4) + "ftyp" + QByteArray(brands, brandBytes);
    };
    // A JPEG needs FF D8 FF, and a PNG its full eight-byte signature. TIFF accepts either byte
    // order with 42 or 43 laid out in that order, so MM followed by *\0 is refused. An ftyp box
    // counts when a recognised brand appears as its major brand or a compatible one; mif1 carries
    // avif through and hevx carries isom. A size of 0 makes the box run to the end of the data.
    const Case cases[] = {
        {QByteArray("\xff\xd8\xff\xe0", 4), ImageFormat::jpeg},
        {QByteArray("\xff\xd8", 2), std::nullopt},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), ImageFormat::png},
        {QByteArray("\x89PNG\r\n\x1a", 7), std::nullopt},
        {QByteArray("II*\0", 4), ImageFormat::tiff},
        {QByteArray("MM\0*", 4), ImageFormat::tiff},
        {QByteArray("II+\0", 4), ImageFormat::tiff},
        {QByteArray("MM\0+", 4), ImageFormat::tiff},
        {QByteArray("MM*\0", 4), std::nullopt},
        {ftyp("\0\0\0\x18", "heic\0\0\0\0mif1heic", 16), ImageFormat::heic},
        {ftyp("\0\0\0\x18", "avif\0\0\0\0mif1miaf", 16), ImageFormat::heic},
        {ftyp("\0\0\0\x14", "isom\0\0\0\0hevx", 12), ImageFormat::heic},
        {ftyp("\0\0\0\0", "msf1\0\0\0\0heis", 12), ImageFormat::heic},
        {ftyp("\0\0\0\x18", "avif\0\0\0\0miafavis", 16), std::nullopt},
        // A brand after the end of the box belongs to the next box.
        {ftyp("\0\0\0\x10", "avif\0\0\0\0heic", 12), std::nullopt},
        {ftyp("\0\0\0\x10", "hei", 3), std::nullopt},
        {QByteArray("\0\0\0\x18moovheic\0\0\0\0heic", 20), std::nullopt},
        {QByteArray("GIF89a"), std::nullopt},
        {QByteArray("Not an image.jpg"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Failures print the bytes as hex because most inputs are unprintable.
        EXPECT_EQ(sniffImageFormat(c.bytes), c.format) << c.bytes.toHex().toStdString();
    }
}

TEST(ImageFormat, ErrorsSpeakTheCurrentLanguage)
{
    struct Case { VaskelLanguage language; std::string cannotRead; std::string cannotDecode; };
    const Case cases[] = {
        {VaskelLanguage::english, cannotReadEnglish,
         "The system could not decode this image. Check file integrity and available memory. The app has no fixed "
         "pixel-count or image-file-size cap."},
        {VaskelLanguage::simplifiedChinese,
         "无法读取图像或有效尺寸。请检查文件是否完整，以及系统是否支持此 JPEG、PNG、TIFF 或 HEIC 文件。",
         "系统未能解码此图像。请检查文件是否完整及可用内存；应用未设置像素数量或图像文件大小上限。"},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        EXPECT_EQ(cannotReadImageError().message(), QString::fromStdString(c.cannotRead));
        EXPECT_EQ(cannotDecodeImageError().message(), QString::fromStdString(c.cannotDecode));
    }
}

TEST(ImageSource, OpensOnlyRegularImageFiles)
{
    // The FIFO, folder, text and empty file all carry image names, so refusal must come from what
    // they are, not from their extension.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto fifo = std::filesystem::path(folder.filePath(QStringLiteral("waiting.png")).toStdString());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto subfolder = std::filesystem::path(folder.filePath(QStringLiteral("folder.png")).toStdString());
    std::filesystem::create_directory(subfolder);

    // Nobody ever writes to the FIFO: opening it must neither block nor read.
    for (const auto& path : {fifo, subfolder, saveFixture(folder, "text.jpg", "Not a picture, whatever its name."),
                             saveFixture(folder, "empty.png", QByteArray())}) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ImageSource::open(path); }), cannotReadEnglish) << path;
    }
    // A path that does not exist fails with the filesystem's own exception rather than a
    // VaskelError.
    EXPECT_THROW(ImageSource::open(folder.filePath(QStringLiteral("missing.png")).toStdString()),
                 std::filesystem::filesystem_error);
}

TEST(ImageSource, RasterAtTheLongerSideIsTheImageItself)
{
    QTemporaryDir folder;
    // Each byte is 37 above the last, wrapping at 256, so any reordering of samples or rows
    // changes the comparison.
    std::vector<std::uint8_t> pixels(7 * 3 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = std::uint8_t(i * 37 + 11);
    }
    const ImageSource source = ImageSource::open(saveFixture(folder, "picture.png", png(7, 3, PNG_FORMAT_RGB, pixels)));
    EXPECT_EQ(source.format(), ImageFormat::png);
    EXPECT_EQ(source.properties().pixelWidth, 7u);
    EXPECT_EQ(source.properties().pixelHeight, 3u);
    // A maximum at or above the longer side of 7 returns the pixels untouched, never enlarged.
    for (const std::uint32_t maximum : {7u, 8u, 2400u}) {
        const Raster raster = source.raster(maximum);
        EXPECT_EQ(raster.width, 7u);
        EXPECT_EQ(raster.height, 3u);
        EXPECT_EQ(*raster.pixels, pixels) << maximum;
    }
    // A maximum of 3 scales 7×3 by 3/7, so the height of 3 × 3 / 7 ≈ 1.3 becomes one row.
    const Raster preview = source.raster(3);
    EXPECT_EQ(preview.width, 3u);
    EXPECT_EQ(preview.height, 1u);
}

TEST(ImageSource, TagsOnlyWithAProfileOfTheRastersModel)
{
    // Both files carry an sRGB chunk, which stands for the system sRGB profile (an RGB profile).
    const ImageSource rgb = ImageSource::fromBytes(png(2, 2, PNG_FORMAT_RGB, std::vector<std::uint8_t>(12, 90)));
    const Raster tagged = rgb.raster(2);
    EXPECT_EQ(tagged.model, RasterColorModel::rgb);
    EXPECT_EQ(tagged.colorProfile, systemSRGBProfile());

    const ImageSource gray = ImageSource::fromBytes(png(2, 2, PNG_FORMAT_GRAY, std::vector<std::uint8_t>(4, 90)));
    const Raster untagged = gray.raster(2);
    EXPECT_EQ(untagged.model, RasterColorModel::gray);
    // The same sRGB chunk on a gray image leaves the raster untagged, since an RGB profile does
    // not fit a gray model.
    EXPECT_FALSE(untagged.colorProfile);
}

// Keeps every row it is given.
struct CollectedRows : RowSink {
    // sourceRowBytes reports the size given at construction, which here is the announced raster's
    // bytesPerRow. addRow appends each row to one flat buffer, so row n starts at n times that
    // size.
    explicit CollectedRows(std::size_t bytes) : rowBytes(bytes) {}
    std::size_t sourceRowBytes() const override { return rowBytes; }
    void addRow(std::span<const std::uint8_t> row) override { rows.insert(rows.end(), row.begin(), row.end()); }

    std::size_t rowBytes;
    std::vector<std::uint8_t> rows;
};

TEST(ImageSource, RowsComeAsStoredWithTheLayoutTheRasterHas)
{
    // Sixteen pixels across and eight down as stored, shown turned a quarter (EXIF orientation 6).
    testing::JpegImage image{.width = 16, .height = 8, .samples = testing::quadrants(16, 8, {{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}}})};
    image.exif = testing::ExifBlock{.orientation = 6};
    const ImageSource source = ImageSource::fromBytes(testing::writeJpeg(image));
    // raster(16) applies the orientation, which makes the stored 16×8 image 8 wide.
    const Raster turned = source.raster(16);
    ASSERT_EQ(turned.width, 8u);

    std::optional<CollectedRows> collected;
    Raster layout;
    // The callback gets the layout before the rows and returns the sink that receives them. The
    // sink lives in the optional emplaced here, so the returned reference stays valid while rows
    // arrive.
    source.decodeRows([&](const Raster& announced) -> RowSink& {
        layout = announced;
        return collected.emplace(announced.bytesPerRow());
    });
    // The announced layout is the stored one, 16×8 and unturned, with no pixels, while its colour
    // model and profile match the turned raster.
    EXPECT_EQ(layout.width, 16u);
    EXPECT_EQ(layout.height, 8u);
    EXPECT_EQ(layout.model, turned.model);
    EXPECT_EQ(layout.colorProfile, turned.colorProfile);
    EXPECT_FALSE(layout.pixels);
    // Turned as the raster is, the rows are the raster.
    RasterBuilder builder(16, 8, 8, layout.model, layout.alpha, {16, 8, 6});
    for (std::size_t row = 0; row < 8; ++row) {
        // Each stored row is taken as 48 bytes, 16 pixels of three samples.
        builder.addRow(std::span(collected->rows).subspan(row * 48, 48));
    }
    EXPECT_EQ(*builder.finish().pixels, *turned.pixels);
}

// A file whose embedded profile the gate refuses decodes exactly as the same file without one,
// whole or row by row: nothing downstream is handed the refused bytes.
TEST(ImageSource, AFileWhoseProfileTheGateRefusesDecodesAsOneWithout)
{
    namespace icc = testing::icc;
    const QByteArray srgb = icc::srgbDisplay();
    // An ICC profile's first 32-bit field is its size; here it claims one byte more than the
    // profile holds.
    const QByteArray longerThanItsBytes = icc::with32(srgb, 0, std::uint32_t(srgb.size() + 1));
    const QByteArray cmykJpeg = testing::writeJpeg(
        {.width = 8, .height = 6, .colors = testing::JpegColors::cmyk, .samples = testing::solid({10, 60, 120, 30})});
    const QByteArray rgbPng = testing::writePng({.width = 8, .height = 6, .samples = testing::solid({200, 120, 40})});
    testing::TiffFixture tiff{.width = 8, .height = 6, .samples = std::vector<std::uint16_t>(8 * 6 * 3, 150)};
    const QByteArray plainTiff = testing::writeTiff(tiff);
    // Set only after plainTiff is written, so the two TIFFs differ only in the device-link
    // profile.
    tiff.iccProfile = icc::deviceLink();
    struct Case { const char* name; QByteArray plain; QByteArray carrying; };
    // Four profiles the gate refuses: a lookup table that can't fit its tag, a size beyond the
    // bytes, a device link, and a profile describing no colours.
    const Case cases[] = {
        {"CMYK JPEG whose table cannot fit", cmykJpeg, testing::withJpegProfile(cmykJpeg, icc::tableCannotFit())},
        {"RGB PNG whose profile is longer than its bytes", rgbPng,
         testing::withPngProfile(rgbPng, longerThanItsBytes)},
        {"RGB TIFF with a device link", plainTiff, testing::writeTiff(tiff)},
        {"RGB PNG whose profile describes no colours", rgbPng, testing::withPngProfile(rgbPng, icc::describingNoColours())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageSource plain = ImageSource::fromBytes(c.plain);
        const ImageSource carrying = ImageSource::fromBytes(c.carrying);
        const Raster expected = plain.raster(8);
        const Raster decoded = carrying.raster(8);
        // Refusal means the source declares no profile and the raster carries none, while model,
        // depth and pixels equal those of the plain file.
        EXPECT_FALSE(carrying.declaredProfile().isTagged());
        EXPECT_FALSE(decoded.colorProfile);
        EXPECT_EQ(decoded.model, expected.model);
        EXPECT_EQ(decoded.bitsPerComponent, expected.bitsPerComponent);
        EXPECT_EQ(*decoded.pixels, *expected.pixels);

        std::optional<CollectedRows> collected;
        std::optional<Raster> layout;
        // Row decoding must announce the same untagged layout, so neither path passes the refused
        // bytes on.
        carrying.decodeRows([&](const Raster& announced) -> RowSink& {
            layout = announced;
            return collected.emplace(announced.bytesPerRow());
        });
        ASSERT_TRUE(layout);
        EXPECT_FALSE(layout->colorProfile);
        EXPECT_EQ(layout->model, expected.model);
    }
}

// The renderer embeds a JPEG as it is once its preview has been decoded from the same bytes:
// decoding a JPEG small must refuse exactly the files that decoding it whole refuses.
TEST(ImageSource, DecodingAJpegSmallGivesTheVerdictOfDecodingItWhole)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const auto jpeg = [](testing::JpegImage image) {
        // Four samples a pixel, for CMYK; the other models use the first ones.
        image.samples = testing::quadrants(image.width, image.height, {{{250, 0, 0, 20}, {0, 250, 0, 40}, {0, 0, 250, 60}, {250, 250, 0, 80}}});
        image.quality = 90;
        return testing::writeJpeg(image);
    };
    const QByteArray baseline = jpeg({.width = 40, .height = 24});
    // Many rows of blocks, of which the last ones are cut below.
    const QByteArray tall = jpeg({.width = 16, .height = 1100});
    const QByteArray progressive = jpeg({.width = 40, .height = 24, .progressive = true});
    const QByteArray restarts = jpeg({.width = 40, .height = 24, .restartInterval = 1});
    const QByteArray endOfImage("\xFF\xD9", 2);
    const qsizetype scan = baseline.indexOf("\xFF\xDA");
    const qsizetype frame = baseline.indexOf("\xFF\xC0");
    const qsizetype tables = baseline.indexOf("\xFF\xC4");
    ASSERT_TRUE(scan > 0 && frame > 0 && tables > 0);

    // Three codes of length 1 leave no room for the others; the symbol count stays.
    QByteArray impossibleTable = baseline;
    // In a DHT segment, the marker and length take four bytes and the class and id one more. The
    // sixteen code-length counts therefore start five bytes in, beginning with the count of
    // one-bit codes.
    const qsizetype counts = tables + 5;
    // The donor is the first later byte of at least 3, so the subtraction below never wraps below
    // zero.
    qsizetype donor = counts + 1;
    while (std::uint8_t(impossibleTable[donor]) < 3) {
        ++donor;
    }
    impossibleTable[counts] = char(impossibleTable[counts] + 3);
    impossibleTable[donor] = char(impossibleTable[donor] - 3);
    QByteArray wrongRestart = restarts;
    // The second byte of the first restart marker after the scan starts, D0 for RST0, becomes D3,
    // so the sequence jumps from 0 to 3.
    wrongRestart[wrongRestart.indexOf("\xFF\xD0", restarts.indexOf("\xFF\xDA")) + 1] = char(0xD3);
    // The frame moved after the first scan's header.
    const qsizetype frameLength = 2 + (qsizetype(std::uint8_t(baseline[frame + 2])) << 8 | std::uint8_t(baseline[frame + 3]));
    QByteArray scanBeforeFrame = baseline;
    scanBeforeFrame.remove(frame, frameLength);
    // 14 bytes past the scan marker is taken as the end of the scan header, so the file holds the
    // same segments in the wrong order.
    scanBeforeFrame.insert(scanBeforeFrame.indexOf("\xFF\xDA") + 14, baseline.sliced(frame, frameLength));

    struct VerdictCase {
        const char* name;
        QByteArray file;
        bool decodes;
    };
    // Intact files in every colour model and coding must decode. Each damaged one must be refused:
    // cut scans with or without the end marker, a missing end marker, stray bytes before it, a
    // restart out of turn, an over-full Huffman table and a scan ahead of its frame.
    const VerdictCase cases[] = {
        {"baseline", baseline, true},
        {"gray", jpeg({.width = 40, .height = 24, .colors = testing::JpegColors::gray}), true},
        {"CMYK", jpeg({.width = 40, .height = 24, .colors = testing::JpegColors::cmyk}), true},
        {"YCCK", jpeg({.width = 40, .height = 24, .colors = testing::JpegColors::ycck}), true},
        {"progressive", progressive, true},
        {"restart markers", restarts, true},
        {"many rows", tall, true},
        {"TEM before an Adobe segment", testing::jpegWithAdobeBehindTem(baseline, 1, 0), true},
        {"truncated scan, end of image kept", baseline.first((scan + baseline.size()) / 2) + endOfImage, false},
        {"truncated scan", baseline.first((scan + baseline.size()) / 2), false},
        {"last rows cut", tall.first(tall.size() - 2 - 40) + endOfImage, false},
        {"no end of image", baseline.first(baseline.size() - 2), false},
        {"progressive, last scan cut", progressive.first(progressive.size() - 2 - 30) + endOfImage, false},
        {"stray bytes before the end", QByteArray(baseline).insert(baseline.size() - 2, "stray bytes"), false},
        {"restart marker out of sequence", wrongRestart, false},
        {"impossible Huffman table", impossibleTable, false},
        {"scan before the frame", scanBeforeFrame, false},
    };
    // At libjpeg's scales of 1/8 and 2/8, as a preview of a large image is decoded, and whole.
    const auto verdict = [](const QByteArray& file, std::uint32_t eighths) -> std::string {
        try {
            const ImageSource source = ImageSource::fromBytes(file);
            const std::uint32_t longer = std::max(source.properties().pixelWidth, source.properties().pixelHeight);
            // For a 40×24 file, eighths 1 asks for 5 and eighths 2 for 10. The max with 1 keeps a
            // tiny image from asking for 0.
            source.raster(std::max<std::uint32_t>(longer * eighths / 8, 1));
        } catch (const VaskelError& error) {
            return error.what();
        }
        return "decodes";
    };
    // The whole decode sets the expected verdict, and each smaller scale must then give the very
    // same message, not just some error.
    for (const auto& [name, file, decodes] : cases) {
        const std::string whole = verdict(file, 8);
        EXPECT_EQ(whole == "decodes", decodes) << name << ": " << whole;
        EXPECT_EQ(verdict(file, 1), whole) << name;
        EXPECT_EQ(verdict(file, 2), whole) << name;
    }
}

// What the renderer compares a JPEG it embeds with: the checksum of every byte of the file its
// preview was decoded from, the segments libjpeg skips and what follows the end of the image
// included.
TEST(ImageSource, AJpegsChecksumIsThatOfTheWholeFileItWasDecodedFrom)
{
    const QByteArray plain = testing::writeJpeg({.width = 40, .height = 24, .samples = testing::quadrants(40, 24, {{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}}})});
    // More than the decoder reads at once, so that it skips past what it has read.
    QByteArray skipped;
    // Five APP13 segments of 65000 bytes each, inserted just after the two SOI bytes, about 325000
    // bytes the decoder passes over.
    for (int segment = 0; segment < 5; ++segment) {
        skipped += testing::jpegSegment(0xED, testing::patternBytes(65000, segment));
    }
    const std::pair<const char*, QByteArray> cases[] = {
        {"plain", plain},
        {"long segments libjpeg skips", QByteArray(plain).insert(2, skipped)},
        {"long tail after the end of the image", plain + testing::patternBytes(600000)},
    };
    for (const auto& [name, file] : cases) {
        const ImageSource source = ImageSource::fromBytes(file);
        // At full size and at 5, a reduced decode, the checksum must cover every byte of the file.
        for (const std::uint32_t maximum : {40u, 5u}) {
            std::optional<std::uint32_t> checksum;
            source.raster(maximum, {}, nullptr, &checksum);
            EXPECT_EQ(checksum, testing::crc32(file)) << name << " at " << maximum;
        }
        // FileChecksum over the same bytes gives the same CRC-32, the value the renderer compares
        // with the decode's.
        EXPECT_EQ(FileChecksum(file).finish(), testing::crc32(file)) << name;
    }
    // Starting at 1 shows that a PNG decode clears the checksum rather than leaving it as it was.
    std::optional<std::uint32_t> checksum = 1;
    ImageSource::fromBytes(png(3, 2, PNG_FORMAT_GRAY, std::vector<std::uint8_t>(6, 90))).raster(3, {}, nullptr, &checksum);
    EXPECT_FALSE(checksum);
}

// The file is read as it is decoded, never mapped: one shortened by someone else after it was opened
// fails to decode, as a damaged file does, instead of crashing the program.
TEST(ImageSource, AFileShortenedAfterOpeningFailsToDecode)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string decodeMessage = cannotDecodeImageError().what();
    QTemporaryDir folder;
    const auto samples = testing::quadrants(96, 64, {{{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}}});
    std::vector<std::uint16_t> tiffSamples(96 * 64 * 3);
    for (std::size_t i = 0; i < tiffSamples.size(); ++i) {
        tiffSamples[i] = std::uint16_t(i * 7 % 256);
    }
    struct Case { const char* name; QByteArray file; };
    const Case cases[] = {
        {"photo.jpg", testing::writeJpeg({.width = 96, .height = 64, .samples = samples, .quality = 90})},
        {"picture.png", png(96, 64, PNG_FORMAT_RGB, std::vector<std::uint8_t>(96 * 64 * 3, 90))},
        {"scan.tif", testing::writeTiff({.width = 96, .height = 64, .samples = tiffSamples, .iccProfile = systemSRGBProfile()})},
        {"phone.heic", testing::writeHeic({.width = 96, .height = 64, .samples = tiffSamples})},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = saveFixture(folder, c.name, c.file);
        // The file is opened and decoded at full size before it is halved on disk, so the second
        // decode meets its end early and must fail with the decode error.
        const ImageSource source = ImageSource::open(path);
        EXPECT_EQ(source.raster(96).width, 96u) << c.name;
        std::filesystem::resize_file(path, std::uintmax_t(c.file.size() / 2));
        EXPECT_EQ(thrownMessage<VaskelError>([&] { source.raster(96); }), decodeMessage) << c.name;
    }
    // The profile was found when the file was opened, though it lies after the pixels.
    EXPECT_EQ(ImageSource::fromBytes(cases[2].file).declaredProfile().embeddedICCData, systemSRGBProfile());
}

TEST(ImageSource, StopIsHonouredWhileTheRowsAreDecoded)
{
    // A stop requested before the call throws both at full size and at 20, a reduced decode.
    // Without a token, the same source still decodes all 200 rows.
    const ImageSource source = ImageSource::fromBytes(png(3, 200, PNG_FORMAT_GRAY, std::vector<std::uint8_t>(600, 90)));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(source.raster(200, stop.get_token()), OperationCancelled);
    EXPECT_THROW(source.raster(20, stop.get_token()), OperationCancelled);
    EXPECT_EQ(source.raster(200).height, 200u);
}

} // namespace
} // namespace vaskel
