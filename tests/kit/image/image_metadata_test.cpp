/*
 * Exercises ImageMetadata::load on JPEG and TIFF files written into a temporary folder, along with
 * two static rules. physicalResolution turns a file's X and Y resolutions into a ppi and a note,
 * and localizedPhysicalSizeSource shows that stored note in the current language. Load measures
 * pixel size after the EXIF orientation and derives print inches from the resolution, or from a
 * 300 ppi estimate. It also reads the embedded colour profile and decodes a preview, optionally at
 * a side chosen by a callback that sees the measurement first. Failures surface as VaskelError
 * messages, and a stopped token as OperationCancelled.
 */
#include "kit/image/image_metadata.h"

#include "base/operation_cancelled.h"
#include "kit/color/color_engine.h"
#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "scoped_default_locale.h"

#include "icc_fixtures.h"
#include "image_bytes.h"
#include "image_writers.h"
#include "qstring_printer.h"
#include "tiff_heif_writers.h"

#include <QLocale>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vaskel {
namespace {

using testing::ExifBlock;
using testing::JfifDensity;
using testing::JpegColors;
using testing::Rational;
using testing::TiffFixture;

// Notes are stored in Chinese whatever the language; the last test shows their English wording.
// Both name the 300 ppi estimate used when the file's resolution can't be used as given.
const char* const unequalNote = "文件两轴 DPI 不一致；按 300 ppi 估算并保持像素比例";
const char* const missingNote = "未标注有效打印尺寸；按 300 ppi 估算";

// Grey levels of the quadrants of the test JPEGs: top left, top right, bottom left, bottom right.
const std::array<std::vector<std::uint16_t>, 4> jpegQuadrants{{{20}, {90}, {160}, {230}}};

// A grayscale JPEG with a different grey in each quadrant.
QByteArray jpeg(std::uint32_t width, std::uint32_t height, JfifDensity density, std::optional<ExifBlock> exif = {})
{
    // Every pixel of a quadrant holds one grey, so quadrantCentres can tell after a turn which
    // stored corner ended where.
    return testing::writeJpeg({.width = width,
                               .height = height,
                               .colors = JpegColors::gray,
                               .samples = testing::quadrants(width, height, jpegQuadrants),
                               .jfif = density,
                               .exif = exif});
}

// A small 8-bit grayscale TIFF, with resolution tags (in inches) only when given.
QByteArray grayTiff(std::optional<std::uint32_t> dpi)
{
    // Every sample is the same grey 128; only the size and the resolution tags matter to the tests
    // using it.
    TiffFixture fixture{.width = 30,
                        .height = 20,
                        .photometric = PHOTOMETRIC_MINISBLACK,
                        .samples = std::vector<std::uint16_t>(30 * 20, 128)};
    if (dpi) {
        // Both axes get the same value, so only the missing and zero cases fall back to the
        // estimate.
        fixture.xResolution = fixture.yResolution = Rational{*dpi};
        fixture.resolutionUnit = RESUNIT_INCH;
    }
    return testing::writeTiff(fixture);
}

// Each test gets its own temporary folder. The en_US locale fixes digit grouping in the notes,
// which change with the default locale, as the German case below shows.
class ImageMetadataFiles : public ::testing::Test {
protected:
    FileURL write(const char* name, const QByteArray& bytes)
    {
        // The optional from fromPath is dereferenced unchecked, so a path saved into the folder
        // must always make a FileURL.
        return *FileURL::fromPath(testing::saveFixture(folder_, QString::fromUtf8(name), bytes));
    }
    // Names a path in the folder without creating anything, for the FIFO and the missing-file
    // cases.
    FileURL url(const char* name) const { return *FileURL::fromPath(folder_.filePath(QString::fromUtf8(name)).toStdString()); }

    const ScopedDefaultLocale locale_{"en_US"};
    QTemporaryDir folder_;
};

TEST_F(ImageMetadataFiles, TurnedJpegMeasuresAfterItsOrientation)
{
    // Stored as 6000×4000 with orientation 6, the photo measures 4000 wide and 6000 high, which at
    // 300 ppi is 13.33 by 20 inches. With no callback, the preview's longer side comes out at
    // 2400, so the 4000 side scales to 1600.
    const FileURL file = write("photo.jpg", jpeg(6000, 4000, {1, 300, 300}, ExifBlock{.bigEndian = true, .orientation = 6}));
    const ImageMetadata metadata = ImageMetadata::load(file);
    EXPECT_EQ(metadata.url, file);
    EXPECT_EQ(metadata.pixelWidth, 4000);
    EXPECT_EQ(metadata.pixelHeight, 6000);
    EXPECT_EQ(metadata.originalWidthInches, 4000.0 / 300);
    EXPECT_EQ(metadata.originalHeightInches, 20);
    EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8("文件标注 300 ppi"));
    EXPECT_EQ(metadata.sourceColorProfile.name, SourceColorProfile::untagged().name);
    EXPECT_EQ(metadata.profileName, metadata.sourceColorProfile.name);
    ASSERT_EQ(metadata.preview.width, 1600u);
    ASSERT_EQ(metadata.preview.height, 2400u);
    // Turned clockwise, the stored left half is on top.
    EXPECT_EQ(testing::quadrantCentres(metadata.preview), (std::array{jpegQuadrants[2], jpegQuadrants[0], jpegQuadrants[3], jpegQuadrants[1]}));
}

// The preview is decoded at the side the caller asks for once the file is measured, within the
// decoded preview's own bound and never below one pixel.
TEST_F(ImageMetadataFiles, PreviewSideIsAskedOfTheMeasuredFile)
{
    const FileURL file = write("photo.jpg", jpeg(6000, 4000, {1, 300, 300}, ExifBlock{.bigEndian = true, .orientation = 6}));
    struct Case { std::uint32_t asked; std::uint32_t width; std::uint32_t height; };
    // Asked 300, the longer side 6000 scales to 300 and 4000 to 200. Asked 0, each side stays at
    // one pixel. Asked 9000, the result stops at the 1600×2400 bound seen in the previous test.
    for (const Case c : {Case{300, 200, 300}, Case{0, 1, 1}, Case{9000, 1600, 2400}}) {
        std::optional<std::pair<std::int64_t, double>> seen;
        // The callback runs after measuring and before decoding. It sees the turned width and the
        // height in inches but no preview pixels, and its return value is the side to decode at.
        const ImageMetadata metadata = ImageMetadata::load(file, {}, nullptr, [&](const ImageMetadata& measured) {
            seen.emplace(measured.pixelWidth, measured.originalHeightInches);
            EXPECT_FALSE(measured.preview.pixels);
            return c.asked;
        });
        EXPECT_EQ(seen, std::pair(std::int64_t(4000), 20.0)) << c.asked;
        EXPECT_EQ(metadata.pixelHeight, 6000) << c.asked;
        ASSERT_EQ(metadata.preview.width, c.width) << c.asked;
        ASSERT_EQ(metadata.preview.height, c.height) << c.asked;
        // A one-pixel preview has no quadrants to compare.
        if (c.width > 1) {
            EXPECT_EQ(testing::quadrantCentres(metadata.preview),
                      (std::array{jpegQuadrants[2], jpegQuadrants[0], jpegQuadrants[3], jpegQuadrants[1]})) << c.asked;
        }
    }
}

// A common maker's camera stores the orientation as SLONG; read as unturned, the photo would print
// on its side.
TEST_F(ImageMetadataFiles, OrientationStoredAsSignedLongTurnsThePhoto)
{
    // Type 9 is the EXIF field type SLONG. With orientation 6, the 256×171 photo must measure
    // 171×256, which at 72 ppi is 2.375 by about 3.56 inches.
    const ExifBlock exif{.orientation = 6, .orientationType = 9};
    const ImageMetadata metadata = ImageMetadata::load(write("camera.jpg", jpeg(256, 171, {1, 72, 72}, exif)));
    EXPECT_EQ(metadata.pixelWidth, 171);
    EXPECT_EQ(metadata.pixelHeight, 256);
    EXPECT_DOUBLE_EQ(metadata.originalWidthInches, 171 / 72.0);
    EXPECT_DOUBLE_EQ(metadata.originalHeightInches, 256 / 72.0);
    // The image is smaller than the preview bound, so the preview keeps its full turned size.
    EXPECT_EQ(metadata.preview.width, 171u);
    EXPECT_EQ(metadata.preview.height, 256u);
}

TEST_F(ImageMetadataFiles, StoppedMeasurementThrowsOperationCancelled)
{
    const FileURL file = write("photo.jpg", jpeg(300, 200, {1, 300, 300}));
    // A token stopped before the call makes load throw. A token from a fresh stop_source was never
    // stopped, so the same file then loads.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(ImageMetadata::load(file, stopped.get_token()), OperationCancelled);
    EXPECT_EQ(ImageMetadata::load(file, std::stop_source().get_token()).pixelWidth, 300);
}

TEST_F(ImageMetadataFiles, FileResolutionGivesPhysicalSizeAndNote)
{
    // JFIF density unit 1 is dots per inch and unit 2 dots per centimetre, so 100 per centimetre
    // is 254 ppi and 30 pixels are about 0.118 inches. Unit 0 gives only an aspect ratio and
    // counts as no size, as zero densities do, while unequal 72 and 96 fall back to 300 ppi.
    struct Case { JfifDensity density; double ppi; const char* note; };
    const Case cases[] = {
        {{1, 72, 96}, 300, unequalNote},
        {{2, 100, 100}, 254, "文件标注 254 ppi"},
        {{1, 0, 0}, 300, missingNote},
        {{0, 72, 72}, 300, missingNote},
    };
    for (const Case& c : cases) {
        // The same name is rewritten each round, so each load reads the file of its own case.
        const ImageMetadata metadata = ImageMetadata::load(write("sized.jpg", jpeg(30, 20, c.density)));
        EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8(c.note)) << c.density.x;
        EXPECT_DOUBLE_EQ(metadata.originalWidthInches, 30 / c.ppi) << c.density.x;
        EXPECT_DOUBLE_EQ(metadata.originalHeightInches, 20 / c.ppi) << c.density.x;
    }

    struct TiffCase { std::optional<std::uint32_t> dpi; double ppi; const char* note; };
    // TIFF resolution tags follow the same rule. No tags or a zero resolution give the 300 ppi
    // estimate, and 150 dpi is used as given, making the 30 pixels 0.2 inches.
    for (const auto& [dpi, ppi, note] : {TiffCase{std::nullopt, 300, missingNote}, TiffCase{0, 300, missingNote},
                                         TiffCase{150, 150, "文件标注 150 ppi"}}) {
        const ImageMetadata metadata = ImageMetadata::load(write("sized.tif", grayTiff(dpi)));
        const std::string context = dpi ? std::to_string(*dpi) + " dpi" : "no resolution";
        EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8(note)) << context;
        EXPECT_EQ(metadata.originalWidthInches, 30 / ppi) << context;
    }
}

TEST_F(ImageMetadataFiles, RefusesWhatIsNoReadableImage)
{
    // The English override pins the wording of the messages compared below.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string cannotRead = cannotReadImageError().what();
    const std::string cannotDecode = cannotDecodeImageError().what();
    // The FIFO is created in the folder and never written to.
    ASSERT_EQ(::mkfifo(url("pipe.jpg").path().c_str(), 0600), 0);
    const QByteArray whole = jpeg(300, 200, {1, 300, 300});

    struct Case { const char* what; FileURL url; std::string message; };
    // Everything that can't be read as an image gets the read error, a non-file URL included. Only
    // the file that starts as a JPEG but stops halfway reaches the decoder and gets the decode
    // error.
    const Case cases[] = {
        {"remote", *FileURL::fromString("https://example.com/photo.jpg"), cannotRead},
        {"text named .jpg", write("notes.jpg", "Just some text, not a picture."), cannotRead},
        {"FIFO", url("pipe.jpg"), cannotRead},
        {"missing", url("missing.jpg"), cannotRead},
        {"truncated", write("cut.jpg", whole.left(whole.size() / 2)), cannotDecode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ImageMetadata::load(c.url); }), c.message) << c.what;
    }
}

// An embedded profile whose lookup table cannot fit in its tag is an unreadable profile: the image
// measures as untagged, and the colour engine never asks for the table's memory.
TEST_F(ImageMetadataFiles, EmbeddedProfileWhoseTableCannotFitLeavesTheImageUntagged)
{
    const QByteArray cmyk = testing::writeJpeg({.width = 8, .height = 8, .colors = JpegColors::cmyk});
    const QByteArray sound = testing::icc::cmykPrinter();
    const QByteArray forged = testing::icc::tableCannotFit();
    const auto carrying = [&](const QByteArray& profile) { return testing::withJpegProfile(cmyk, profile); };
    // The sound profile comes back byte for byte, which shows the carrier works, so the forged
    // case's untagged result comes from the profile itself.
    EXPECT_EQ(ImageMetadata::load(write("sound.jpg", carrying(sound))).sourceColorProfile.embeddedICCData, sound);
    // The result of this call is dropped, so the value taken after the next load reflects that
    // load alone.
    ColorEngine::takeLargestFootprint();
    const ImageMetadata measured = ImageMetadata::load(write("forged.jpg", carrying(forged)));
    // Below one MiB, so the table's declared size never became an allocation.
    EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20);
    EXPECT_FALSE(measured.sourceColorProfile.isTagged());
    EXPECT_FALSE(measured.preview.colorProfile);
    EXPECT_EQ(measured.profileName, SourceColorProfile::untagged().name);
    EXPECT_EQ(measured.pixelWidth, 8);
}

// An embedded profile whose dictionary tag would make the colour engine write past the buffer it
// sized for the tag's text: the engine never reads that tag, so the image imports tagged with the
// profile, which is sound otherwise, and the import takes no memory for the tag.
TEST_F(ImageMetadataFiles, AnEmbeddedProfilesTagsTheProgramDoesNotReadNeverReachTheEngine)
{
    // An sRGB display profile with an added meta tag built by wrappingDictionary; its other tags
    // are as srgbDisplay gives them.
    const QByteArray profile = testing::icc::withTags(testing::icc::srgbDisplay(), {{"meta", testing::icc::wrappingDictionary(64)}});
    const QByteArray png = testing::writePng({.width = 8, .height = 8});
    const QByteArray jpeg = testing::writeJpeg({.width = 8, .height = 8});
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"carrying.png", testing::withPngProfile(png, profile)},
        {"carrying.jpg", testing::withJpegProfile(jpeg, profile)},
    };
    // Each carrier must keep the whole profile, with its name and preview profile, while the
    // engine's largest footprint stays below one MiB.
    for (const auto& [name, bytes] : cases) {
        ColorEngine::takeLargestFootprint();
        const ImageMetadata measured = ImageMetadata::load(write(name, bytes));
        EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20) << name;
        EXPECT_EQ(measured.sourceColorProfile.embeddedICCData, profile) << name;
        EXPECT_EQ(measured.profileName, QStringLiteral("Test sRGB display")) << name;
        EXPECT_EQ(measured.preview.colorProfile, profile) << name;
    }
}

TEST(ImageMetadata, ResolutionRuleChoosesPpiAndNote)
{
    // en_US groups thousands with a comma, and the German locale at the end uses a point.
    const ScopedDefaultLocale locale("en_US");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case { std::optional<double> x; std::optional<double> y; double ppi; const char* note; };
    // 72 against 72.00005 counts as equal, and the X value becomes the ppi, as the swapped case
    // shows; 72.0001 already counts as unequal. The note shows at most two fraction digits, so
    // 299.996 reads as 300 while 299.996 is used. Missing, zero, negative, NaN and infinite values
    // on either axis give the 300 ppi estimate.
    const Case cases[] = {
        {300, 300, 300, "文件标注 300 ppi"},
        {72, 72.00005, 72, "文件标注 72 ppi"},
        {72.00005, 72, 72.00005, "文件标注 72 ppi"},
        {72, 72.0001, 300, unequalNote},
        {72, 96, 300, unequalNote},
        // Written with two fraction digits, used exactly.
        {299.996, 299.996, 299.996, "文件标注 300 ppi"},
        {240.5, 240.5, 240.5, "文件标注 240.5 ppi"},
        {1200, 1200, 1200, "文件标注 1,200 ppi"},
        {std::nullopt, 300, 300, missingNote},
        {300, std::nullopt, 300, missingNote},
        {0, 0, 300, missingNote},
        {300, 0, 300, missingNote},
        {-72, -72, 300, missingNote},
        {nan, nan, 300, missingNote},
        {infinity, infinity, 300, missingNote},
    };
    for (const Case& c : cases) {
        const PhysicalResolution resolution = ImageMetadata::physicalResolution(c.x, c.y);
        // value_or(-1) prints a missing axis as -1 in failure messages.
        EXPECT_EQ(resolution.ppi, c.ppi) << c.x.value_or(-1) << " × " << c.y.value_or(-1);
        EXPECT_EQ(resolution.note, QString::fromUtf8(c.note)) << c.x.value_or(-1) << " × " << c.y.value_or(-1);
    }

    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(ImageMetadata::physicalResolution(1200, 1200).note, QString::fromUtf8("文件标注 1.200 ppi"));
}

TEST(ImageMetadata, NotesShowInTheCurrentLanguage)
{
    struct Case { const char* note; const char* english; };
    // Only the notes that load writes are translated. The ppi note keeps whatever stands between
    // its prefix and its unit, even nothing, which leaves two spaces. Any other text passes
    // through unchanged, including an unrecognised estimate and the empty note.
    const Case cases[] = {
        {"文件标注 240 ppi", "File metadata: 240 ppi"},
        {"文件标注 1,200.5 ppi", "File metadata: 1,200.5 ppi"},
        {"文件标注 ppi", "File metadata:  ppi"},
        {unequalNote, "The file reports different X/Y DPI; estimated at 300 ppi while keeping the pixel aspect ratio"},
        {missingNote, "No valid print dimensions reported; estimated at 300 ppi"},
        {"按 240 ppi 估算", "按 240 ppi 估算"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString note = QString::fromUtf8(c.note);
        {
            const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
            EXPECT_EQ(ImageMetadata::localizedPhysicalSizeSource(note), QString::fromUtf8(c.english));
        }
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(ImageMetadata::localizedPhysicalSizeSource(note), note);
    }
}

} // namespace
} // namespace vaskel
