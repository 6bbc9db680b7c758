#include "app/model/preview_queue.h"
#include "app/model/preview_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vaskel {
namespace {

// One artwork a row, 10 inches square on its trim frame, a row every 20 inches along a 60-inch
// roll: the artwork of row r lies from 20 r to 20 r + 10.
RollLayout column(int rows)
{
    RollLayout layout;
    layout.widthInches = 60;
    for (int row = 0; row < rows; ++row) {
        RollArtwork artwork = RollArtwork::make(QUuid::createUuid(), FileURL::fromPath("/a.png").value(), std::nullopt, 50, 50,
                                                5, 5, 5, 0, 20.0 * row, 0);
        layout.items.push_back(artwork);
    }
    return layout;
}

// The rows of `artworks`.
std::vector<int> rowsOf(const std::vector<RollArtwork>& artworks)
{
    std::vector<int> rows;
    for (const RollArtwork& artwork : artworks) {
        rows.push_back(int(artwork.yInches / 20));
    }
    std::ranges::sort(rows);
    return rows;
}

std::vector<int> rowsWithinReach(const PreviewReach& reach, const RollLayout& layout)
{
    std::vector<RollArtwork> within;
    std::ranges::copy_if(layout.items, std::back_inserter(within),
                         [&](const RollArtwork& artwork) { return reach.contains(artwork.id); });
    return rowsOf(within);
}

// The part shown: the roll's width, 30 inches from `top` on.
Rect shownFrom(double top)
{
    return {0, top, 60, 30};
}

TEST(PreviewReach, AnArtworkIsWithinReachWhenItMeetsThePartShownGrownByItsSizeOnEverySide)
{
    const RollLayout layout = column(20);
    struct Case {
        Rect shown;
        std::vector<int> rows;
    };
    for (const auto& [shown, rows] : {
             // From 70 to 160: rows 4 (80) to 7 (140), and row 3 ends at 70.
             Case{shownFrom(100), {4, 5, 6, 7}},
             // From -30 to 60: the roll's start.
             Case{shownFrom(0), {0, 1, 2}},
             // A part that shows only the roll's left 10 inches reaches 20 inches across: the
             // column is within it.
             Case{{0, 100, 10, 30}, {4, 5, 6, 7}},
             // Beside the column, 40 to 50 across, reaching from 30: nothing.
             Case{{40, 100, 10, 30}, {}},
         }) {
        PreviewReach reach;
        reach.update(shown, layout);
        EXPECT_EQ(rowsWithinReach(reach, layout), rows) << shown.x << " " << shown.y << " " << shown.width;
    }
}

TEST(PreviewReach, SaysWhichArtworksCameWithinReachAndWhichLeftItAsTheViewMoves)
{
    const RollLayout layout = column(20);
    PreviewReach reach;
    PreviewReach::Change change = reach.update(shownFrom(100), layout);
    EXPECT_EQ(rowsOf(change.entered), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_TRUE(change.left.empty());

    change = reach.update(shownFrom(140), layout);
    EXPECT_EQ(rowsOf(change.entered), (std::vector<int>{8, 9}));
    EXPECT_EQ(rowsOf(change.left), (std::vector<int>{4, 5}));
    EXPECT_EQ(change.left.front().yInches, 80) << "the farthest from the part now shown first";

    change = reach.update(shownFrom(140), layout);
    EXPECT_TRUE(change.entered.empty() && change.left.empty()) << "the same part again changes nothing";

    change = reach.update(std::nullopt, layout);
    EXPECT_TRUE(change.entered.empty());
    EXPECT_EQ(rowsOf(change.left), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(rowsWithinReach(reach, layout), std::vector<int>{}) << "no canvas, nothing within reach";
}

// The order in which `reach` ranks the rows of `layout`.
std::vector<int> rankedRows(const PreviewReach& reach, const RollLayout& layout)
{
    std::vector<RollArtwork> artworks = layout.items;
    std::ranges::stable_sort(artworks, {}, [&](const RollArtwork& artwork) { return reach.rank(artwork.trimRectInches()); });
    std::vector<int> rows;
    for (const RollArtwork& artwork : artworks) {
        rows.push_back(int(artwork.yInches / 20));
    }
    return rows;
}

TEST(PreviewReach, RanksTheShownFirstThenThoseWithinReachInTheDirectionOfScrollingThenTheRestByDistance)
{
    const RollLayout layout = column(12);
    PreviewReach reach;
    reach.update(shownFrom(100), layout);
    // Not moved yet: shown (5 at 100, 6 at 120), then by distance, the roll's start first.
    EXPECT_EQ(rankedRows(reach, layout), (std::vector<int>{5, 6, 4, 7, 3, 8, 2, 9, 1, 10, 0, 11}));

    // Scrolled down to 105 to 135: shown 5 and 6; within reach ahead 7 and 8, behind 4; beyond
    // reach the rest by their distance.
    reach.update(shownFrom(105), layout);
    EXPECT_EQ(rankedRows(reach, layout), (std::vector<int>{5, 6, 7, 8, 4, 3, 9, 2, 10, 1, 11, 0}));

    // Scrolled back up to 95 to 125: ahead is now above.
    reach.update(shownFrom(95), layout);
    EXPECT_EQ(rankedRows(reach, layout), (std::vector<int>{5, 6, 4, 3, 7, 8, 2, 9, 1, 10, 0, 11}));

    // A zoom out from there (a larger part at about the same place) keeps the direction: 7 lies
    // right under the part shown, yet after 3 above it.
    reach.update(Rect{0, 100, 120, 40}, layout);
    const std::vector<int> zoomed = rankedRows(reach, layout);
    EXPECT_EQ(std::vector<int>(zoomed.begin(), zoomed.begin() + 6), (std::vector<int>{5, 6, 4, 3, 7, 8}));
}

TEST(PreviewReach, KeepsFinerPreviewsUnderTheBoundAndGivesBackTheLeastRecentlyShownFirst)
{
    const RollLayout layout = column(6);
    const auto id = [&](int row) { return layout.items.at(std::size_t(row)).id; };
    PreviewReach reach(100);
    EXPECT_TRUE(reach.keep(id(0), 40).empty());
    EXPECT_TRUE(reach.keep(id(1), 40).empty());
    EXPECT_EQ(reach.keptBytes(), 80U);
    // Shown again: the most recent now.
    EXPECT_TRUE(reach.keep(id(0), 40).empty());
    EXPECT_EQ(reach.keep(id(2), 40), std::vector<QUuid>{id(1)});
    EXPECT_FALSE(reach.keeps(id(1)));
    EXPECT_TRUE(reach.keeps(id(0)) && reach.keeps(id(2)));
    EXPECT_EQ(reach.keptBytes(), 80U);

    // One larger than the rest gives back as many as it takes, itself last of all.
    EXPECT_EQ(reach.keep(id(3), 70), (std::vector<QUuid>{id(0), id(2)}));
    EXPECT_EQ(reach.keep(id(4), 120), (std::vector<QUuid>{id(3), id(4)}));
    EXPECT_EQ(reach.keptBytes(), 0U);

    // Coming within reach, or given back, it is kept no more.
    reach.keep(id(0), 40);
    reach.keep(id(5), 40);
    reach.update(shownFrom(0), layout);
    EXPECT_FALSE(reach.keeps(id(0)));
    reach.forget(id(5));
    EXPECT_EQ(reach.keptBytes(), 0U);
}

TEST(PreviewQueue, TakesEachArtworkOnceInTheOrderOfTheReachAndFollowsItWhenTheViewMoves)
{
    const RollLayout layout = column(8);
    PreviewReach reach;
    reach.update(shownFrom(60), layout);
    PreviewQueue queue(layout.items[7].id);
    for (const RollArtwork& artwork : layout.items) {
        queue.push(artwork, reach);
    }
    queue.push(layout.items[3], reach);
    const auto row = [&] { return int(queue.take(reach).yInches / 20); };
    // The chosen first, then the shown (60 to 90: rows 3 and 4).
    EXPECT_EQ(row(), 7);
    EXPECT_EQ(row(), 3);
    // Moved to the roll's start, what waits is ranked afresh: rows 0 and 1 shown.
    reach.update(shownFrom(0), layout);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(row(), 1);
    // Taken, it may wait again.
    queue.push(layout.items[3], reach);
    std::vector<int> rest;
    while (!queue.empty()) {
        rest.push_back(row());
    }
    EXPECT_EQ(rest, (std::vector<int>{2, 3, 4, 5, 6})) << "each once";
    queue.push(layout.items[0], reach);
    queue.clear();
    EXPECT_TRUE(queue.empty());
}

} // namespace
} // namespace vaskel
