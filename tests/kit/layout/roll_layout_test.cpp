/*
 * Checks RollLayout's derived length and its two validation layers. structureValidationError and
 * exportValidationError each return the localized message of the first failing rule in a fixed
 * order, or std::nullopt when the layout passes. Messages follow the VaskelLanguage override in
 * scope, and validateGap rejects bad spacing by throwing VaskelError.
 */
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <cmath>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;

// Turns an expected message into the optional the validators return; nullptr stands for a valid
// layout.
std::optional<QString> message(const char* text)
{
    return text ? std::optional(QString::fromUtf8(text)) : std::nullopt;
}

TEST(RollLayout, LengthIsTheLowestTrimEdgeAndPropagatesNaN)
{
    EXPECT_EQ(layout({}).lengthInches(), 0);
    // With trims 15 × 10 and 10 × 15, A ends at 3 + 10 = 13 and B at 0 + 15 = 15, so the length is
    // 15.
    EXPECT_EQ(layout({artwork("A.jpg", 1000, 500, 0, 3), artwork("B.jpg", 500, 1000, 20, 0)}).lengthInches(), 15);
    RollLayout broken = layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 500, 1000, 20, INFINITY)});
    // An infinite y yields NaN, neither a finite nor an infinite length.
    EXPECT_TRUE(std::isnan(broken.lengthInches()));
}

TEST(RollLayout, StructureAndExportRulesApplyInOrder)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    RollLayout unsupported = layout({});
    unsupported.schemaVersion = 2;
    RollLayout duplicate = layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 0, 20)});
    duplicate.items[1].id = duplicate.items[0].id;
    struct Case { RollLayout roll; const char* message; };
    // Rules run as version, width, duplicate ids, negative positions, empty roll, then overlapping
    // trims; the empty layouts in the first two cases show version and width win over the
    // empty-roll rule. Overlaps of 5e-10 inch pass while 1e-8 fails, across the roll and along it,
    // and the message names the pair in layout order.
    const Case cases[] = {
        {unsupported, "This roll layout version is unsupported."},
        {layout({}, 5), "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders."},
        {duplicate, "Duplicate artwork IDs."},
        {layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, -1, 20)}),
         "B.jpg：Artwork positions must be valid nonnegative values in inches."},
        {layout({}), "Add artwork to the roll canvas first."},
        {layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 30, 0)}), nullptr},
        {layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 0, 10)}), nullptr},
        {layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 15 - 5e-10, 0)}), nullptr},
        {layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 15 - 1e-8, 0)}),
         "Manual-trim frames overlap: A.jpg and B.jpg. Move the artwork or arrange automatically."},
        {layout({artwork("C.jpg", 1000, 500, 40, 40), artwork("B.jpg", 1000, 500, 0, 10 - 1e-8), artwork("A.jpg", 1000, 500)}),
         "Manual-trim frames overlap: B.jpg and A.jpg. Move the artwork or arrange automatically."},
        // Of several overlapping pairs, the first in layout order, wherever it lies on the roll.
        {layout({artwork("A.jpg", 1000, 500, 0, 40), artwork("B.jpg", 1000, 500), artwork("C.jpg", 1000, 500, 1, 1),
                 artwork("D.jpg", 1000, 500, 1, 41)}),
         "Manual-trim frames overlap: A.jpg and D.jpg. Move the artwork or arrange automatically."},
    };
    for (const auto& [roll, text] : cases) {
        EXPECT_EQ(roll.exportValidationError(), message(text)) << (text ? text : "valid");
    }
    // The empty roll passes the structure check; only the export check demands artwork.
    EXPECT_EQ(layout({}).structureValidationError(), std::nullopt);
}

TEST(RollLayout, ArtworkMessagesCarryTheTitleInBothLanguages)
{
    // A negative x is a structure error, so it already shows in structureValidationError.
    const RollLayout roll = layout({artwork("A.jpg", 1000, 500, -1, 0)});
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(roll.structureValidationError(), message("A.jpg：作品位置必须是非负的有效英寸数值。"));
        EXPECT_EQ(layout({}).exportValidationError(), message("请先向卷纸画板添加作品。"));
        const RollLayout overlapping = layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 1, 1)});
        EXPECT_EQ(overlapping.exportValidationError(), message("手裁框重叠：A.jpg 与 B.jpg。请移动作品或自动排版。"));
    }
    // A title containing %1 %2 must appear verbatim in the message, not be filled in as further
    // placeholders.
    const RollLayout percent = layout({artwork("%1 %2.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 1, 1)});
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(percent.exportValidationError(),
              message("Manual-trim frames overlap: %1 %2.jpg and B.jpg. Move the artwork or arrange automatically."));
}

TEST(RollLayout, GapMustBeFiniteAndNonNegative)
{
    struct GapCase { double gap; bool accepted; };
    // Negative zero is accepted like zero; any other negative value, infinity and NaN throw.
    for (auto [gap, accepted] : {GapCase{0, true}, {-0.0, true}, {0.25, true}, {-0.01, false}, {INFINITY, false}, {NAN, false}}) {
        if (accepted) {
            EXPECT_NO_THROW(RollLayout::validateGap(gap)) << gap;
        } else {
            EXPECT_THROW(RollLayout::validateGap(gap), VaskelError) << gap;
        }
    }
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(thrownMessage<VaskelError>([] { RollLayout::validateGap(-1); }),
              "Artwork spacing must be a valid nonnegative value in inches.");
}

} // namespace
} // namespace vaskel
