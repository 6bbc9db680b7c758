/*
 * Checks detectSourceColorProfile, which takes an image file's bytes or path together with its
 * decoded Raster and reports the source profile. When the container's embedded profile is the one
 * the raster carries, it gives those ICC bytes and a name; otherwise it gives an untagged result
 * named by a fixed marker. The helper raster builds a 1 × 1 raster with only a model and an
 * optional profile. The tests cover PNG, JPEG, TIFF and BigTIFF containers, the PNG sRGB chunk,
 * mismatches that must be ignored, the generic name in each language, and errors from reading a
 * path.
 */
#include "kit/image/source_color_profile_detection.h"

#include "icc_fixtures.h"
#include "image_bytes.h"
#include "kit/color/system_srgb_profile.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QTemporaryDir>

#include <fstream>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using testing::TIFFKind;

// The exact name every untagged result must carry.
const QString untaggedMarker = QString::fromUtf8("未报告嵌入配置；不推定为 sRGB");

Raster raster(RasterColorModel model, std::optional<QByteArray> profile)
{
    // No pixels are set; these cases exercise only the model and the profile.
    Raster image;
    image.width = 1;
    image.height = 1;
    image.model = model;
    image.colorProfile = std::move(profile);
    return image;
}

TEST(SourceColorProfileDetect, EachContainerGivesTheProfileTheRasterCarries)
{
    const QByteArray srgb = icc::srgbDisplay();
    // Nine extra bytes follow the profile, and BigTIFF detection must return the raster's bytes as
    // stored, trailing bytes included.
    const QByteArray srgbWithTrailingBytes = srgb + QByteArray(9, '\x5a');
    const QByteArray gray = icc::grayDisplay();
    const QByteArray cmyk = icc::cmykPrinter();
    struct Case { const char* file; QByteArray data; QByteArray profile; RasterColorModel model; const char* name; };
    const Case cases[] = {
        {"PNG", testing::pngFile({testing::pngICCP(srgb)}), srgb, RasterColorModel::rgb, "Test sRGB display"},
        {"gray PNG", testing::pngFile({testing::pngICCP(gray)}), gray, RasterColorModel::gray, "Test gray display"},
        {"CMYK JPEG", testing::jpegFile({testing::jpegICC(1, 1, cmyk)}), cmyk, RasterColorModel::cmyk, "Test CMYK canvas"},
        {"TIFF", testing::tiffWithICC(TIFFKind::classic, true, srgb), srgb, RasterColorModel::rgb, "Test sRGB display"},
        {"BigTIFF", testing::tiffWithICC(TIFFKind::big, false, srgbWithTrailingBytes), srgbWithTrailingBytes,
         RasterColorModel::rgb, "Test sRGB display"},
        {"PNG sRGB chunk", testing::pngFile({testing::pngChunk("sRGB", QByteArray(1, '\0'))}), systemSRGBProfile(),
         RasterColorModel::rgb, nullptr},
    };
    // An sRGB chunk of one zero byte yields the system sRGB profile; its name, given as null, is
    // not checked.
    for (const auto& [file, data, profile, model, name] : cases) {
        const SourceColorProfile detected = detectSourceColorProfile(data, raster(model, profile));
        // The reported bytes must equal the profile the raster carries.
        EXPECT_EQ(detected.embeddedICCData, profile) << file;
        if (name) {
            EXPECT_EQ(detected.name, QString::fromUtf8(name)) << file;
        }
    }
}

TEST(SourceColorProfileDetect, ProfileThatDoesNotDescribeTheDecodedPixelsIsIgnored)
{
    const QByteArray srgb = icc::srgbDisplay();
    const QByteArray png = testing::pngFile({testing::pngICCP(srgb)});
    const QByteArray link = icc::deviceLink();
    // The header's size field at offset 0 claims one byte more than the profile holds.
    const QByteArray overlong = icc::with32(srgb, 0, std::uint32_t(srgb.size() + 1));
    struct Case { const char* situation; QByteArray data; Raster image; };
    // Each case must leave the result untagged. They cover no tag, bytes that differ by one
    // trailing zero, a model the profile does not describe, a device link, a damaged header, a
    // HEIC brand, a bare profile, and an empty file.
    const Case cases[] = {
        {"untagged raster", png, raster(RasterColorModel::rgb, std::nullopt)},
        {"raster with other bytes", png, raster(RasterColorModel::rgb, srgb + QByteArray(1, '\0'))},
        {"gray raster", png, raster(RasterColorModel::gray, srgb)},
        {"CMYK raster", png, raster(RasterColorModel::cmyk, srgb)},
        {"device link", testing::pngFile({testing::pngICCP(link)}), raster(RasterColorModel::rgb, link)},
        {"damaged profile", testing::pngFile({testing::pngICCP(overlong)}), raster(RasterColorModel::rgb, overlong)},
        {"HEIC", QByteArray("\0\0\0\x18" "ftypheic", 12) + srgb, raster(RasterColorModel::rgb, srgb)},
        {"bare profile", srgb, raster(RasterColorModel::rgb, srgb)},
        {"empty file", QByteArray(), raster(RasterColorModel::rgb, srgb)},
    };
    for (const auto& [situation, data, image] : cases) {
        const SourceColorProfile detected = detectSourceColorProfile(data, image);
        EXPECT_FALSE(detected.isTagged()) << situation;
        EXPECT_EQ(detected.name, untaggedMarker) << situation;
    }
}

TEST(SourceColorProfileDetect, ProfileWithoutDescriptionGetsTheGenericNameOfTheMoment)
{
    // A missing description gets the generic name in the current language, while an empty one
    // stays empty.
    for (const auto& [description, language, name] : {std::tuple{static_cast<const wchar_t*>(nullptr), VaskelLanguage::english, "Embedded ICC"},
                                                      {nullptr, VaskelLanguage::simplifiedChinese, "文件内嵌 ICC"},
                                                      {L"", VaskelLanguage::english, ""}}) {
        const QByteArray profile = icc::srgbDisplay(description);
        // The language is switched after the profile is made, so the name is chosen when detection
        // runs.
        const VaskelLanguage::ScopedOverride speaking(language);
        EXPECT_EQ(detectSourceColorProfile(testing::pngFile({testing::pngICCP(profile)}), raster(RasterColorModel::rgb, profile)).name,
                  QString::fromUtf8(name));
    }
}

TEST(SourceColorProfileDetect, ReadsTheFileAndPassesItsErrorsThrough)
{
    // The file sits in a temporary folder that is removed when the test ends.
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("art.tif").toStdString();
    const QByteArray profile = icc::srgbDisplay();
    const QByteArray file = testing::tiffWithICC(TIFFKind::classic, true, profile);
    // The unnamed stream is flushed and closed at the end of this statement, before the file is
    // read.
    std::ofstream(path, std::ios::binary).write(file.constData(), file.size());
    EXPECT_EQ(detectSourceColorProfile(path, raster(RasterColorModel::rgb, profile)).embeddedICCData, profile);
    // A missing file surfaces as the standard filesystem_error.
    EXPECT_THROW(detectSourceColorProfile(path.parent_path() / "missing.tif", raster(RasterColorModel::rgb, profile)),
                 std::filesystem::filesystem_error);
    // A folder in the file's place is reported as what it is.
    try {
        detectSourceColorProfile(path.parent_path(), raster(RasterColorModel::rgb, profile));
        ADD_FAILURE() << "a folder was read as a file";
    } catch (const std::filesystem::filesystem_error& error) {
        // The error code is compared with the errc value through its error condition.
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
        EXPECT_EQ(error.path1(), path.parent_path());
    }
}

} // namespace
} // namespace vaskel
