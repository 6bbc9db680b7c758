/*
 * Tests the two colour enumerations, color management mode and rendering intent, and the
 * ColorWorkflow record that holds one of each plus a confirmation flag. Each case table is written
 * in allCases order, so an index loop checks picker order together with raw strings, hashes,
 * engine numbers and labels in both languages. JSON tests go through read, which parses text and
 * hands the object to ColorWorkflow::fromJson. Bad documents must throw CodingError with the exact
 * message listed for each case.
 */
#include "kit/color/color_workflow.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

namespace vaskel {
namespace {

// Decodes the literal as UTF-8 so the Chinese labels compare by their characters.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(ColorWorkflowCases, ModesInPickerOrderWithTheirLabels)
{
    struct Case { ColorManagementMode mode; const char* raw; const char* english; const char* chinese; };
    const Case cases[] = {
        {ColorManagementMode::driverManaged, "driverManaged", "Let the Canon driver manage color", "交给佳能驱动管理颜色"},
        {ColorManagementMode::appManaged, "appManaged", "Convert in the app to the selected ICC", "应用转换到选定 ICC"},
    };
    // ASSERT rather than EXPECT stops the test on a count mismatch, so the index loop below never
    // reads past either array.
    ASSERT_EQ(ColorManagementMode::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [mode, raw, english, chinese] = cases[i];
        // Comparing position i of allCases with row i pins the order of the picker, not only which
        // modes exist.
        EXPECT_EQ(ColorManagementMode(ColorManagementMode::allCases[i]), mode) << raw;
        EXPECT_EQ(mode.rawValue(), raw);
        EXPECT_EQ(ColorManagementMode::fromRawValue(raw), mode) << raw;
        // The hash must equal the hash of the raw string as a string_view, so both hash the same
        // way.
        EXPECT_EQ(std::hash<ColorManagementMode>()(mode), std::hash<std::string_view>()(raw)) << raw;
        const VaskelLanguage::ScopedOverride inEnglish(VaskelLanguage::english);
        EXPECT_EQ(mode.label(), utf8(english));
        // The Chinese override is created while the English one is still alive, so the later label
        // reads Chinese; both overrides end with the iteration.
        const VaskelLanguage::ScopedOverride inChinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(mode.label(), utf8(chinese));
    }
}

TEST(ColorWorkflowCases, IntentsInPickerOrderWithTheirEngineNumbers)
{
    struct Case { ColorRenderingIntent intent; const char* raw; const char* english; const char* chinese; int cg; cmsUInt32Number lcms; };
    const Case cases[] = {
        {ColorRenderingIntent::perceptual, "perceptual", "Perceptual", "感知", 3, INTENT_PERCEPTUAL},
        {ColorRenderingIntent::relativeColorimetric, "relativeColorimetric", "Relative colorimetric", "相对色度", 2, INTENT_RELATIVE_COLORIMETRIC},
        {ColorRenderingIntent::saturation, "saturation", "Saturation", "饱和度", 4, INTENT_SATURATION},
        {ColorRenderingIntent::absoluteColorimetric, "absoluteColorimetric", "Absolute colorimetric", "绝对色度", 1, INTENT_ABSOLUTE_COLORIMETRIC},
    };
    ASSERT_EQ(ColorRenderingIntent::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [intent, raw, english, chinese, cg, lcms] = cases[i];
        EXPECT_EQ(ColorRenderingIntent(ColorRenderingIntent::allCases[i]), intent) << raw;
        EXPECT_EQ(intent.rawValue(), raw);
        EXPECT_EQ(ColorRenderingIntent::fromRawValue(raw), intent) << raw;
        EXPECT_EQ(std::hash<ColorRenderingIntent>()(intent), std::hash<std::string_view>()(raw)) << raw;
        // The cgIntent numbers do not follow picker order (perceptual 3, absoluteColorimetric 1),
        // so each intent is checked against its own number.
        EXPECT_EQ(intent.cgIntent(), cg) << raw;
        EXPECT_EQ(intent.lcmsIntent(), lcms) << raw;
        const VaskelLanguage::ScopedOverride inEnglish(VaskelLanguage::english);
        EXPECT_EQ(intent.label(), utf8(english));
        const VaskelLanguage::ScopedOverride inChinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(intent.label(), utf8(chinese));
    }
}

TEST(ColorWorkflowCases, RawValuesMatchExactly)
{
    // Matching is exact: wrong case, a trailing space, a prefix or an empty string all yield no
    // value for either enumeration.
    for (const char* raw : {"", "Perceptual", "perceptual ", "relative", "DriverManaged", "appmanaged"}) {
        EXPECT_FALSE(ColorRenderingIntent::fromRawValue(raw)) << raw;
        EXPECT_FALSE(ColorManagementMode::fromRawValue(raw)) << raw;
    }
}

// Any failure from parsing or decoding propagates to the caller, which is how the failure cases
// catch it.
ColorWorkflow read(const char* text)
{
    return ColorWorkflow::fromJson(JsonObject(parseJson(text)));
}

TEST(ColorWorkflowJson, DecodesAllThreeFieldsAndIgnoresUnknownKeys)
{
    // The extra "note" key belongs to no field; decoding must still succeed and ignore it.
    const ColorWorkflow workflow = read(R"({"mode": "appManaged", "intent": "saturation", "driverColorCorrectionDisabledConfirmed": true, "note": 1})");
    EXPECT_EQ(workflow, (ColorWorkflow{ColorManagementMode::appManaged, ColorRenderingIntent::saturation, true}));
    // Guards against a decoder that returns defaults: the decoded value must differ from a
    // default-constructed workflow.
    EXPECT_NE(workflow, ColorWorkflow());
}

TEST(ColorWorkflowJson, WritesRawValuesAndTheDefaultsRoundTrip)
{
    // The defaults are driverManaged, relativeColorimetric and false; the expected compact text
    // lists the keys alphabetically.
    EXPECT_EQ(writeJson(ColorWorkflow().toJson(), {.pretty = false}),
              R"({"driverColorCorrectionDisabledConfirmed":false,"intent":"relativeColorimetric","mode":"driverManaged"})");
    // Every field differs from its default, so the round trip proves each one is written and read
    // back.
    const ColorWorkflow workflow{ColorManagementMode::appManaged, ColorRenderingIntent::absoluteColorimetric, true};
    EXPECT_EQ(ColorWorkflow::fromJson(JsonObject(workflow.toJson())), workflow);
}

TEST(ColorWorkflowJson, MissingKeysWrongTypesAndUnknownCasesFail)
{
    struct Case { const char* json; std::string failure; };
    const Case cases[] = {
        {R"({"mode": "appManaged", "intent": "Perceptual", "driverColorCorrectionDisabledConfirmed": true})",
         "The value of \"intent\" names no rendering intent: \"Perceptual\"."},
        {R"({"mode": "app", "intent": "perceptual", "driverColorCorrectionDisabledConfirmed": true})",
         "The value of \"mode\" names no color management mode: \"app\"."},
        {R"({"mode": "appManaged", "intent": "saturation"})",
         "The key \"driverColorCorrectionDisabledConfirmed\" is missing in the document."},
        {R"({"intent": "saturation", "driverColorCorrectionDisabledConfirmed": false})", "The key \"mode\" is missing in the document."},
        {R"({"mode": "appManaged", "intent": "saturation", "driverColorCorrectionDisabledConfirmed": 1})",
         "The value of \"driverColorCorrectionDisabledConfirmed\" must be true or false, not number."},
        {R"({"mode": "appManaged", "intent": null, "driverColorCorrectionDisabledConfirmed": true})",
         "The value of \"intent\" must be a string, not null."},
    };
    // Each case breaks one rule: an unknown raw value, a missing key, or a value of the wrong JSON
    // type. The message names the key and the offending value or type.
    for (const auto& [json, failure] : cases) {
        EXPECT_EQ(thrownMessage<CodingError>([&] { read(json); }), failure) << json;
    }
}

} // namespace
} // namespace vaskel
