#include "kit/color/color_processor.h"

#include "icc_fixtures.h"
#include "kit/color/color_engine.h"
#include "kit/color/icc_read_tags.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <QFile>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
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

// A profile is accepted for a use only when the colour engine can convert with it there: from a
// source profile, into an output profile, with every rendering intent a conversion may take. One
// that describes no colours for that use is refused as damaged, so that an image carrying it counts
// as untagged and it cannot be chosen as the output profile.
TEST(ColorProcessorParseICC, AProfileIsOnlyAcceptedForAUseTheEngineConvertsWith)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QByteArray printer = icc::cmykPrinter();
    const QByteArray black = QByteArray("XYZ ") + QByteArray(16, '\0');
    const QByteArray bare = icc::with32(icc::srgbDisplay().left(132), 128, 0);
    struct Case { const char* profile; QByteArray data; bool source; bool output; };
    const Case cases[] = {
        {"display holding only its description", icc::describingNoColours(), false, false},
        {"display holding only metadata", icc::withTags(bare, {{"meta", icc::emptyDictionary()}}), false, false},
        {"printer without its table from the connection space", icc::withTagRenamed(printer, "B2A0", "Zprv"), true, false},
        {"printer without its table into the connection space", icc::withTagRenamed(printer, "A2B0", "Zprv"), false, true},
        {"printer whose relative colorimetric table takes three inks",
         icc::withTags(printer, {{"A2B1", icc::lookupTableTag("mAB ", {2, 2, 2}, 3)}}), false, true},
        {"display whose colorants are all black", icc::withTags(icc::srgbDisplay(), {{"rXYZ", black}, {"gXYZ", black}, {"bXYZ", black}}),
         true, false},
    };
    for (const auto& [name, data, source, output] : cases) {
        for (const bool use : {false, true}) {
            if (use ? output : source) {
                EXPECT_NO_THROW(ColorProcessor::parseICC(data, use)) << name << " output " << use;
            } else {
                EXPECT_EQ(parseFailure(data, use), validationMessage) << name << " output " << use;
            }
        }
    }
}

// The engine is given a copy of the profile with its tag table rewritten, so a tag it reads that
// lies over the table would be read from other bytes than those checked: here a red gamma of 2.2
// in the file that the copy would turn into 25,701.
TEST(ColorProcessorParseICC, ATagLyingOverTheTagTableIsRefused)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QByteArray forged = icc::curveOverTheTagTable();
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> whole(
        cmsOpenProfileFromMem(forged.constData(), cmsUInt32Number(forged.size())), cmsCloseProfile);
    const auto* const red = static_cast<const cmsToneCurve*>(cmsReadTag(whole.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(cmsEstimateGamma(red, 0.01), 2.2, 0.01);
    for (const bool output : {false, true}) {
        EXPECT_EQ(parseFailure(forged, output), validationMessage) << output;
    }
}

// `profile` with a creator field no other call gave it: bytes the gate has not judged yet in this
// run of the tests, whichever tests ran before.
QByteArray unjudged(const QByteArray& profile)
{
    static std::atomic<std::uint32_t> creators{0};
    return icc::with32(profile, 80, 0x7E570000 + ++creators);
}

// A profile's transforms are made once per run for the same bytes and use, whether it passed or
// not: a second judgement opens the profile and reads its tags again, but the engine takes no
// more for it than that, where the first made its transforms on top. The verdict and the message
// stay those of the first judgement.
TEST(ColorProcessorParseICC, TheSameBytesForTheSameUseAreProvedOnce)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { const char* profile; QByteArray data; bool output; bool accepted; };
    const Case cases[] = {
        {"display as an output profile", icc::srgbDisplay(), true, true},
        {"printer as a source profile", icc::cmykPrinter(), false, true},
        {"printer without its table from the connection space as an output profile",
         icc::withTagRenamed(icc::cmykPrinter(), "B2A0", "Zprv"), true, false},
        {"display holding only its description as a source profile", icc::describingNoColours(), false, false},
    };
    for (const auto& [name, profile, output, accepted] : cases) {
        const QByteArray data = unjudged(profile);
        std::size_t footprints[2] = {};
        for (std::size_t& footprint : footprints) {
            ColorEngine::takeLargestFootprint();
            if (accepted) {
                EXPECT_NO_THROW(ColorProcessor::parseICC(data, output)) << name;
            } else {
                EXPECT_EQ(parseFailure(data, output), validationMessage) << name;
            }
            footprint = ColorEngine::takeLargestFootprint();
        }
        EXPECT_LT(footprints[1], footprints[0]) << name;
    }
}

// A verdict is kept for the use it was made for: a printer profile that converts in one direction
// only is accepted for that use and refused for the other, whichever use judges it first.
TEST(ColorProcessorParseICC, AVerdictForOneUseIsNotTakenForTheOther)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { const char* profile; QByteArray data; bool acceptedAs; };
    const Case cases[] = {
        {"printer without its table from the connection space", icc::withTagRenamed(icc::cmykPrinter(), "B2A0", "Zprv"), false},
        {"printer without its table into the connection space", icc::withTagRenamed(icc::cmykPrinter(), "A2B0", "Zprv"), true},
    };
    for (const auto& [name, profile, acceptedAs] : cases) {
        for (const bool firstUse : {false, true}) {
            const QByteArray data = unjudged(profile);
            for (const bool use : {firstUse, !firstUse}) {
                if (use == acceptedAs) {
                    EXPECT_NO_THROW(ColorProcessor::parseICC(data, use)) << name << " output " << use;
                } else {
                    EXPECT_EQ(parseFailure(data, use), validationMessage) << name << " output " << use;
                }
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
        const QByteArray whole = icc::profileWithTag(icc::lookupTableTag(type, small, outputs));
        EXPECT_TRUE(ICCReadTags::engineCopy(whole, icc::read32(whole, 0))) << type;
        const QByteArray forged = icc::profileWithTag(
            icc::lookupTableTag(type, gridPoints, outputs, icc::TableData::lookupTableMissing));
        ASSERT_LT(forged.size(), 1024) << type;
        ColorEngine::takeLargestFootprint();
        for (const bool output : {false, true}) {
            EXPECT_EQ(parseFailure(forged, output), validationMessage) << type;
        }
        EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20) << type;
    }
}

// A floating-point table whose one sampled curve declares 4,294,967,295 points: the engine's
// reader adds the implicit first point in 32 bits, takes a table of none and writes that point.
QByteArray wrappingFloatTable()
{
    using testing::number;
    const QByteArray sampled = QByteArray("samf") + number(0, 4) + number(0xFFFFFFFF, 4);
    const QByteArray segmented = QByteArray("curf") + number(0, 4) + number(1, 2) + number(0, 2) + sampled;
    QByteArray curveSet = QByteArray("cvst") + number(0, 4) + number(3, 2) + number(3, 2);
    for (int channel = 0; channel < 3; ++channel) {
        curveSet += number(12 + 3 * 8, 4) + number(std::uint64_t(segmented.size()), 4);
    }
    curveSet += segmented;
    return QByteArray("mpet") + number(0, 4) + number(3, 2) + number(3, 2) + number(1, 4) + number(24, 4)
        + number(std::uint64_t(curveSet.size()), 4) + curveSet;
}

// Tags the program has no use for are never given to the engine, whatever they declare: the
// profile is judged by the tags it reads, the engine takes no memory for the others and cannot
// reach them later while it makes a transform.
TEST(ColorProcessorParseICC, TagsTheProgramDoesNotReadNeverReachTheEngine)
{
    using testing::number;
    struct Case { const char* tag; icc::TagData data; cmsTagSignature signature; };
    const Case cases[] = {
        {"dictionary whose name size wraps the engine's count", {"meta", icc::wrappingDictionary(65536)}, cmsSigMetaTag},
        {"dictionary of 16,777,215 records", {"meta", icc::emptyDictionaryDeclaring(0xFFFFFF)}, cmsSigMetaTag},
        {"video signal of 12 bytes", {"cicp", QByteArray("cicp") + number(0, 4) + number(0x010D0001, 4)}, cmsSigcicpTag},
        {"floating-point table whose sampled curve wraps", {"D2B0", wrappingFloatTable()}, cmsSigDToB0Tag},
        {"colorant table of 4,294,967,295 colorants", {"clrt", QByteArray("clrt") + number(0, 4) + number(0xFFFFFFFF, 4)},
         cmsSigColorantTableTag},
        {"named colours of 4,294,967,295 colours",
         {"ncl2", QByteArray("ncl2") + number(0, 8) + number(0xFFFFFFFF, 4) + number(3, 4) + QByteArray(64, '\0')},
         cmsSigNamedColor2Tag},
        {"profile sequence of 4,294,967,295 profiles", {"pseq", QByteArray("pseq") + number(0, 4) + number(0xFFFFFFFF, 4)},
         cmsSigProfileSequenceDescTag},
        {"copyright of an unknown type", {"cprt", QByteArray("zzzz") + number(0, 4)}, cmsSigCopyrightTag},
    };
    for (const auto& [tag, data, signature] : cases) {
        const QByteArray profile = icc::withTags(icc::srgbDisplay(), {data});
        ASSERT_LT(profile.size(), 70000) << tag;
        ColorEngine::takeLargestFootprint();
        for (const bool output : {false, true}) {
            const ParsedICC parsed = ColorProcessor::parseICC(profile, output);
            EXPECT_EQ(parsed.colorModel, IccColorModel::rgb) << tag;
            EXPECT_EQ(parsed.description, QStringLiteral("Test sRGB display")) << tag;
            EXPECT_FALSE(cmsIsTag(parsed.profile.get(), signature)) << tag;
        }
        EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20) << tag;
    }
}

// One forged tag of each type the engine reads for the program, each declaring more than it holds:
// refused as damaged before the engine reads it, at the cost of a profile this small.
TEST(ColorProcessorParseICC, TagsTheProgramReadsAreMeasuredAgainstTheirSizeBeforeTheEngineReadsThem)
{
    using testing::number;
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QByteArray mlucHeader = QByteArray("mluc") + number(0, 4) + number(0xFFFFFF, 4) + number(12, 4);
    const QByteArray curveSet = QByteArray("mAB ") + number(0, 4) + number(3, 1) + number(3, 1) + number(0, 2) + number(32, 4)
        + QByteArray(16, '\0') + QByteArray("curv") + number(0, 4) + number(32767, 4);
    struct Case { const char* tag; icc::TagData data; };
    const Case cases[] = {
        {"text description of 4,294,967,295 bytes", {"desc", QByteArray("desc") + number(0, 4) + number(0xFFFFFFFF, 4) + "Test"}},
        {"localized text of 16,777,215 records", {"desc", mlucHeader + QByteArray("enUS") + number(8, 4) + number(28, 4)}},
        {"localized text past the tag", {"desc", QByteArray("mluc") + number(0, 4) + number(1, 4) + number(12, 4)
                                                     + QByteArray("enUS") + number(0xFFFFFF00, 4) + number(28, 4)}},
        {"tone curve of 32,767 entries", {"rTRC", QByteArray("curv") + number(0, 4) + number(32767, 4)}},
        {"parametric curve without its parameters", {"gTRC", QByteArray("para") + number(0, 4) + number(4, 2) + number(0, 2)}},
        {"colorant without its number", {"bXYZ", QByteArray("XYZ ") + number(0, 4)}},
        {"lookup table whose curves lie past it", {"A2B0", curveSet}},
    };
    for (const auto& [tag, data] : cases) {
        const QByteArray forged = icc::withTags(icc::srgbDisplay(), {data});
        ASSERT_LT(forged.size(), 1024) << tag;
        ColorEngine::takeLargestFootprint();
        for (const bool output : {false, true}) {
            EXPECT_EQ(parseFailure(forged, output), validationMessage) << tag;
        }
        EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20) << tag;
    }
}

// What a profile of `channels` 16-bit channels makes of a spread of its own values, in Lab, and
// of a spread of Lab values, in its own: the two ways a source and an output profile convert.
// Nothing when the engine makes no transform.
std::optional<std::pair<std::vector<double>, std::vector<std::uint16_t>>> conversions(cmsHPROFILE profile, int channels,
                                                                                     cmsUInt32Number intent)
{
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
    const cmsUInt32Number format = COLORSPACE_SH(PT_ANY) | CHANNELS_SH(cmsUInt32Number(channels)) | BYTES_SH(2);
    constexpr cmsUInt32Number pixels = 1000;
    std::vector<std::uint16_t> own(pixels * std::size_t(channels));
    std::vector<double> labValues(pixels * 3);
    for (std::size_t i = 0; i < own.size(); ++i) {
        own[i] = std::uint16_t(i * 4099 % 65536);
    }
    for (std::size_t i = 0; i < labValues.size(); i += 3) {
        labValues[i] = double(i % 101);
        labValues[i + 1] = double(i % 257) - 128;
        labValues[i + 2] = double(i * 7 % 257) - 128;
    }
    std::pair<std::vector<double>, std::vector<std::uint16_t>> result{std::vector<double>(pixels * 3), own};
    const cmsContext context = cmsGetProfileContextID(profile);
    cmsHTRANSFORM toLab = cmsCreateTransformTHR(context, profile, format, lab.get(), TYPE_Lab_DBL, intent, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransformTHR(context, lab.get(), TYPE_Lab_DBL, profile, format, intent, 0);
    if (toLab && fromLab) {
        cmsDoTransform(toLab, own.data(), result.first.data(), pixels);
        cmsDoTransform(fromLab, labValues.data(), result.second.data(), pixels);
    }
    for (cmsHTRANSFORM transform : {toLab, fromLab}) {
        if (transform) {
            cmsDeleteTransform(transform);
        }
    }
    if (!toLab || !fromLab) {
        return std::nullopt;
    }
    return result;
}

// Every profile of the system's profile folders that the gate accepts as a source is accepted as an
// output profile where its class and model allow, and converts, both ways and for every intent the
// engine treats apart, exactly as the engine converts the whole profile: the tags left out of the
// engine's copy are none that it uses.
TEST(ColorProcessorParseICC, SystemProfilesConvertAsTheWholeProfileDoes)
{
    int converted = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/color/icc")) {
        const QString extension = QString::fromStdString(entry.path().extension().string()).toLower();
        if (!entry.is_regular_file() || (extension != ".icc" && extension != ".icm")) {
            continue;
        }
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
        const QByteArray bytes = file.readAll();
        std::optional<ParsedICC> parsed;
        try {
            parsed = ColorProcessor::parseICC(bytes, false);
        } catch (const VaskelError&) {
            const QByteArray profileClass = bytes.mid(12, 4);
            const QByteArray space = bytes.mid(16, 4);
            EXPECT_TRUE(profileClass == "link" || profileClass == "abst" || profileClass == "nmcl"
                        || (space != "RGB " && space != "CMYK" && space != "GRAY")) << entry.path();
            continue;
        }
        if (parsed->profileClass != "scnr" && parsed->colorModel != IccColorModel::gray) {
            EXPECT_NO_THROW(ColorProcessor::parseICC(bytes, true)) << entry.path();
        }
        const std::unique_ptr<void, decltype(&cmsCloseProfile)> whole(
            cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())), cmsCloseProfile);
        for (const cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC}) {
            const auto expected = conversions(whole.get(), parsed->componentCount, intent);
            ASSERT_TRUE(expected) << entry.path();
            EXPECT_EQ(conversions(parsed->profile.get(), parsed->componentCount, intent), expected)
                << entry.path() << " intent " << intent;
        }
        ++converted;
    }
    // The ghostscript profiles that come with the build's packages are thirteen of them.
    EXPECT_GE(converted, 13);
}

// The engine copies the profile it opens, so its bound takes the largest profile the program reads.
TEST(ColorProcessorParseICC, TheLargestProfileTheProgramReadsStillOpens)
{
    const QByteArray printer = icc::cmykPrinter();
    const QByteArray largest = printer + QByteArray(largestStoredFile - printer.size(), '\0');
    EXPECT_EQ(ColorProcessor::parseICC(largest, true).colorModel, IccColorModel::cmyk);
}

// Every byte of a profile overwritten in turn, and every truncation that still declares its own
// length: each must either parse or fail with a message, under the sanitizers, for both uses (the
// engine makes transforms from a source and into an output profile).
TEST(ColorProcessorParseICC, DamagedProfilesNeverCrash)
{
    const auto parse = [](const QByteArray& damaged) {
        for (const bool output : {false, true}) {
            try {
                ColorProcessor::parseICC(damaged, output);
            } catch (const VaskelError&) {
            }
        }
    };
    for (const QByteArray& profile : {icc::cmykPrinter(), icc::srgbDisplay()}) {
        for (qsizetype at = 0; at < profile.size(); ++at) {
            for (const char value : {'\0', '\x80', '\xff'}) {
                QByteArray damaged = profile;
                damaged[at] = value;
                parse(damaged);
            }
        }
        for (qsizetype length = 132; length < profile.size(); ++length) {
            parse(icc::with32(profile.left(length), 0, std::uint32_t(length)));
        }
    }
}

} // namespace
} // namespace vaskel
