/*
 * Checks ICCProfileInfo::inspect on ICC files written into a temporary folder per test: the
 * summary it gives for valid profiles, the VaskelError text it throws for a bad size or a profile
 * it cannot parse, and how it treats paths that are not regular files. save() writes bytes under a
 * chosen name and returns their path, while path() only names an entry in the same folder. The
 * fixture holds English for the whole test, and the tests that check Chinese open a second
 * override over it near their end.
 */
#include "kit/color/icc_profile_info.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "icc_fixtures.h"
#include "qstring_printer.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Both texts are the English ones because the fixture's override is in force.
const std::string sizeMessage = "Invalid ICC file size.";
const std::string parseMessage = "Cannot parse this ICC profile.";

class ICCProfileInfoTest : public ::testing::Test {
protected:
    fs::path save(const char* name, const QByteArray& bytes) const
    {
        return testing::saveFixture(folder_, QString::fromUtf8(name), bytes);
    }
    // Nothing is created here, so the test itself can make a directory or a FIFO at the path, or
    // leave it missing.
    fs::path path(const char* name) const { return fs::path(folder_.path().toStdString()) / name; }

    // Declared before folder_, so English holds from the folder's creation through every
    // assertion.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

TEST_F(ICCProfileInfoTest, SummarisesEveryColourSpaceAsCustom)
{
    struct ProfileCase {
        const char* name;
        QByteArray bytes;
        int componentCount;
    };
    // The component counts differ (RGB 3, CMYK 4, gray 1, Lab 3), yet all four expect the same
    // colour-space text, and the name expected is the file name passed to save().
    for (const auto& [name, bytes, componentCount] : {ProfileCase{"display.icc", testing::icc::srgbDisplay(), 3},
                                                      ProfileCase{"canvas.icc", testing::icc::cmykPrinter(), 4},
                                                      ProfileCase{"gray.icm", testing::icc::grayDisplay(), 1},
                                                      ProfileCase{"lab.icc", testing::icc::labSpace(), 3}}) {
        SCOPED_TRACE(name);
        const ICCProfileInfo info = ICCProfileInfo::inspect(save(name, bytes));
        EXPECT_EQ(info.name, QString::fromUtf8(name));
        EXPECT_EQ(info.colorSpace, QStringLiteral("Custom ICC color space"));
        EXPECT_EQ(info.componentCount, componentCount);
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(ICCProfileInfo::inspect(save("display.icc", testing::icc::srgbDisplay())).colorSpace,
              QStringLiteral("ICC 自定义色彩空间"));
}

TEST_F(ICCProfileInfoTest, SizeIsCheckedBeforeTheProfileIsParsed)
{
    const QByteArray profile = testing::icc::srgbDisplay();
    struct SizeCase {
        const char* name;
        QByteArray bytes;
        std::string message;
    };
    // These cases pin both bounds: 128 bytes is refused on size while 129 reaches the parser, and
    // 19,999,999 bytes passes while 20,000,000 is refused, so accepted sizes run from 129 to
    // 19,999,999. A real header cut to 128 bytes still gets the size text, which shows that the
    // size check runs first.
    for (const auto& [name, bytes, message] :
         {SizeCase{"128 bytes", QByteArray(128, 'x'), sizeMessage}, SizeCase{"129 bytes", QByteArray(129, 'x'), parseMessage},
          SizeCase{"a profile's first 128 bytes", profile.left(128), sizeMessage},
          SizeCase{"19,999,999 bytes", profile + QByteArray(19'999'999 - profile.size(), '\0'), "no error"},
          SizeCase{"20,000,000 bytes", profile + QByteArray(20'000'000 - profile.size(), '\0'), sizeMessage}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(save("profile.icc", bytes)); }), message);
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(save("short.icc", QByteArray(128, 'x'))); }),
              "ICC 文件大小无效。");
    EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(save("junk.icc", QByteArray(129, 'x'))); }),
              "无法解析此 ICC 配置文件。");
}

TEST_F(ICCProfileInfoTest, ColourSpaceWordOutsideEverySignatureCannotBeParsed)
{
    // Each word replaces the four bytes at offset 16, the header's data colour space, and matches
    // no signature; the size is valid, so the parse text is expected.
    for (const std::uint32_t word : {0x80000000u, 0xFFFFFFFFu, 0x7A7A7A7Au}) {
        const QByteArray bytes = testing::icc::with32(testing::icc::srgbDisplay(), 16, word);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(save("odd.icc", bytes)); }), parseMessage) << word;
    }
}

TEST_F(ICCProfileInfoTest, OnlyRegularFilesAreRead)
{
    fs::create_directory(path("folder.icc"));
    ASSERT_EQ(::mkfifo(path("pipe.icc").c_str(), 0600), 0);

    // A FIFO without a writer would block a plain open or read forever.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(path("folder.icc")); }), sizeMessage);
    // A directory and a FIFO both get the size text, before anything is parsed.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { ICCProfileInfo::inspect(path("pipe.icc")); }), sizeMessage);
    // A missing file is not turned into a VaskelError; the filesystem error passes through.
    EXPECT_THROW(ICCProfileInfo::inspect(path("missing.icc")), fs::filesystem_error);
}

} // namespace
} // namespace vaskel
