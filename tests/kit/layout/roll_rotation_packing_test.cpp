/*
 * Checks how a roll layout's optimizer may give artworks a quarter turn and how it picks among the
 * results. Invalid spacing, oversize artworks or unplaceable sizes throw and leave the layout
 * unchanged. A turn is taken only when the turned trim frame fits the roll and the roll gets
 * shorter. The beam search rotatingArrangements keeps a bounded, ranked set of states for each
 * packing order, and prefersOptimized compares length, then turns counted against the original,
 * then placement. The last test rebuilds optimizeArrangement from these public parts to pin how
 * the beam width falls as the artwork count grows.
 */
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <random>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;
using Arrangement = RollLayout::Arrangement;

// Gives the artwork a quarter turn. The low bit of the turn count flips, so 0 and 1 swap and 3
// becomes 2. The new width is the old height, which is read first because the width is overwritten
// next.
RollArtwork turned(RollArtwork item)
{
    const double height = item.heightInches();
    item.rotationQuarterTurns ^= 1;
    item.widthInches = height;
    return item;
}

// Builds the expected artwork for the tie-breaking cases: an optional turn, then a move to x, y in
// inches.
RollArtwork placed(const RollArtwork& item, bool turn, double x, double y)
{
    RollArtwork result = turn ? turned(item) : item;
    result.xInches = x;
    result.yInches = y;
    return result;
}

TEST(RollRotationPackingOptimize, ArrangementFailuresPassOnAndLeaveTheLayoutUnchanged)
{
    // Far too tall for its 10-inch width to fit any arrangement at valid finite coordinates, which
    // drives the third case.
    RollArtwork imprecise = artwork("Tall.jpg", 1, 10'000'000'000'000'000);
    imprecise.widthInches = 10;
    struct Case { const char* name; RollLayout roll; double gap; std::string message; };
    const Case cases[] = {
        {"gap", layout({artwork("A.jpg", 1000, 500)}), -1, "Artwork spacing must be a valid nonnegative value in inches."},
        {"size", layout({artwork("A.jpg", 4000, 500)}, 40),
         0, "The artwork width plus two 2.5-inch manual-trim borders must not exceed 40 inches. Change its size or rotate it explicitly."},
        {"no arrangement", layout({artwork("A.jpg", 1000, 500, 3, 3), imprecise}), 0,
         "Cannot arrange the layout at valid finite coordinates. The canvas was not changed."},
    };
    // Messages are compared as English text, so the language is pinned for the rest of the test.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const auto& [name, roll, gap, message] : cases) {
        // Each case must fail the same way whether or not turns are allowed.
        for (const bool allowQuarterTurns : {false, true}) {
            RollLayout optimized = roll;
            EXPECT_EQ(thrownMessage<VaskelError>([&] { optimized.optimizeArrangement(allowQuarterTurns, gap); }), message)
                << name;
            // A throw must not leave a half-arranged layout: the copy still equals its input.
            EXPECT_EQ(optimized, roll) << name;
        }
    }
    // A NaN gap is refused like a negative one, and the message follows this override, which nests
    // inside the English one.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    RollLayout optimized = cases[0].roll;
    EXPECT_EQ(thrownMessage<VaskelError>([&] { optimized.optimizeArrangement(true, NAN); }),
              "作品间距必须为非负的有效英寸数值。");
}

TEST(RollRotationPackingOptimize, TurnsWhenItShortensTheRollAndTheTurnedFrameFits)
{
    // Printed 10 × 40: trim 15 × 45 standing, 45 × 15 turned.
    RollLayout wide = layout({artwork("A.jpg", 1000, 4000, 7, 7)});
    // The optimizer works on a copy so that wide stays unchanged for the later checks.
    RollLayout optimized = wide;
    optimized.optimizeArrangement(true, 0);
    // Turned, the 40-inch print lies across the roll: width 40, and length 15 instead of 45.
    EXPECT_EQ(optimized.items[0].rotationQuarterTurns, 1);
    EXPECT_EQ(optimized.items[0].widthInches, 40);
    EXPECT_EQ(optimized.lengthInches(), 15);

    RollLayout unturned = wide;
    // Without quarter turns the artwork can only stand, so the roll stays 45 long.
    unturned.optimizeArrangement(false, 0);
    EXPECT_EQ(unturned.items[0].rotationQuarterTurns, 0);
    EXPECT_EQ(unturned.lengthInches(), 45);

    // On a 40-inch roll the turned frame would be 45 wide.
    RollLayout narrow = layout(wide.items, 40);
    // The turned frame would be 45 wide on a 40-inch roll, so the turn is refused even though the
    // roll would be shorter.
    narrow.optimizeArrangement(true, 0);
    EXPECT_EQ(narrow.items[0].rotationQuarterTurns, 0);
    EXPECT_EQ(narrow.items[0].widthInches, 10);

    // Already turned once: the packing's turn goes back to 0 (not on to 2) and counts as a change.
    RollArtwork standing = artwork("B.jpg", 4000, 1000);
    // One turn at width 10 makes the 4000 × 1000 pixel picture stand 10 wide and 40 tall.
    standing.rotationQuarterTurns = 1;
    standing.widthInches = 10;
    RollLayout turnedBack = layout({standing});
    turnedBack.optimizeArrangement(true, 0);
    EXPECT_EQ(turnedBack.items[0].rotationQuarterTurns, 0);
    EXPECT_EQ(turnedBack.items[0].widthInches, 40);
    RollArtwork lying = turnedBack.items[0];
    lying.yInches = 30;
    // Turns are counted against the third argument. Lowered to y 30, the lying one is no longer
    // shorter and differs from the original by a turn, so it loses; the standing one wins over it.
    EXPECT_FALSE(RollLayout::prefersOptimized({lying}, {standing}, {standing}));
    EXPECT_TRUE(RollLayout::prefersOptimized({standing}, {lying}, {standing}));
}

TEST(RollRotationPackingBeam, TurnedCandidateOnlyForNonSquareArtworksThatFitTurned)
{
    // 10^9 × (10^9 + 1) pixels: 0.4 inch wide is square within the tolerance, 2 inches is not.
    RollArtwork nearlySquare = artwork("N.jpg", 1'000'000'000, 1'000'000'001);
    // Height is 0.4 × (1 + 1e-9), which is 4e-10 above the width and inside the tolerance. At 2
    // inches the gap is 2e-9 and lies outside it.
    nearlySquare.widthInches = 0.4;
    RollArtwork justNotSquare = nearlySquare;
    justNotSquare.widthInches = 2;
    RollArtwork squareTurned = artwork("S.jpg", 1200, 1200);
    // Three quarter turns on a square artwork still count as square, so no second candidate is
    // made.
    squareTurned.rotationQuarterTurns = 3;
    struct Case { const char* name; RollArtwork item; double rollWidth; std::size_t arrangements; };
    const Case cases[] = {
        {"square", squareTurned, 60, 1},
        {"square within the tolerance", nearlySquare, 60, 1},
        {"differs by 2e-9", justNotSquare, 60, 2},
        {"turned frame fits", artwork("A.jpg", 1000, 4000), 60, 2},
        {"turned frame wider than the roll", artwork("A.jpg", 1000, 4000), 40, 1},
    };
    for (const auto& [name, item, rollWidth, arrangements] : cases) {
        const RollLayout roll = layout({item}, rollWidth);
        // With one artwork and a beam of 6, a count of 2 means a turned candidate was made next to
        // the unturned one.
        EXPECT_EQ(roll.rotatingArrangements({0}, 0, 6, false).size(), arrangements) << name;
    }

    RollLayout squares = layout({squareTurned, artwork("B.jpg", 3000, 3000), artwork("C.jpg", 500, 500)});
    // Square artworks, turned or not, must come out with the same turns and widths: the optimizer
    // never turns them.
    squares.items[2].rotationQuarterTurns = 1;
    const RollLayout before = squares;
    squares.optimizeArrangement(true, 0);
    for (std::size_t i = 0; i < before.items.size(); ++i) {
        EXPECT_EQ(squares.items[i].rotationQuarterTurns, before.items[i].rotationQuarterTurns);
        EXPECT_EQ(squares.items[i].widthInches, before.items[i].widthInches);
    }
}

TEST(RollRotationPackingBeam, KeepsTheBestStatesInRankingOrder)
{
    const RollLayout roll = layout({artwork("A.jpg", 2000, 1000), artwork("B.jpg", 1500, 800), artwork("C.jpg", 3000, 700)});
    const RollLayout::PackingOrder order{2, 0, 1};
    // Rebuilds the ranking keys from public fields: length is the lowest trim edge, then the sums
    // of y and of x. The low-placement ranking puts sumY first.
    const auto keys = [](const Arrangement& arrangement, bool preferLowPlacement) {
        double length = 0;
        double sumY = 0;
        double sumX = 0;
        for (const RollArtwork& item : arrangement) {
            length = std::max(length, item.trimRectInches().maxY());
            sumY += item.yInches;
            sumX += item.xInches;
        }
        return preferLowPlacement ? std::tuple(sumY, length, sumX) : std::tuple(length, sumY, sumX);
    };
    for (const bool preferLowPlacement : {false, true}) {
        // A beam width of 0 keeps no state at all.
        EXPECT_TRUE(roll.rotatingArrangements(order, 0, 0, preferLowPlacement).empty());
        // Three artworks that may each turn: eight complete states, of which six stay.
        EXPECT_EQ(roll.rotatingArrangements(order, 0, 100, preferLowPlacement).size(), 8);
        // A width of 6 cuts the eight states to the best six. They must come out in nondecreasing
        // key order, and each must be exportable.
        const std::vector<Arrangement> best = roll.rotatingArrangements(order, 0, 6, preferLowPlacement);
        ASSERT_EQ(best.size(), 6);
        for (std::size_t i = 0; i + 1 < best.size(); ++i) {
            EXPECT_LE(keys(best[i], preferLowPlacement), keys(best[i + 1], preferLowPlacement)) << i;
        }
        for (const Arrangement& arrangement : best) {
            EXPECT_EQ(layout(arrangement).exportValidationError(), std::nullopt);
        }
    }
}

// Each pair below ties on length, sumY and sumX under both rankings, so only the later steps order it.
TEST(RollRotationPackingBeam, EqualKeysRankFewerTurnsThenArtworkByArtworkInTheOrder)
{
    // Trims: Square 35 × 35, Small 10 × 15, Tall 20 × 35, Narrow 15 × 35, Short 15 × 25, Middle 30 × 30,
    // Strip 20 × 10, Block 30 × 45, Bar 25 × 10, Stub 15 × 10.
    const RollArtwork square = artwork("Square.jpg", 3000, 3000);
    const RollArtwork small = artwork("Small.jpg", 500, 1000);
    const RollArtwork tall = artwork("Tall.jpg", 1500, 3000);
    const RollArtwork narrow = artwork("Narrow.jpg", 1000, 3000);
    const RollArtwork shortOne = artwork("Short.jpg", 1000, 2000);
    const RollArtwork middle = artwork("Middle.jpg", 2500, 2500);
    const RollArtwork strip = artwork("Strip.jpg", 1500, 500);
    const RollArtwork block = artwork("Block.jpg", 2500, 4000);
    const RollArtwork bar = artwork("Bar.jpg", 2000, 500);
    const RollArtwork stub = artwork("Stub.jpg", 1000, 500);
    struct Case { const char* name; RollLayout roll; RollLayout::PackingOrder order; std::vector<Arrangement> expected; };
    // In the first case Small sits at x 35 beside Square whether turned or not, so only the turn
    // count can order the two.
    const Case cases[] = {
        {"same place either way: fewer turns first", layout({square, small}), {0, 1},
         {{square, placed(small, false, 35, 0)}, {square, placed(small, true, 35, 0)}}},
        {"first differing artwork lower", layout({tall, square, tall}), {1, 0, 2},
         {{placed(tall, false, 35, 0), square, placed(tall, true, 0, 35)},
          {placed(tall, true, 0, 35), square, placed(tall, false, 35, 0)}}},
        {"first differing artwork at the same place, unturned", layout({narrow, shortOne, middle}, 45), {0, 2, 1},
         {{narrow, placed(shortOne, true, 15, 30), placed(middle, false, 15, 0)},
          {turned(narrow), placed(shortOne, false, 30, 15), placed(middle, false, 0, 15)}}},
        {"first differing artwork at the same height, further left", layout({strip, block, bar, stub}, 55), {0, 1, 2, 3},
         {{strip, placed(block, true, 0, 10), placed(bar, false, 20, 0), placed(stub, true, 45, 0)},
          {strip, placed(block, true, 0, 10), placed(bar, true, 45, 0), placed(stub, false, 20, 0)}}},
    };
    for (const auto& [name, roll, order, expected] : cases) {
        for (const bool preferLowPlacement : {false, true}) {
            std::vector<Arrangement> best = roll.rotatingArrangements(order, 0, 6, preferLowPlacement);
            // Only the top two states are compared: they are the tie that the ranking must break.
            best.resize(std::min<std::size_t>(best.size(), 2));
            EXPECT_TRUE(best == expected) << name << (preferLowPlacement ? ", low placement first" : "");
        }
    }
}

TEST(RollRotationPackingOptimize, TriesTheLengthFirstRankingBeforeTheLowPlacementOne)
{
    // Standing side by side, only Flat turns and the roll is about 60 inches long. Lying stacked, Narrow
    // and Tall turn and the roll is shorter by less than the tolerance, as Narrow is 3e-10 inch narrower
    // than 15. The length-first ranking puts the lying one first, the low-placement one the standing
    // one, and neither replaces the other: the lying one is not shorter by enough to outweigh its
    // extra turn, and the standing one is longer.
    RollArtwork narrow = artwork("Narrow.jpg", 1500, 5000);
    narrow.widthInches = 15 - 3e-10;
    const RollLayout roll = layout({narrow, artwork("Tall.jpg", 2500, 5500), artwork("Flat.jpg", 4500, 500)});
    // The top state of each ranking for the identity order.
    const Arrangement lying = roll.rotatingArrangements({0, 1, 2}, 0, 6, false).at(0);
    const Arrangement standing = roll.rotatingArrangements({0, 1, 2}, 0, 6, true).at(0);
    const auto turns = [](const Arrangement& arrangement) {
        std::vector<std::int64_t> result;
        for (const RollArtwork& item : arrangement) {
            result.push_back(item.rotationQuarterTurns);
        }
        return result;
    };
    ASSERT_EQ(turns(lying), (std::vector<std::int64_t>{1, 1, 0}));
    ASSERT_EQ(turns(standing), (std::vector<std::int64_t>{0, 0, 1}));
    // Neither top state beats the other, so the first one the optimizer meets stays. The lying
    // result shows the length-first ranking runs first.
    ASSERT_FALSE(RollLayout::prefersOptimized(lying, standing, roll.items));
    ASSERT_FALSE(RollLayout::prefersOptimized(standing, lying, roll.items));

    RollLayout optimized = roll;
    optimized.optimizeArrangement(true, 0);
    EXPECT_EQ(turns(optimized.items), turns(lying));
    // Either way the roll must end up shorter than the standing arrangement's roughly 60 inches.
    EXPECT_LT(optimized.lengthInches(), 60);
}

TEST(RollRotationPackingPreference, ShorterThenFewerTurnsThenMoreCompact)
{
    // Tall (trim 15 × 25) sets the length; Wide is trim 25 × 15, or 15 × 25 turned.
    const RollArtwork wide = artwork("Wide.jpg", 2000, 1000, 20, 0);
    // Turns are counted against this original, in which Wide stands unturned.
    const Arrangement original{artwork("Tall.jpg", 1000, 2000), wide};
    // Makes a candidate from the original with Tall moved to tallY, Wide optionally turned, and
    // Wide moved to wideY.
    const auto arrangement = [&](double tallY, bool turnWide, double wideY) {
        Arrangement result = original;
        result[0].yInches = tallY;
        if (turnWide) {
            result[1] = turned(result[1]);
        }
        result[1].yInches = wideY;
        return result;
    };
    struct Case { const char* name; Arrangement candidate; Arrangement current; bool preferred; };
    // Taken together, the cases say this. Shorter by 2e-9 always wins, while a gap of 5e-10 counts
    // as equal length. A candidate longer even by 1e-12 loses despite having fewer turns. At equal
    // length and turns the lower placement wins, and an equal candidate does not replace the
    // current one.
    const Case cases[] = {
        {"as long, one more turn", arrangement(0, true, 0), arrangement(0, false, 0), false},
        {"shorter by 2e-9 however turned", arrangement(0, true, 0), arrangement(2e-9, false, 0), true},
        {"shorter by 5e-10 counts as as long", arrangement(0, true, 0), arrangement(5e-10, false, 0), false},
        {"longer by 1e-12 with fewer turns", arrangement(1e-12, false, 0), arrangement(0, true, 0), false},
        {"same turns, more compact", arrangement(0, false, 0), arrangement(0, false, 5), true},
        {"same turns, less compact", arrangement(0, false, 5), arrangement(0, false, 0), false},
        {"equal", arrangement(0, true, 0), arrangement(0, true, 0), false},
    };
    for (const auto& [name, candidate, current, preferred] : cases) {
        EXPECT_EQ(RollLayout::prefersOptimized(candidate, current, original), preferred) << name;
    }
}

TEST(RollRotationPackingOrders, LongAndShortSideOrdersFollowTheOthers)
{
    // Trims 10 × 10, 10 × 15, 15 × 15.
    const RollLayout roll = layout({artwork("A.jpg", 500, 500), artwork("B.jpg", 500, 1000), artwork("C.jpg", 1000, 1000)});
    // For these sizes there are three base orders, and the optimizer's list appends two more after
    // them.
    EXPECT_EQ(roll.packingOrders(), (std::vector<RollLayout::PackingOrder>{{0, 1, 2}, {2, 1, 0}, {0, 2, 1}}));
    EXPECT_EQ(roll.optimizedPackingOrders(),
              (std::vector<RollLayout::PackingOrder>{{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}}));
    // With two identical artworks the optimizer's list holds only the identity order.
    const RollLayout same = layout({artwork("A.jpg", 700, 500), artwork("B.jpg", 700, 500)});
    EXPECT_EQ(same.optimizedPackingOrders(), (std::vector<RollLayout::PackingOrder>{{0, 1}}));
}

// The beam width follows the number of artworks. The search with each width is repeated from its
// public parts, and the layouts are chosen so that the neighbouring widths give other results.
TEST(RollRotationPackingBeam, WidthFallsWithTheNumberOfArtworks)
{
    // Rebuilds optimizeArrangement from its public parts. It starts from the auto-arranged layout,
    // then tries every order with both rankings. A candidate replaces the best only when
    // prefersOptimized says so, judged against the unarranged items.
    const auto searchWith = [](const RollLayout& roll, std::size_t beamWidth) {
        RollLayout arranged = roll;
        arranged.autoArrange(0);
        Arrangement best = arranged.items;
        for (const RollLayout::PackingOrder& order : roll.optimizedPackingOrders()) {
            for (const bool preferLowPlacement : {false, true}) {
                for (const Arrangement& candidate : roll.rotatingArrangements(order, 0, beamWidth, preferLowPlacement)) {
                    if (RollLayout::prefersOptimized(candidate, best, roll.items)) {
                        best = candidate;
                    }
                }
            }
        }
        return best;
    };
    struct Case { std::size_t count; std::uint64_t seed; std::size_t width; std::vector<std::size_t> otherWidths; };
    // Each case names the width that must reproduce the optimizer and the widths across the
    // boundary that must not. 50 artworks use 6, 51 and 100 use 2, and 101 uses 1.
    const Case cases[] = {{50, 1, 6, {2}}, {51, 1, 2, {6, 1}}, {100, 2, 2, {1}}, {101, 1, 1, {2}}};
    for (const auto& [count, seed, width, otherWidths] : cases) {
        // A fixed seed makes the random sizes, and so the expected outcome, the same in every run.
        std::mt19937_64 random(seed);
        std::uniform_int_distribution<std::int64_t> pixels(300, 2500);
        RollLayout roll;
        for (std::size_t i = 0; i < count; ++i) {
            // The width is drawn in its own statement because the evaluation order of function
            // arguments is unspecified, which would let the two draws swap.
            const std::int64_t width = pixels(random);
            roll.items.push_back(artwork("A.jpg", width, pixels(random)));
        }
        RollLayout optimized = roll;
        optimized.optimizeArrangement(true, 0);
        // The optimizer must match the search at the expected width and differ from it at each
        // other width.
        EXPECT_TRUE(optimized.items == searchWith(roll, width)) << count;
        for (const std::size_t other : otherWidths) {
            EXPECT_FALSE(optimized.items == searchWith(roll, other)) << count << " against width " << other;
        }
    }
}

} // namespace
} // namespace vaskel
