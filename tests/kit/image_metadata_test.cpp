/*
 * Tests ImageMetadata::load, physicalResolution and localizedPhysicalSizeSource, both on files
 * written into a temporary folder and on plain values. A libjpeg helper encodes a grayscale JPEG
 * with a chosen JFIF density and an optional Exif APP1 block, and a libtiff helper writes a small
 * TIFF with optional resolution tags. The fixture writes bytes under a name and hands back the
 * file's URL. The tests check pixel size after Exif orientation, physical size in inches with its
 * note on where the ppi came from, the errors for unreadable inputs, the ppi rule itself, and how
 * notes are translated.
 */
#include "image_metadata.h"

#include "thrown_message.h"
#include "vaskel_language.h"

#include <gtest/gtest.h>

#include "scoped_default_locale.h"

#include "qstring_printer.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <limits>
#include <vector>

namespace vaskel {
namespace {

// Expected note when X and Y densities differ; its English form is checked in
// NotesShowInTheCurrentLanguage.
const char* const unequalNote = "文件两轴 DPI 不一致；按 300 ppi 估算并保持像素比例";
// Expected note for absent, zero, negative or non-finite resolution, or for a JFIF unit that gives
// only an aspect ratio.
const char* const missingNote = "未标注有效打印尺寸；按 300 ppi 估算";

// An Exif block whose IFD0 holds only Orientation = 6 (big-endian).
const QByteArray exifOrientation6("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);

// Tests fill this in field order as {width, height, unit, x, y, exif}, so leaving out the last
// fields keeps the defaults.
struct JpegFile {
    std::uint32_t width;
    std::uint32_t height;
    // JFIF density: unit 0 states only an aspect ratio, 1 dots per inch, 2 dots per centimetre.
    std::uint8_t densityUnit = 0;
    // A 1:1 density with unit 0 means no physical size at all.
    std::uint16_t xDensity = 1;
    std::uint16_t yDensity = 1;
    QByteArray exif = {};
};

// A grayscale JPEG, dark in its left half and light in its right half.
QByteArray jpeg(const JpegFile& file)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error manager ends the process on error, so nothing here checks return
    // codes.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer itself, and buffer and size are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = file.width;
    info.image_height = file.height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // jpeg_set_defaults needs in_color_space already set, and it resets the density fields, so the
    // chosen density is applied after it.
    jpeg_set_defaults(&info);
    info.density_unit = file.densityUnit;
    info.X_density = file.xDensity;
    info.Y_density = file.yDensity;
    jpeg_start_compress(&info, TRUE);
    // A marker must be written after jpeg_start_compress and before the first scanline; JPEG_APP0
    // + 1 is APP1, and the bytes must already begin with the "Exif\0\0" header.
    if (!file.exif.isEmpty()) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(file.exif.data()),
                          unsigned(file.exif.size()));
    }
    // Every row is the same: x < width / 2 is dark (20), the rest light (230). With width 6000,
    // columns 0 to 2999 are dark.
    std::vector<JSAMPLE> row(file.width);
    for (std::uint32_t x = 0; x < file.width; ++x) {
        row[x] = x < file.width / 2 ? 20 : 230;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied out before the libjpeg-allocated buffer is released with free.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A small 8-bit grayscale TIFF, with resolution tags (in inches) only when given.
void writeTiff(const std::filesystem::path& path, std::optional<float> dpi)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // ASSERT_TRUE returns only from this helper, so a failed open still lets the calling test go
    // on.
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 30);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 20);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // A single strip holds all 20 rows.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 20);
    // nullopt leaves the resolution tags out entirely, while 0.0f writes a zero resolution; both
    // are expected to count as missing.
    if (dpi) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, *dpi);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, *dpi);
    }
    std::vector<std::uint8_t> row(30, 128);
    for (std::uint32_t y = 0; y < 20; ++y) {
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
}

class ImageMetadataFiles : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT so it can still return a URL. WriteOnly truncates, so loops
    // that reuse one name replace the earlier contents.
    FileURL write(const char* name, const QByteArray& bytes)
    {
        const QString path = folder_.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return *FileURL::fromPath(path.toStdString());
    }
    // Builds a URL without creating anything, for the FIFO, the missing file and the paths libtiff
    // writes.
    FileURL url(const char* name) const { return *FileURL::fromPath(folder_.filePath(QString::fromUtf8(name)).toStdString()); }

    const ScopedDefaultLocale locale_{"en_US"};
    // Declared after locale_, so the folder is removed before the locale is restored.
    QTemporaryDir folder_;
};

TEST_F(ImageMetadataFiles, TurnedJpegMeasuresAfterItsOrientation)
{
    // 6000 × 4000 stored at 300 dpi with orientation 6 becomes 4000 wide and 6000 tall, i.e.
    // 4000/300 ≈ 13.33 by 6000/300 = 20 inches.
    const FileURL file = write("photo.jpg", jpeg({6000, 4000, 1, 300, 300, exifOrientation6}));
    const ImageMetadata metadata = ImageMetadata::load(file);
    EXPECT_EQ(metadata.url, file);
    EXPECT_EQ(metadata.pixelWidth, 4000);
    EXPECT_EQ(metadata.pixelHeight, 6000);
    EXPECT_EQ(metadata.originalWidthInches, 4000.0 / 300);
    EXPECT_EQ(metadata.originalHeightInches, 20);
    EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8("文件标注 300 ppi"));
    EXPECT_EQ(metadata.sourceColorProfile.name, SourceColorProfile::untagged().name);
    EXPECT_EQ(metadata.profileName, metadata.sourceColorProfile.name);
    // The preview keeps the turned 2:3 shape, here 1600 × 2400.
    ASSERT_EQ(metadata.preview.width, 1600u);
    ASSERT_EQ(metadata.preview.height, 2400u);
    // Turned clockwise, the dark left half of the stored picture is on top.
    EXPECT_LT(metadata.preview.pixels->front(), 40);
    EXPECT_GT(metadata.preview.pixels->back(), 210);
}

// Unit 2 is dots per centimetre, so 100 becomes 254 ppi and 30 px is 30/254 inch. Unit 0 gives no
// size even with 72, and zero density or unequal axes fall back to 300 ppi.
TEST_F(ImageMetadataFiles, FileResolutionGivesPhysicalSizeAndNote)
{
    struct Case { JpegFile file; double ppi; const char* note; };
    const Case cases[] = {
        {{30, 20, 1, 72, 96}, 300, unequalNote},
        {{30, 20, 2, 100, 100}, 254, "文件标注 254 ppi"},
        {{30, 20, 1, 0, 0}, 300, missingNote},
        {{30, 20, 0, 72, 72}, 300, missingNote},
    };
    for (const Case& c : cases) {
        const ImageMetadata metadata = ImageMetadata::load(write("sized.jpg", jpeg(c.file)));
        // Streaming xDensity names the failing case, since every case shares one file name.
        EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8(c.note)) << c.file.xDensity;
        EXPECT_DOUBLE_EQ(metadata.originalWidthInches, 30 / c.ppi) << c.file.xDensity;
        EXPECT_DOUBLE_EQ(metadata.originalHeightInches, 20 / c.ppi) << c.file.xDensity;
    }

    struct TiffCase { std::optional<float> dpi; double ppi; const char* note; };
    for (const auto& [dpi, ppi, note] : {TiffCase{std::nullopt, 300, missingNote}, TiffCase{0.0f, 300, missingNote},
                                         TiffCase{150.0f, 150, "文件标注 150 ppi"}}) {
        // Each pass rewrites the same TIFF path before loading it.
        writeTiff(url("sized.tif").path(), dpi);
        const ImageMetadata metadata = ImageMetadata::load(url("sized.tif"));
        EXPECT_EQ(metadata.physicalSizeSource, QString::fromUtf8(note)) << dpi.value_or(-1);
        EXPECT_EQ(metadata.originalWidthInches, 30 / ppi) << dpi.value_or(-1);
    }
}

TEST_F(ImageMetadataFiles, RefusesWhatIsNoReadableImage)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string cannotRead = cannotReadImageError().what();
    const std::string cannotDecode = cannotDecodeImageError().what();
    // A FIFO named .jpg has to be reported as unreadable, like a remote URL or text content.
    ASSERT_EQ(::mkfifo(url("pipe.jpg").path().c_str(), 0600), 0);
    const QByteArray whole = jpeg({300, 200, 1, 300, 300});

    struct Case { const char* what; FileURL url; std::string message; };
    const Case cases[] = {
        {"remote", *FileURL::fromString("https://example.com/photo.jpg"), cannotRead},
        {"text named .jpg", write("notes.jpg", "Just some text, not a picture."), cannotRead},
        {"FIFO", url("pipe.jpg"), cannotRead},
        {"truncated", write("cut.jpg", whole.left(whole.size() / 2)), cannotDecode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ImageMetadata::load(c.url); }), c.message) << c.what;
    }
    // A missing file raises a filesystem error, not a VaskelError.
    EXPECT_THROW(ImageMetadata::load(url("missing.jpg")), std::filesystem::filesystem_error);
}

// Axes count as equal within a gap between 0.00005 and 0.0001, and then the X value is kept
// exactly as the ppi. The note rounds to at most one fraction digit and groups thousands by
// locale: 299.996 shows as 300, and 1200 as 1,200.
TEST(ImageMetadata, ResolutionRuleChoosesPpiAndNote)
{
    const ScopedDefaultLocale locale("en_US");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case { std::optional<double> x; std::optional<double> y; double ppi; const char* note; };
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
        EXPECT_EQ(resolution.ppi, c.ppi) << c.x.value_or(-1) << " × " << c.y.value_or(-1);
        EXPECT_EQ(resolution.note, QString::fromUtf8(c.note)) << c.x.value_or(-1) << " × " << c.y.value_or(-1);
    }

    // The German locale replaces en_US for the rest of the test, so the thousands separator
    // becomes a dot.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(ImageMetadata::physicalResolution(1200, 1200).note, QString::fromUtf8("文件标注 1.200 ppi"));
}

// English replaces the fixed notes and the metadata prefix, keeps the number text unchanged even
// when it is empty, and passes unknown text through as it is. Simplified Chinese returns every
// note unchanged.
TEST(ImageMetadata, NotesShowInTheCurrentLanguage)
{
    struct Case { const char* note; const char* english; };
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
