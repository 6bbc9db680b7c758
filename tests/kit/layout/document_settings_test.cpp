/*
 * Checks DocumentSettings, a page described in millimetres. It covers the defaults, the order in
 * which validationError reports broken rules, how imageRect and contentRect place an image in
 * points, and the round trip through fromJson and toJson. Every check of message text first pins
 * VaskelLanguage with a ScopedOverride, which holds until the end of its scope.
 */
#include "base/coding_error.h"
#include "base/json_writer.h"
#include "kit/layout/document_settings.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <cmath>

namespace vaskel {
namespace {

const char* const dimensionsMessage = "Dimensions must be valid numbers.";
const char* const rangeMessage = "Page width must be 1.969–60 inches and height 1.969–708.661 inches. Both must exceed 5 inches for a 2.5-inch border on every side. Check device and media limits as well.";
const char* const marginMessage = "Margins must be nonnegative and less than half the shorter page dimension.";

// Changes only the size and margin from the defaults, so EXPECT_EQ against the result also
// compares every other field with its default value.
DocumentSettings page(double width, double height, double margin)
{
    DocumentSettings settings;
    settings.widthMM = width;
    settings.heightMM = height;
    settings.marginMM = margin;
    return settings;
}

TEST(DocumentSettings, DefaultsAreAnA4PageOnTheRoll)
{
    const DocumentSettings settings;
    EXPECT_EQ(settings, page(210, 297, 10));
    EXPECT_EQ(settings.placement, Placement::fit);
    EXPECT_EQ(settings.paperSource, QString::fromUtf8("卷纸"));
    EXPECT_EQ(settings.validationError(), std::nullopt);
}

TEST(DocumentSettings, ValidationReportsTheFirstBrokenRule)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { DocumentSettings settings; const char* message; };
    // Most cases also break a later rule, which fixes the order. A NaN width with a negative
    // margin gives the dimensions message, and 49.999 mm with margin -1 gives the range message,
    // so dimensions come before range and range before margin. A NaN margin is also treated as an
    // invalid dimension. Bounds are inclusive: 1524 × 18000 passes while 1524.0000001 fails. A 25
    // mm margin on a 50 mm square fails because it is not below half of 50, and -0.0 counts as
    // nonnegative.
    const Case cases[] = {
        {page(NAN, 10, -1), dimensionsMessage},
        {page(210, INFINITY, 10), dimensionsMessage},
        {page(210, 297, NAN), dimensionsMessage},
        {page(1524.0000001, 297, 10), rangeMessage},
        {page(49.999, 297, -1), rangeMessage},
        {page(210, 18000.001, 10), rangeMessage},
        {page(50, 50, 25), marginMessage},
        {page(210, 297, -0.01), marginMessage},
        {page(1524, 18000, 0), nullptr},
        {page(50, 50, -0.0), nullptr},
        {page(50, 50, 24.999), nullptr},
    };
    for (const auto& [settings, message] : cases) {
        const auto error = settings.validationError();
        EXPECT_EQ(error, message ? std::optional(QString::fromUtf8(message)) : std::nullopt)
            << settings.widthMM << " x " << settings.heightMM << " margin " << settings.marginMM;
    }
    // This override replaces the English one for the rest of the test, so the same margin failure
    // is now expected in Chinese.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(page(50, 50, 25).validationError(), QString::fromUtf8("边距必须非负，并小于页面短边的一半。"));
}

TEST(DocumentSettings, ImageRectFitsOrFillsTheContentArea)
{
    DocumentSettings settings = page(100, 100, 0);
    // Page side in points: 100 mm × 72 / 25.4 ≈ 283.46.
    const double side = 100 * 72 / 25.4;
    // A 3000 × 2000 image has aspect 1.5, so fit takes the full width 283.46 and a height of
    // 283.46 / 1.5 ≈ 188.98, centred vertically.
    const Rect fit = settings.imageRect(3000, 2000);
    EXPECT_NEAR(fit.width, 283.46, 0.005);
    EXPECT_NEAR(fit.height, 188.98, 0.005);
    EXPECT_DOUBLE_EQ(fit.x, 0);
    EXPECT_DOUBLE_EQ(fit.midY(), side / 2);

    settings.placement = Placement::fill;
    // Fill covers the page instead: the height becomes 283.46 and the width 283.46 × 1.5 ≈ 425.20,
    // centred so that about 70.87 points hang over each side.
    const Rect fill = settings.imageRect(3000, 2000);
    EXPECT_NEAR(fill.width, 425.20, 0.005);
    EXPECT_NEAR(fill.height, 283.46, 0.005);
    EXPECT_DOUBLE_EQ(fill.y, 0);
    EXPECT_DOUBLE_EQ(fill.midX(), side / 2);

    // A 10 mm margin insets the content area by 10 × 72 / 25.4 ≈ 28.35 points on each side.
    const Rect margined = page(100, 100, 10).contentRect();
    EXPECT_DOUBLE_EQ(margined.x, 10 * 72 / 25.4);
    EXPECT_DOUBLE_EQ(margined.maxX(), side - 10 * 72 / 25.4);
}

TEST(DocumentSettings, ImageRectCountsMissingPixelsAsOne)
{
    // Zero and negative pixel counts must still yield a finite position.
    const Rect rect = page(100, 100, 0).imageRect(0, -5);
    EXPECT_TRUE(std::isfinite(rect.x) && std::isfinite(rect.y));
}

TEST(DocumentSettings, JsonRequiresEveryKeyAndTheExactPlacement)
{
    const std::string valid = R"({"widthMM": 210, "heightMM": 297.5, "marginMM": 10, "placement": "填满并裁边",
                                  "paperSource": "卷纸", "mediaNote": "canvas", "driverPageSize": "", "extra": 1})";
    const auto document = parseJson(valid);
    // fromJson must ignore the unknown extra key and keep the fractional height. Placement is read
    // from its stored raw value, which maps to fill.
    const DocumentSettings settings = DocumentSettings::fromJson(JsonObject(document));
    EXPECT_EQ(settings.placement, Placement::fill);
    EXPECT_EQ(settings.heightMM, 297.5);
    // The expected compact text lists the keys alphabetically and leaves out the extra key.
    EXPECT_EQ(writeJson(settings.toJson(), {.pretty = false}),
              R"({"driverPageSize":"","heightMM":297.5,"marginMM":10,"mediaNote":"canvas","paperSource":"卷纸","placement":"填满并裁边","widthMM":210})");

    // Each key first gets a value of the wrong kind and is then removed, and both forms must throw
    // CodingError. The wrong values are an English label where a raw placement belongs, a number
    // written as a string, and null for text.
    for (const auto& [key, value] : {std::pair{"placement", nlohmann::json("Fill")}, {"widthMM", nlohmann::json("210")},
                                     {"mediaNote", nlohmann::json(nullptr)}}) {
        nlohmann::json broken = document;
        broken[key] = value;
        EXPECT_THROW(DocumentSettings::fromJson(JsonObject(broken)), CodingError) << key;
        broken.erase(key);
        EXPECT_THROW(DocumentSettings::fromJson(JsonObject(broken)), CodingError) << key;
    }
}

TEST(Placement, RawValuesAreStoredChineseAndLabelsFollowTheLanguage)
{
    EXPECT_EQ(Placement::fromRawValue("完整放入"), Placement::fit);
    EXPECT_EQ(Placement::fromRawValue("填满并裁边"), Placement::fill);
    EXPECT_EQ(Placement::fromRawValue("Fill and crop"), std::nullopt);
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(Placement(Placement::fit).label(), QStringLiteral("Fit whole image"));
    EXPECT_EQ(Placement(Placement::fill).label(), QStringLiteral("Fill and crop"));
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(Placement(Placement::fill).label(), QString::fromUtf8("填满并裁边"));
}

} // namespace
} // namespace vaskel
