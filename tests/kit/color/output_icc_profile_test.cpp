/*
 * Tests OutputICCProfile::inspect, given either a file path or bytes with a name to fall back on.
 * It checks the summary: the name, class signature, colour model, component count, printer flag
 * and the usage note in each language. It also checks when the file name is used as the name, that
 * the SHA-256 digest covers every byte, and which errors pass through. Two refusals are measured
 * for memory: a lookup table that cannot fit in its tag, and a file larger than the preset store
 * takes, which is refused by name before it is read.
 */
#include "kit/color/output_icc_profile.h"

#include "icc_fixtures.h"
#include "kit/color/color_engine.h"
#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "memory_bound.h"
#include "qstring_printer.h"
#include "sparse_file.h"
#include "test_files.h"
#include "thrown_message.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <cstdint>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using testing::saveFixture;

// Chinese first and English second: the lookup below picks index 1 only for English, so every
// other language gets the first text.
const char* const printerNote[] = {"打印机 ICC；仍须核对佳能机型、油画布介质和打印质量是否匹配。",
                                   "Printer ICC profile. Confirm it matches the Canon model, canvas media and print quality."};
const char* const verificationNote[] = {"此 ICC 不是打印机输出类配置，只适合转换验证，不能代替匹配油画布的打印机 ICC。",
                                        "This is not a printer output profile. Use it only to verify conversion, not as a substitute for a printer ICC matched to the canvas."};

TEST(OutputICCProfileInspect, SummarisesPrinterDisplayAndColourSpaceProfiles)
{
    struct Case { QByteArray data; const char* name; const char* profileClass; const char* model; int components; const char* const* note; };
    // The third profile is made with Little CMS from its sRGB profile, given the colour-space
    // class and a description, so display, printer and colour-space classes are all summarised.
    const Case cases[] = {
        {icc::cmykPrinter(), "Test CMYK canvas", "prtr", "CMYK", 4, printerNote},
        {icc::srgbDisplay(), "Test sRGB display", "mntr", "RGB", 3, verificationNote},
        {icc::saved(icc::described(icc::withClass(cmsCreate_sRGBProfile(), cmsSigColorSpaceClass), L"Working space")),
         "Working space", "spac", "RGB", 3, verificationNote},
    };
    for (const auto& [data, name, profileClass, model, components, note] : cases) {
        const OutputICCProfile profile = OutputICCProfile::inspect(data, QStringLiteral("fallback.icc"));
        EXPECT_EQ(profile.name, QString::fromUtf8(name));
        EXPECT_EQ(profile.profileClass, QString::fromLatin1(profileClass));
        // The printer flag follows the note: only the case given printerNote, the 'prtr' profile,
        // expects it.
        EXPECT_EQ(profile.isPrinterProfile(), note == printerNote) << name;
        EXPECT_EQ(profile.colorModel, QString::fromLatin1(model));
        EXPECT_EQ(profile.componentCount, components) << name;
        for (const auto language : VaskelLanguage::allCases) {
            const VaskelLanguage::ScopedOverride speaking(language);
            EXPECT_EQ(profile.usageNote(), QString::fromUtf8(note[language == VaskelLanguage::english])) << name;
        }
    }
}

TEST(OutputICCProfileInspect, FileNameStandsInOnlyForAMissingDescription)
{
    QTemporaryDir folder;
    const QString fileName = QString::fromUtf8("Canvas 油画 proof.icc");
    // A missing description gives the file name, but an empty one gives an empty name.
    EXPECT_EQ(OutputICCProfile::inspect(saveFixture(folder, "Canvas 油画 proof.icc", icc::srgbDisplay(nullptr))).name, fileName);
    EXPECT_EQ(OutputICCProfile::inspect(saveFixture(folder, "empty.icc", icc::srgbDisplay(L""))).name, QString());
    // For bytes, the second argument is the name used when the profile has no description.
    EXPECT_EQ(OutputICCProfile::inspect(icc::cmykPrinter(nullptr), fileName).name, fileName);
}

TEST(OutputICCProfileInspect, DigestCoversEveryByteOfTheFile)
{
    QTemporaryDir folder;
    // Eight bytes after a valid profile must change the digest, so the hash is taken over the
    // whole file and not only the declared profile.
    const QByteArray data = icc::cmykPrinter() + QByteArray("trailing", 8);
    const OutputICCProfile fromFile = OutputICCProfile::inspect(saveFixture(folder, "canvas.icc", data));
    EXPECT_EQ(fromFile.sha256, QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()));
    // Lowercase hex of a 32-byte digest is 64 characters.
    EXPECT_EQ(fromFile.sha256, fromFile.sha256.toLower());
    EXPECT_EQ(fromFile.sha256.size(), 64);
    EXPECT_EQ(OutputICCProfile::inspect(data, QString()).sha256, fromFile.sha256);
    EXPECT_NE(OutputICCProfile::inspect(data.left(data.size() - 8), QString()).sha256, fromFile.sha256);
}

TEST(OutputICCProfileInspect, FileAndGateErrorsPassThrough)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    QTemporaryDir folder;
    EXPECT_THROW(OutputICCProfile::inspect(std::filesystem::path(folder.filePath("missing.icc").toStdString())),
                 std::filesystem::filesystem_error);
    // A scanner profile is not of the printer, display or colour-space class, so the class gate
    // refuses it.
    const std::filesystem::path scanner = saveFixture(folder, "scanner.icc", icc::rgbScanner());
    EXPECT_EQ(thrownMessage<VaskelError>([&] { OutputICCProfile::inspect(scanner); }),
              "The output ICC must be an RGB/CMYK printer, display or color-space profile. Device-link, abstract and named-color profiles are not accepted.");
    // 131 bytes stop one short of the four-byte tag count that ends at 132.
    EXPECT_EQ(thrownMessage<VaskelError>([] { OutputICCProfile::inspect(icc::srgbDisplay().left(131), QString()); }),
              "Invalid ICC header or signature.");
}

TEST(OutputICCProfileInspect, AProfileWhoseTableCannotFitInItsTagIsRefusedAsInvalid)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    QTemporaryDir folder;
    // The lookup table declares 255 × 255 × 255 × 4 = 66,325,500 grid points for 3 outputs and
    // holds none of their data.
    const std::filesystem::path forged = saveFixture(
        folder, "forged.icc",
        icc::profileWithTag(icc::lookupTableTag("mAB ", {255, 255, 255, 4}, 3, icc::TableData::lookupTableMissing)));
    // The first result is dropped; only the reading taken after this inspect is held to 1 MiB (1
    // << 20).
    ColorEngine::takeLargestFootprint();
    EXPECT_EQ(thrownMessage<VaskelError>([&] { OutputICCProfile::inspect(forged); }),
              "The colour engine could not validate this ICC profile. It may be damaged or unsupported.");
    EXPECT_LT(ColorEngine::takeLargestFootprint(), std::size_t(1) << 20);
}

// A profile is imported into the preset store, which takes at most largestStoredFile: a larger file
// is refused on its size before memory is taken for it, naming the file and the limit.
TEST(OutputICCProfileInspect, AFileAboveTheStoresBoundIsRefusedUnreadByName)
{
    QTemporaryDir folder;
    const std::filesystem::path huge = std::filesystem::path(folder.path().toStdString()) / "huge.icc";
    // The file starts with a real CMYK profile and is one byte larger than largestStoredFile, so
    // only its size can refuse it; being sparse, it takes little disk space.
    writeSparseFile(huge, icc::cmykPrinter().toStdString(), std::uintmax_t(largestStoredFile) + 1);
    const QString path = QString::fromStdString(huge.string());
    const std::pair<VaskelLanguage::Case, QString> refusals[] = {
        {VaskelLanguage::english,
         "“" + path + "” is larger than 64 MiB, the limit for an ICC profile; it is probably not an ICC profile."},
        {VaskelLanguage::simplifiedChinese, "“" + path + "”大于 64 MiB，超过 ICC 配置文件的上限，可能不是 ICC 配置文件。"},
    };
    for (const auto& [language, refusal] : refusals) {
        const VaskelLanguage::ScopedOverride speaking(language);
        const MeasuredRun run = runMeasuringMemory([&] {
            return thrownMessage<VaskelError>([&] { OutputICCProfile::inspect(huge); });
        });
        EXPECT_EQ(run.result, refusal.toStdString());
        // Peak growth must stay under 16 MiB (16 << 20), under a quarter of the file's size, so
        // the refusal came without reading the file into memory.
        EXPECT_LT(run.peakGrowth, std::uint64_t(16) << 20);
    }
}

} // namespace
} // namespace vaskel
