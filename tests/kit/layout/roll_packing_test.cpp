/*
 * Covers RollLayout's automatic packing: autoArrange and optimizeArrangement, which replace only
 * artwork positions, together with the static pieces tested alongside them. These are shelf rows,
 * packing orders, a lowest-then-leftmost vacancy search over boxes kept sorted by y, x and index,
 * spacing checks and the isMoreCompact ordering. Compactness compares roll length exactly, then
 * position sums and positions within a tolerance lying between 5e-10 and 2e-9 inch, and fit and
 * overlap allow the same margin. A failed arrangement throws VaskelError and leaves the layout
 * untouched, and a seeded random test ties the pieces together.
 */
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <cmath>
#include <random>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;
using Box = RollLayout::PackingBox;
using Order = RollLayout::PackingOrder;

// 1 × 10^16 pixels printed 10 inches wide: 10^17 inches tall, where adding the 2.5-inch border no
// longer changes a coordinate, so the artwork is valid in size but at no position.
RollArtwork impreciseArtwork()
{
    RollArtwork tall = artwork("Tall.jpg", 1, 10'000'000'000'000'000);
    tall.widthInches = 10;
    return tall;
}

// Collects the (x, y) of each artwork in item order, so whole arrangements compare in one
// expectation.
std::vector<Point> positions(const std::vector<RollArtwork>& artworks)
{
    std::vector<Point> result;
    for (const RollArtwork& item : artworks) {
        result.push_back({item.xInches, item.yInches});
    }
    return result;
}

TEST(RollPackingAutoArrange, ChecksComeInOrderAndFailuresLeaveTheLayoutUnchanged)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // Every fault at once: version 2, a 5-inch roll, duplicate ids, and Wide, whose trim exceeds a
    // 40-inch roll. Each copy below repairs one more fault, so each case shows which check comes
    // first.
    RollLayout everythingWrong = layout({artwork("A.jpg", 1000, 500), artwork("Wide.jpg", 4000, 500)}, 5);
    everythingWrong.schemaVersion = 2;
    everythingWrong.items[1].id = everythingWrong.items[0].id;
    RollLayout badWidth = everythingWrong;
    badWidth.schemaVersion = 1;
    RollLayout duplicates = badWidth;
    duplicates.widthInches = 40;
    RollLayout tooWide = duplicates;
    tooWide.items[1].id = QUuid::createUuid();

    const std::string gapMessage = "Artwork spacing must be a valid nonnegative value in inches.";
    struct Case { const char* name; RollLayout roll; double gap; std::string message; };
    // The gap is checked before anything else, even on an empty layout with nothing to arrange.
    const Case cases[] = {
        {"negative gap first", everythingWrong, -0.01, gapMessage},
        {"infinite gap", everythingWrong, INFINITY, gapMessage},
        {"NaN gap", everythingWrong, NAN, gapMessage},
        {"an empty layout still checks the gap", layout({}), -1, gapMessage},
        {"version before width", everythingWrong, 0, "This roll layout version is unsupported."},
        {"width before identities", badWidth, 0,
         "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders."},
        {"identities before sizes", duplicates, 0, "Duplicate artwork IDs."},
        {"size message without the title", tooWide, 0,
         "The artwork width plus two 2.5-inch manual-trim borders must not exceed 40 inches. Change its size or rotate it explicitly."},
        {"no candidate at all", layout({artwork("A.jpg", 1000, 500), impreciseArtwork()}), 0,
         "Cannot arrange the layout at valid finite coordinates. The canvas was not changed."},
    };
    for (const auto& [name, roll, gap, message] : cases) {
        RollLayout arranged = roll;
        EXPECT_EQ(thrownMessage<VaskelError>([&] { arranged.autoArrange(gap); }), message) << name;
        // A throwing autoArrange must leave every field as it was.
        EXPECT_EQ(arranged, roll) << name;
    }

    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // Even alone the imprecise artwork has no finite position, so it fails here too, now in
    // Chinese.
    RollLayout imprecise = layout({impreciseArtwork()});
    EXPECT_EQ(thrownMessage<VaskelError>([&] { imprecise.autoArrange(0); }),
              "无法用有效的有限坐标完成排版；未更改画板。");
}

TEST(RollPackingAutoArrange, EmptyLayoutAndUncheckedPositionsAreAccepted)
{
    RollLayout empty = layout({}, 30);
    EXPECT_NO_THROW(empty.autoArrange(0));
    EXPECT_EQ(empty, layout({}, 30));

    // Positions are what the packing replaces, so broken ones are no reason to refuse.
    RollLayout misplaced = layout({artwork("A.jpg", 1000, 500, -3, NAN), artwork("B.jpg", 1000, 500, 80, 0)});
    misplaced.autoArrange(0);
    // Both trims are 15 wide and the gap is 0, so B starts at 15, right after A at the origin.
    EXPECT_EQ(positions(misplaced.items), (std::vector<Point>{{0, 0}, {15, 0}}));
    EXPECT_EQ(misplaced.exportValidationError(), std::nullopt);
}

TEST(RollPackingShelf, RowsStartAtZeroSeparatedByTheGap)
{
    // Equal heights, widths ascending in item order: no packing order beats the row, so it stays.
    const std::vector<RollArtwork> items{artwork("A.jpg", 500, 1000, 7, 7), artwork("B.jpg", 1000, 1000, 3, 90),
                                         artwork("C.jpg", 1500, 1000, 30, 1)};
    RollLayout roll = layout(items);
    // Gap 1 with trims 10, 15 and 20 wide: x = 0, 0 + 10 + 1 = 11 and 11 + 15 + 1 = 27, and C ends
    // at 47, inside 60.
    roll.autoArrange(1);
    EXPECT_EQ(positions(roll.items), (std::vector<Point>{{0, 0}, {11, 0}, {27, 0}}));
    // Only the positions change; each item's width and id stay.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(roll.items[i].widthInches, items[i].widthInches);
        EXPECT_EQ(roll.items[i].id, items[i].id);
    }

    // On a 40-inch roll C (trim 20) no longer fits after 27: a new row below the tallest plus the gap.
    const auto shelf = layout(items, 40).shelfArrangement(1);
    ASSERT_TRUE(shelf);
    // All three trims are 15 tall, so the second row starts at y = 15 + 1 = 16.
    EXPECT_EQ(positions(*shelf), (std::vector<Point>{{0, 0}, {11, 0}, {0, 16}}));

    // An artwork with no finite position makes the shelf return no arrangement instead of
    // throwing.
    EXPECT_FALSE(layout({artwork("A.jpg", 1000, 500), impreciseArtwork()}).shelfArrangement(0));
}

TEST(RollPackingAutoArrange, ValidLayoutThatNothingBeatsKeepsItsPositionsExactly)
{
    // B (trim 20 × 30) at the left edge and A (trim 40 × 10) beside it: the shelf puts A first and
    // is less compact; the packing by height gives A x = 20, which only ties within the tolerance,
    // so the earlier candidate, the current layout, stays to the last bit.
    const RollLayout current = layout({artwork("A.jpg", 3500, 500, 20 + 5e-10, 0), artwork("B.jpg", 1500, 2500)});
    RollLayout arranged = current;
    arranged.autoArrange(0);
    // The whole layout is compared, so x = 20 + 5e-10 must survive unrounded.
    EXPECT_EQ(arranged, current);

    // The same positions overlapping by more than the tolerance are no candidate.
    RollLayout overlapping = layout({artwork("A.jpg", 3500, 500, 20 - 2e-9, 0), artwork("B.jpg", 1500, 2500)});
    overlapping.autoArrange(0);
    // A's trim is 40 × 10 and B's 20 × 30, so A lands right of B at x 20.
    EXPECT_EQ(positions(overlapping.items), (std::vector<Point>{{20, 0}, {0, 0}}));
}

TEST(RollPackingCompactness, LengthIsExactSumsAndPositionsAllowTheTolerance)
{
    // Tall (trim 15 × 25) sets the length; Small (trim 10 × 10) only the sums.
    const auto arrangement = [](double tallY, double smallX, double smallY) {
        // Tall ends at tallY + 25, so only tallY moves the length; Small stays within it for every
        // y used here.
        return RollLayout::Arrangement{artwork("Tall.jpg", 1000, 2000, 0, tallY), artwork("Small.jpg", 500, 500, smallX, smallY)};
    };
    struct Case { const char* name; RollLayout::Arrangement a; RollLayout::Arrangement b; bool aFirst; bool bFirst; };
    // Length compares exactly, so 1e-12 decides and outranks a y sum larger by 5; sums of y, then
    // of x, count as equal within the tolerance. The relation is strict: identical or empty
    // arrangements are neither more compact than the other.
    const Case cases[] = {
        {"length decides at 1e-12", arrangement(0, 20, 0), arrangement(1e-12, 20, 0), true, false},
        {"length beats the sums", arrangement(0, 20, 5), arrangement(1e-12, 20, 0), true, false},
        {"sum of y within the tolerance is equal", arrangement(0, 20, 5e-10), arrangement(0, 20, 0), false, false},
        {"sum of y beyond the tolerance", arrangement(0, 20, 2e-9), arrangement(0, 20, 0), false, true},
        {"sum of x beyond the tolerance", arrangement(0, 20 + 2e-9, 0), arrangement(0, 20, 0), false, true},
        {"identical", arrangement(0, 20, 0), arrangement(0, 20, 0), false, false},
        {"empty arrangements", {}, {}, false, false},
    };
    for (const auto& [name, a, b, aFirst, bFirst] : cases) {
        EXPECT_EQ(RollLayout::isMoreCompact(a, b), aFirst) << name;
        EXPECT_EQ(RollLayout::isMoreCompact(b, a), bFirst) << name;
    }

    // Equal sums, decided artwork by artwork in item order: the earlier artwork's y first.
    const RollLayout::Arrangement upperFirst{artwork("A.jpg", 500, 500, 0, 0), artwork("B.jpg", 500, 500, 20, 10)};
    const RollLayout::Arrangement lowerFirst{artwork("A.jpg", 500, 500, 20, 10), artwork("B.jpg", 500, 500, 0, 0)};
    // Both have length 20 and equal sums, x 20 and y 10; A at y 0 decides for upperFirst.
    EXPECT_TRUE(RollLayout::isMoreCompact(upperFirst, lowerFirst));
    EXPECT_FALSE(RollLayout::isMoreCompact(lowerFirst, upperFirst));
}

TEST(RollPackingVacancy, LowestThenLeftmostPosition)
{
    // Builds each occupied list through insert, so vacancy receives boxes in the order insert
    // keeps.
    const auto boxes = [](std::vector<Box> list) {
        std::vector<Box> sorted;
        for (const Box& box : list) {
            RollLayout::insert(box, sorted);
        }
        return sorted;
    };
    struct Case {
        const char* name;
        double width;
        double height;
        std::vector<Box> occupied;
        double gap;
        double rollWidth;
        std::optional<Point> position;
    };
    // Boxes are {index, x, y, width, height}. A frame as wide as the roll, or wider only within
    // the tolerance, fits; zero, NaN or infinite sizes have no place. Between boxes ending at 5
    // and starting at 15 a 10-tall frame fits at y 5, but a 0.5 gap leaves only 9 inches, so it
    // goes to 20 + 0.5. In the last case the hole from 5 to 8 is too short and box 2 reaches 1e308
    // + 1e308, past the largest double.
    const Case cases[] = {
        {"empty roll", 20, 10, {}, 0, 60, Point{0, 0}},
        {"frame exactly as wide as the roll", 60, 10, {}, 0, 60, Point{0, 0}},
        {"wider only within the tolerance", 60 + 5e-10, 10, {}, 0, 60, Point{0, 0}},
        {"wider than the roll", 60 + 2e-9, 10, {}, 0, 60, std::nullopt},
        {"zero width", 0, 10, {}, 0, 60, std::nullopt},
        {"infinite height", 10, INFINITY, {}, 0, 60, std::nullopt},
        {"NaN width", NAN, 10, {}, 0, 60, std::nullopt},
        {"right of a box, after the gap", 20, 10, boxes({{0, 0, 0, 30, 20}}), 1.5, 60, Point{31.5, 0}},
        {"above a full-width box, after the gap", 20, 10, boxes({{0, 0, 0, 60, 20}}), 1.5, 60, Point{0, 21.5}},
        {"lower slot at the right edge beats a higher one at the left", 20, 10,
         boxes({{0, 0, 0, 30, 20}, {1, 30, 0, 10, 50}}), 0, 60, Point{40, 0}},
        {"within the tolerance of the same y the left slot stays", 30, 10,
         boxes({{0, 0, 0, 30, 20}, {1, 30, 0, 30, 20 - 5e-10}}), 0, 60, Point{0, 20}},
        {"lower by more than the tolerance wins", 30, 10,
         boxes({{0, 0, 0, 30, 20}, {1, 30, 0, 30, 20 - 2e-9}}), 0, 60, Point{30, 20 - 2e-9}},
        {"fits into the hole before a later box", 20, 10,
         boxes({{0, 0, 0, 60, 5}, {1, 0, 15, 60, 5}}), 0, 60, Point{0, 5}},
        {"hole too short by the gap", 20, 10,
         boxes({{0, 0, 0, 60, 5}, {1, 0, 15, 60, 5}}), 0.5, 60, Point{0, 20.5}},
        {"a box too far along for any frame", 20, 10, boxes({{0, 0, 1e308, 60, 1e308}}), 0, 60, Point{0, 0}},
        {"no finite place above it", 20, 10,
         boxes({{0, 0, 0, 60, 5}, {1, 0, 8, 60, 1.7e308}, {2, 0, 1e308, 60, 1e308}}), 0, 60, std::nullopt},
    };
    for (const auto& [name, width, height, occupied, gap, rollWidth, position] : cases) {
        EXPECT_EQ(RollLayout::vacancy(width, height, occupied, gap, rollWidth), position) << name;
    }
}

TEST(RollPackingBoxes, BoxOrderIsYThenXThenIndex)
{
    const std::vector<RollArtwork> artworks{artwork("A.jpg", 500, 500, 10, 0), artwork("B.jpg", 500, 500, 0, 5),
                                            artwork("C.jpg", 500, 500, 0, 0), artwork("D.jpg", 1500, 500, 0, 0)};
    // Boxes carry the trim size: C and A are 10 × 10, D is 20 × 10. C and D tie on y and x, so
    // index 2 precedes 3.
    const std::vector<Box> expected{{2, 0, 0, 10, 10}, {3, 0, 0, 20, 10}, {0, 10, 0, 10, 10}, {1, 0, 5, 10, 10}};
    EXPECT_EQ(RollLayout::sortedBoxes(artworks), expected);

    std::vector<Box> boxes = expected;
    // insert keeps the y, x, index order: {1, 0, 0} goes before C's index 2, {9, 10, 0} after A's
    // index 0, and {0, 0, 5} before B's index 1.
    RollLayout::insert({1, 0, 0, 1, 1}, boxes);
    RollLayout::insert({9, 10, 0, 1, 1}, boxes);
    RollLayout::insert({0, 0, 5, 1, 1}, boxes);
    std::vector<std::size_t> indices;
    for (const Box& box : boxes) {
        indices.push_back(box.index);
    }
    EXPECT_EQ(indices, (std::vector<std::size_t>{1, 2, 3, 0, 9, 0, 1}));
}

TEST(RollPackingSpacing, FramesMustKeepTheGapApart)
{
    // Trims 15 × 10; the second frame starts at x.
    struct Case { double x; double gap; bool spaced; };
    const Case cases[] = {
        {15, 0, true}, {15 - 5e-10, 0, true}, {15 - 2e-9, 0, false},
        {15.5, 1, false}, {16, 1, true}, {16 - 5e-10, 1, true},
    };
    for (const auto& [x, gap, spaced] : cases) {
        // With gap 0 a second frame at 15 just touches; gap 1 needs 16, and both accept a
        // shortfall of 5e-10 but not one of 2e-9.
        EXPECT_EQ(RollLayout::hasSpacing({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, x, 0)}, gap), spaced)
            << x << " gap " << gap;
    }
    // Apart across the roll is enough, also when the rows overlap; along the roll likewise.
    EXPECT_TRUE(RollLayout::hasSpacing({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 0, 11)}, 1));
    EXPECT_FALSE(RollLayout::hasSpacing({artwork("A.jpg", 1000, 500), artwork("B.jpg", 1000, 500, 0, 10.5)}, 1));
    // No frame or a single frame is spaced whatever the gap.
    EXPECT_TRUE(RollLayout::hasSpacing({}, 5));
    EXPECT_TRUE(RollLayout::hasSpacing({artwork("A.jpg", 1000, 500)}, 5));
}

TEST(RollPackingOrders, SortedOrdersBreakTiesAndDropRepeats)
{
    struct Case { const char* name; std::vector<RollArtwork> items; std::vector<Order> orders; };
    const Case cases[] = {
        // Trims 15 × 15, 25 × 15, 15 × 25. Equal heights put the wider first, also by ascending
        // height; equal log-areas fall to the height (descending) and the width; repeats go.
        {"ties",
         {artwork("A.jpg", 1000, 1000), artwork("B.jpg", 2000, 1000), artwork("C.jpg", 1000, 2000)},
         {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {1, 0, 2}}},
        {"identical sizes", {artwork("A.jpg", 800, 600), artwork("B.jpg", 800, 600), artwork("C.jpg", 800, 600)}, {{0, 1, 2}}},
        {"one artwork", {artwork("A.jpg", 800, 600)}, {{0}}},
        {"none", {}, {{}}},
    };
    // Identical sizes leave only item order, and no artwork still yields one empty order.
    for (const auto& [name, items, orders] : cases) {
        EXPECT_EQ(layout(items).packingOrders(), orders) << name;
    }
}

// Random layouts: every result is a valid, spaced layout with only the positions changed, at
// least as compact as the shelf and the current candidate; quarter turns never make it longer.
TEST(RollPackingProperty, RandomLayoutsPackValidAndCompact)
{
    // A fixed seed keeps every round reproducible.
    std::mt19937_64 random(20260611);
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    const auto integer = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    for (int round = 0; round < 200; ++round) {
        // One round in three uses the full 60-inch roll, the rest a random width from 12 up.
        const double rollWidth = integer(0, 2) == 0 ? 60 : uniform(12, 60);
        // Indices 0 to 4 give gap 0 three times in five; uniform(0, 3) is drawn every round,
        // chosen or not.
        const double gap = std::vector<double>{0, 0, 0.25, 1, uniform(0, 3)}[std::size_t(integer(0, 4))];
        std::vector<RollArtwork> items;
        for (std::int64_t i = integer(1, 40); i > 0; --i) {
            // One draw per statement, so the layouts do not depend on the order of evaluation.
            const std::int64_t pixelWidth = integer(100, 4000);
            const std::int64_t pixelHeight = integer(100, 4000);
            const double x = uniform(0, 80);
            RollArtwork item = artwork("A.jpg", pixelWidth, pixelHeight, x, uniform(0, 80));
            item.rotationQuarterTurns = integer(0, 3);
            item.widthInches = item.naturalWidthInches() * uniform(0.2, 1.5);
            // An artwork too wide for the roll with its two 2.5-inch borders is shrunk to between
            // half and all of the printable width, at least 3.5 inches on a 12-inch roll.
            if (item.widthInches + 5 > rollWidth) {
                item.widthInches = (rollWidth - 5) * uniform(0.5, 1);
            }
            items.push_back(item);
        }
        RollLayout roll = layout(items, rollWidth);
        // Half the layouts start from a valid arrangement, so the current one competes.
        if (round % 2 == 0) {
            // The last packing order's compact arrangement, when there is one, becomes the
            // starting layout.
            if (const auto packed = roll.compactArrangement(roll.packingOrders().back(), gap)) {
                roll.items = *packed;
            }
        }
        const std::string context = "round " + std::to_string(round);

        RollLayout arranged = roll;
        ASSERT_NO_THROW(arranged.autoArrange(gap)) << context;
        EXPECT_EQ(arranged.exportValidationError(), std::nullopt) << context;
        EXPECT_TRUE(RollLayout::hasSpacing(arranged.items, gap)) << context;
        // Restoring the old position must give back the original item, proving only x and y moved.
        for (std::size_t i = 0; i < items.size(); ++i) {
            RollArtwork unmoved = arranged.items[i];
            unmoved.xInches = roll.items[i].xInches;
            unmoved.yInches = roll.items[i].yInches;
            EXPECT_EQ(unmoved, roll.items[i]) << context;
        }
        // Neither the shelf nor a valid, spaced starting layout may beat the result.
        if (const auto shelf = roll.shelfArrangement(gap)) {
            EXPECT_FALSE(RollLayout::isMoreCompact(*shelf, arranged.items)) << context;
        }
        if (!roll.structureValidationError() && RollLayout::hasSpacing(roll.items, gap)) {
            EXPECT_FALSE(RollLayout::isMoreCompact(roll.items, arranged.items)) << context;
        }

        // Without quarter turns, optimizeArrangement must agree exactly with autoArrange.
        RollLayout unturned = roll;
        unturned.optimizeArrangement(false, gap);
        EXPECT_EQ(unturned, arranged) << context;

        // With quarter turns allowed the result must stay valid and spaced and be no longer than
        // the unturned arrangement.
        RollLayout optimized = roll;
        ASSERT_NO_THROW(optimized.optimizeArrangement(true, gap)) << context;
        EXPECT_EQ(optimized.exportValidationError(), std::nullopt) << context;
        EXPECT_TRUE(RollLayout::hasSpacing(optimized.items, gap)) << context;
        EXPECT_LE(optimized.lengthInches(), arranged.lengthInches()) << context;
    }
}

} // namespace
} // namespace vaskel
