/*
 * Checks a print preset's validation, equality and JSON coding. validationError returns nullopt
 * for a valid preset or one localized message for the first rule broken. The table edits fresh
 * copies of one valid preset to show the limits and the order in which rules are checked. Equality
 * includes the dates. JSON omits absent optional parts, requires every other key, and round-trips
 * through text.
 */
#include "kit/store/print_preset.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cmath>
#include <functional>

namespace vaskel {
namespace {

// Sixty-four lowercase hex characters, used both as an ICC digest and as the stem of its file
// name.
const QString sha = QStringLiteral("0123456789abcdef").repeated(4);

// A preset that passes validation and has no driver quality or ICC asset; each case changes only a
// copy of it.
PrintPreset validPreset()
{
    return {
        .id = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")),
        .name = QStringLiteral("Canvas 60"),
        .createdAt = ReferenceDate(700'000'000.25),
        .updatedAt = ReferenceDate(700'000'100.5),
        .mediaName = QStringLiteral("HP Professional Matte Canvas"),
    };
}

TEST(PrintPreset, ValidationReportsTheFirstBrokenRuleInOrder)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QString version = QStringLiteral("This preset version is unsupported. The original file was kept.");
    const QString name = QStringLiteral("Preset names must contain 1–200 characters.");
    const QString date = QStringLiteral("The preset date is invalid.");
    const QString resolutionOnly = QStringLiteral(
        "Presets may record only the Resolution quality option actually exposed by the driver, not cutting or other driver controls.");
    const QString appManaged = QStringLiteral("An app-managed color preset must include an imported ICC profile.");
    const QString invalidReference = QStringLiteral(
        "Invalid ICC asset reference. Presets may reference only content-verified files managed by the app.");
    const QString chinese = QString::fromUtf8("画");
    // A reference whose file name is the digest plus a lowercase ".icc", which the table accepts
    // when the mode is app-managed.
    const ManagedICCAsset asset{sha + ".icc", sha, "Canvas.icc"};

    struct Case { const char* what; std::function<void(PrintPreset&)> change; std::optional<QString> message; };
    // Name length counts user-perceived characters rather than UTF-16 units, so 200 is the limit.
    // Surrounding spaces count toward that limit, yet a name of only whitespace, including the
    // ideographic space U+3000, is refused. Dates must be finite, and an empty Resolution value or
    // an ".ICC" extension is refused.
    const Case cases[] = {
        {"valid", [](PrintPreset&) {}, std::nullopt},
        {"200 Chinese characters", [&](PrintPreset& p) { p.name = chinese.repeated(200); }, std::nullopt},
        {"201 Chinese characters", [&](PrintPreset& p) { p.name = chinese.repeated(201); }, name},
        // One character each: seven code points joined by zero-width joiners, eleven UTF-16 units.
        {"200 family emoji", [](PrintPreset& p) { p.name = QString::fromUtf8("👨‍👩‍👧‍👦").repeated(200); }, std::nullopt},
        {"surrounding spaces count", [&](PrintPreset& p) { p.name = " " + chinese.repeated(198) + " "; }, std::nullopt},
        {"surrounding spaces exceed", [&](PrintPreset& p) { p.name = " " + chinese.repeated(199) + " "; }, name},
        {"blank name", [](PrintPreset& p) { p.name = QString::fromUtf8(" \t\u3000\n"); }, name},
        {"infinite date", [](PrintPreset& p) { p.createdAt = ReferenceDate(INFINITY); }, date},
        {"NaN date", [](PrintPreset& p) { p.updatedAt = ReferenceDate(NAN); }, date},
        {"settings", [](PrintPreset& p) { p.settings.widthMM = 49; },
         QStringLiteral("Page width must be 1.969–60 inches and height 1.969–708.661 inches. Both must exceed 5 inches for a 2.5-inch border on every side. Check device and media limits as well.")},
        {"driver quality", [](PrintPreset& p) { p.driverQuality = DriverOptionSelection{"Resolution", ""}; },
         QStringLiteral("Invalid print quality option. Select one actually exposed by the current driver.")},
        {"app-managed without ICC", [](PrintPreset& p) { p.colorWorkflow.mode = ColorManagementMode::appManaged; }, appManaged},
        {"app-managed with ICC", [&](PrintPreset& p) {
             // App-managed colour is accepted once a managed ICC asset is attached.
             p.colorWorkflow.mode = ColorManagementMode::appManaged;
             p.iccAsset = asset;
         }, std::nullopt},
        {"driver-managed with a bad ICC", [&](PrintPreset& p) { p.iccAsset = ManagedICCAsset{sha + ".ICC", sha, "x"}; }, invalidReference},
        {"keyword before missing ICC", [](PrintPreset& p) {
             // Two rules are broken here, and the driver-option rule is reported before the
             // missing ICC, which shows the order of the checks.
             p.colorWorkflow.mode = ColorManagementMode::appManaged;
             p.driverQuality = DriverOptionSelection{"CNCutter", "Auto"};
         }, resolutionOnly},
        {"version before everything", [](PrintPreset& p) {
             // With every later rule broken as well, only the unsupported version is reported, so
             // the version check comes first.
             p.schemaVersion = 2;
             p.name = "";
             p.createdAt = ReferenceDate(NAN);
             p.settings.marginMM = -1;
             p.driverQuality = DriverOptionSelection{"CNCutter", "Auto"};
             p.colorWorkflow.mode = ColorManagementMode::appManaged;
         }, version},
    };
    // Each case starts from a new valid preset, so one case's change never carries into the next.
    for (const auto& [what, change, message] : cases) {
        PrintPreset preset = validPreset();
        change(preset);
        // The case name is streamed with any failure to show which row broke.
        EXPECT_EQ(preset.validationError(), message) << what;
    }
    const VaskelLanguage::ScopedOverride chineseLanguage(VaskelLanguage::simplifiedChinese);
    PrintPreset versionTwo = validPreset();
    versionTwo.schemaVersion = 2;
    // The version message also follows the language, here in simplified Chinese.
    EXPECT_EQ(versionTwo.validationError(), QString::fromUtf8("预设版本不受支持，已保留原文件。"));
}

TEST(PrintPreset, EqualityCoversTheDates)
{
    PrintPreset later = validPreset();
    // A difference of one millisecond in updatedAt is enough to make the presets unequal.
    later.updatedAt = ReferenceDate(later.updatedAt.secondsSinceReferenceDate() + 0.001);
    EXPECT_EQ(validPreset(), validPreset());
    EXPECT_NE(later, validPreset());
}

TEST(PrintPreset, JsonRoundTripsAndOmitsAbsentOptionals)
{
    // Every optional part is filled, so the round trip below covers both the fullest and the
    // barest preset.
    PrintPreset full = validPreset();
    full.schemaVersion = 7;
    full.driverQuality = DriverOptionSelection{"Resolution", "High"};
    full.colorWorkflow = {ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, true};
    full.iccAsset = ManagedICCAsset{sha + ".icc", sha, "Canvas/60.icc"};
    for (const PrintPreset& preset : {validPreset(), full}) {
        // The round trip goes through serialized text rather than the JSON value, so number
        // formatting and string escaping are part of the check.
        const std::string text = writeJson(preset.toJson());
        EXPECT_EQ(PrintPreset::fromJson(JsonObject(parseJson(text))), preset) << text;
    }
    const nlohmann::json minimal = validPreset().toJson();
    EXPECT_FALSE(minimal.contains("driverQuality"));
    EXPECT_FALSE(minimal.contains("iccAsset"));
    // The id is written as an uppercase UUID without braces, whatever case it was parsed from.
    EXPECT_EQ(minimal.at("id"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

    // driverQuality and iccAsset are left out because they are optional; each listed key is
    // required.
    for (const char* key : {"schemaVersion", "id", "name", "createdAt", "updatedAt", "settings", "mediaName", "colorWorkflow"}) {
        nlohmann::json document = full.toJson();
        document.erase(key);
        EXPECT_EQ(thrownMessage<CodingError>([&] { PrintPreset::fromJson(JsonObject(document)); }),
                  "The key \"" + std::string(key) + "\" is missing in the document.");
    }
    nlohmann::json document = full.toJson();
    // A missing key inside the nested asset is reported with "iccAsset" as its context instead of
    // "the document".
    document["iccAsset"].erase("displayName");
    EXPECT_EQ(thrownMessage<CodingError>([&] { PrintPreset::fromJson(JsonObject(document)); }),
              "The key \"displayName\" is missing in iccAsset.");
}

} // namespace
} // namespace vaskel
