#include "kit/color/color_processor.h"

#include "icc_fixtures.h"
#include "kit/color/color_engine.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cstdint>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;

const std::string headerMessage = "Invalid ICC header or signature.";
const std::string validationMessage = "The colour engine could not validate this ICC profile. It may be damaged or unsupported.";
const std::string sourceMessage = "This source ICC class or color space is not currently supported for safe conversion.";
const std::string outputMessage = "The output ICC must be an RGB/CMYK printer, display or color-space profile. Device-link, abstract and named-color profiles are not accepted.";

std::string parseFailure(const QByteArray& data, bool output)
{
    return thrownMessage<VaskelError>([&] { ColorProcessor::parseICC(data, output); });
}

TEST(ColorProcessorParseICC, DamageIsReportedByTheStepThatFindsIt)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QByteArray srgb = icc::srgbDisplay();
    const auto size = std::uint32_t(srgb.size());
    const qsizetype desc = icc::tagEntry(srgb, "desc");
    struct Case { const char* damage; QByteArray data; std::string message; };
    const Case cases[] = {
        {"empty", QByteArray(), headerMessage},
        {"131 bytes", icc::with32(srgb.left(131), 0, 131), headerMessage},
        {"upper-case ACSP", icc::withText(srgb, 36, "ACSP"), headerMessage},
        {"declared 131", icc::with32(srgb, 0, 131), validationMessage},
        {"declared one byte past the data", icc::with32(srgb, 0, size + 1), validationMessage},
        {"non-ASCII class", icc::withText(srgb, 12, "mnt\xf2"), validationMessage},
        {"101 tags", icc::with32(srgb, 128, 101), validationMessage},
        {"tag table past the declared size", icc::with32(srgb, 128, (size - 132) / 12 + 1), validationMessage},
        {"tag starting at the end", icc::with32(srgb, desc + 4, size), validationMessage},
        {"tag end wrapping 32 bits", icc::with32(icc::with32(srgb, desc + 4, 0xFFFFFFF0), desc + 8, 0x20), validationMessage},
        {"corrupt description type", icc::withCorruptTagType(srgb, "desc"), validationMessage},
        {"corrupt red curve type", icc::withCorruptTagType(srgb, "rTRC"), validationMessage},
        {"unknown data colour space", icc::withText(srgb, 16, "zzzz"), validationMessage},
        {"unknown connection space", icc::withText(srgb, 20, "zzzz"), validationMessage},
        {"RGB connection space on a display profile", icc::withText(srgb, 20, "RGB "), validationMessage},
        {"device link to an unknown colour space", icc::withText(icc::deviceLink(), 20, "zzzz"), validationMessage},
        // Words beyond every colour-space signature, which no enum of the engine can hold.
        {"data colour space 0x80000000", icc::with32(srgb, 16, 0x80000000), validationMessage},
        {"connection space 0xFFFFFFFF", icc::with32(srgb, 20, 0xFFFFFFFF), validationMessage},
        {"device link to 0x80000000", icc::with32(icc::deviceLink(), 20, 0x80000000), validationMessage},
        {"rendering intent 4", icc::with32(srgb, 64, 4), validationMessage},
        {"rendering intent 7", icc::with32(srgb, 64, 7), validationMessage},
    };
    for (const auto& [damage, data, message] : cases) {
        EXPECT_EQ(parseFailure(data, false), message) << damage;
        EXPECT_EQ(parseFailure(data, true), message) << damage;
    }
}

TEST(ColorProcessorParseICC, TrailingBytesPrivateTagsAndTheAbsoluteIntentPass)
{
    const QByteArray srgb = icc::srgbDisplay();
    const qsizetype copyright = icc::tagEntry(srgb, "cprt");
    const QByteArray privateGarbage = icc::withCorruptTagType(icc::withText(srgb, copyright, "Zprv"), "Zprv");
    for (const QByteArray& data : {srgb + QByteArray(17, '\xee'), privateGarbage, icc::with32(srgb, 64, INTENT_ABSOLUTE_COLORIMETRIC)}) {
        EXPECT_EQ(ColorProcessor::parseICC(data, true).colorModel, IccColorModel::rgb);
    }
}

TEST(ColorProcessorParseICC, ClassAndModelDecideTheUse)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { const char* profile; QByteArray data; const char* profileClass; IccColorModel model; int components; bool source; bool output; };
    const Case cases[] = {
        {"sRGB display", icc::srgbDisplay(), "mntr", IccColorModel::rgb, 3, true, true},
        {"system sRGB", systemSRGBProfile(), "mntr", IccColorModel::rgb, 3, true, true},
        {"CMYK printer", icc::cmykPrinter(), "prtr", IccColorModel::cmyk, 4, true, true},
        {"RGB colour space", icc::rgbColorSpace(), "spac", IccColorModel::rgb, 3, true, true},
        {"RGB scanner", icc::rgbScanner(), "scnr", IccColorModel::rgb, 3, true, false},
        {"gray display", icc::grayDisplay(), "mntr", IccColorModel::gray, 1, true, false},
        {"gray printer", icc::grayPrinter(), "prtr", IccColorModel::gray, 1, true, false},
        {"Lab colour space", icc::labSpace(), "spac", IccColorModel::lab, 3, false, false},
        {"abstract", icc::abstractLab(), "abst", IccColorModel::lab, 3, false, false},
        {"device link", icc::deviceLink(), "link", IccColorModel::rgb, 3, false, false},
    };
    for (const auto& [name, data, profileClass, model, components, source, output] : cases) {
        for (const bool use : {false, true}) {
            if (use ? output : source) {
                const ParsedICC parsed = ColorProcessor::parseICC(data, use);
                EXPECT_EQ(parsed.profileClass, QString::fromLatin1(profileClass)) << name;
                EXPECT_EQ(parsed.colorModel, model) << name;
                EXPECT_EQ(parsed.componentCount, components) << name;
            } else {
                EXPECT_EQ(parseFailure(data, use), use ? outputMessage : sourceMessage) << name << " output " << use;
            }
        }
    }
}

TEST(ColorProcessorParseICC, MessagesFollowTheCurrentLanguage)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const QByteArray srgb = icc::srgbDisplay();
    EXPECT_EQ(parseFailure(srgb.left(131), false), "ICC 头部或签名无效。");
    EXPECT_EQ(parseFailure(icc::with32(srgb, 0, 131), false), "色彩引擎无法验证此 ICC；文件可能损坏或不受支持。");
    EXPECT_EQ(parseFailure(icc::deviceLink(), false), "此源 ICC 的类别或色彩空间暂不支持安全转换。");
    EXPECT_EQ(parseFailure(icc::rgbScanner(), true), "输出 ICC 必须是 RGB/CMYK 打印机、显示或色彩空间类配置；不接受设备链接、抽象或命名色配置。");
}

TEST(ColorProcessorParseICC, DescriptionIsReadInUSEnglish)
{
    const QString marker = QString::fromUtf8("未报告嵌入配置；不推定为 sRGB");
    struct Case { const char* profile; QByteArray data; std::optional<QString> description; };
    const Case cases[] = {
        {"English among others",
         icc::saved(icc::described(cmsCreate_sRGBProfile(), {{"zh", "CN", L"画布"}, {"en", "US", L"Canvas"}, {"de", "DE", L"Leinwand"}})),
         QStringLiteral("Canvas")},
        {"Chinese only", icc::saved(icc::described(cmsCreate_sRGBProfile(), {{"zh", "CN", L"未报告嵌入配置；不推定为 sRGB"}})),
         marker},
        {"version 2 with a Latin-1 letter", icc::saved(icc::described(icc::withVersion(cmsCreate_sRGBProfile(), 2.1), L"Caf\xe9")),
         QString::fromUtf8("Café")},
        {"empty", icc::srgbDisplay(L""), QString()},
        {"none", icc::srgbDisplay(nullptr), std::nullopt},
    };
    for (const auto& [name, data, description] : cases) {
        EXPECT_EQ(ColorProcessor::parseICC(data, false).description, description) << name;
    }
}

TEST(ColorProcessorParseICC, ParsedProfileStaysUsableForTransforms)
{
    const ParsedICC rgb = ColorProcessor::parseICC(icc::srgbDisplay(), false);
    const ParsedICC cmyk = ColorProcessor::parseICC(icc::cmykPrinter(), true);
    cmsHTRANSFORM transform = cmsCreateTransformTHR(cmsGetProfileContextID(cmyk.profile.get()), rgb.profile.get(),
                                                    TYPE_RGB_8, cmyk.profile.get(), TYPE_CMYK_8,
                                                    INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);
    const unsigned char black[3] = {0, 0, 0};
    unsigned char ink[4] = {};
    cmsDoTransform(transform, black, ink, 1);
    cmsDeleteTransform(transform);
    EXPECT_GT(ink[3], 200);
}

// A profile of a few hundred bytes whose lookup table declares hundreds of megabytes is refused as
// damaged before the engine asks for that memory; the same tag with its table whole is sound.
TEST(ColorProcessorParseICC, TablesLargerThanTheirTagsAreRefusedBeforeTheEngineTakesTheirMemory)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { const char* type; std::vector<std::uint8_t> gridPoints; std::uint8_t outputs; };
    const Case cases[] = {
        {"mAB ", {255, 255, 255, 4}, 3},
        {"mBA ", {255, 255, 255}, 4},
        {"mft2", {255, 255, 255}, 15},
        {"mft1", {255, 255, 255}, 15},
    };
    for (const auto& [type, gridPoints, outputs] : cases) {
        const std::vector<std::uint8_t> small(gridPoints.size(), 2);
        EXPECT_EQ(ColorProcessor::parseICC(icc::profileWithTag(icc::lookupTableTag(type, small, outputs)), true).colorModel,
                  IccColorModel::cmyk) << type;
        const QByteArray forged = icc::profileWithTag(
            icc::lookupTableTag(type, gridPoints, outputs, icc::TableData::lookupTableMissing));
        ASSERT_LT(forged.size(), 1024) << type;
        ColorEngine::takeLargestRequest();
        for (const bool output : {false, true}) {
            EXPECT_EQ(parseFailure(forged, output), validationMessage) << type;
        }
        EXPECT_LT(ColorEngine::takeLargestRequest(), std::size_t(1) << 20) << type;
    }
}

// The engine copies the profile it opens, so its bound takes the largest profile the program reads.
TEST(ColorProcessorParseICC, TheLargestProfileTheProgramReadsStillOpens)
{
    const QByteArray printer = icc::cmykPrinter();
    const QByteArray largest = printer + QByteArray(largestStoredFile - printer.size(), '\0');
    EXPECT_EQ(ColorProcessor::parseICC(largest, true).colorModel, IccColorModel::cmyk);
}

// Every byte of a profile overwritten in turn, and every truncation that still declares its own
// length: each must either parse or fail with a message, under the sanitizers. The use is decided
// after everything that reads the bytes, so one use covers both.
TEST(ColorProcessorParseICC, DamagedProfilesNeverCrash)
{
    for (const QByteArray& profile : {icc::cmykPrinter(), icc::srgbDisplay()}) {
        for (qsizetype at = 0; at < profile.size(); ++at) {
            for (const char value : {'\0', '\x80', '\xff'}) {
                QByteArray damaged = profile;
                damaged[at] = value;
                try {
                    ColorProcessor::parseICC(damaged, false);
                } catch (const VaskelError&) {
                }
            }
        }
        for (qsizetype length = 132; length < profile.size(); ++length) {
            try {
                ColorProcessor::parseICC(icc::with32(profile.left(length), 0, std::uint32_t(length)), false);
            } catch (const VaskelError&) {
            }
        }
    }
}

} // namespace
} // namespace vaskel
