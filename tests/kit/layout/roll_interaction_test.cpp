/*
 * Table-driven checks of two static RollInteraction helpers. resizedWidth turns a resize drag into
 * a new artwork width bounded below by 0.1 and above by the room left on the roll.
 * constrainedMoveY clamps a dragged y so the trim frame stays on the canvas. Non-finite or
 * degenerate input falls back to the start width, 0.1 or 0.
 */
#include "kit/layout/roll_interaction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaskel {
namespace {

TEST(RollInteraction, ResizedWidthFollowsTheDiagonalWithinTheRoll)
{
    struct Case {
        const char* label;
        double startWidth, startHeight, dx, dy, originX, roll;
        double expected;
    };
    // Expected widths match projecting the drag onto the frame diagonal: for 20 × 10 and drag (4,
    // 2) the width grows by 4 to 24, and for a 10 × 10 square drag (0, 2) adds 1. The upper bound
    // is roll minus origin minus 5, so origin 50 on a 60 roll gives 5. A roll of 5 or less, above
    // 60, or NaN yields 0.1.
    const Case cases[] = {
        {"diagonal drag counts its horizontal part", 20, 10, 4, 2, 0, 60, 24},
        {"vertical drag of a square", 10, 10, 0, 2, 0, 60, 11},
        {"shrinks no further than 0.1", 20, 10, -100, -50, 0, 60, 0.1},
        {"frame must end inside the roll", 2, 1, 100, 50, 50, 60, 5},
        {"limit never below 0.1", 2, 1, 100, 50, 58, 60, 0.1},
        {"negative origin counts as 0", 20, 10, 100, 0, -3, 60, 55},
        {"NaN translation keeps the start width", 20, 10, NAN, 0, 0, 60, 20},
        {"infinite translation keeps the start width", 20, 10, 0, INFINITY, 0, 60, 20},
        {"start width clamped to the limit", 20, 10, NAN, 0, 50, 60, 5},
        {"start width clamped to 0.1", 0.05, 10, NAN, 0, 0, 60, 0.1},
        {"NaN origin keeps the start width", 20, 10, 4, 2, NAN, 60, 20},
        {"flat start keeps the start width", 20, 0, 4, 2, 0, 60, 20},
        {"no start width", 0, 10, 4, 2, 0, 60, 0.1},
        {"NaN start width", NAN, 10, 4, 2, 0, 60, 0.1},
        {"roll of 5 inches", 20, 10, 4, 2, 0, 5, 0.1},
        {"roll wider than 60 inches", 20, 10, 4, 2, 0, 60.5, 0.1},
        {"NaN roll", 20, 10, 4, 2, 0, NAN, 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RollInteraction::resizedWidth(c.startWidth, c.startHeight, c.dx, c.dy, c.originX, c.roll),
                         c.expected)
            << c.label;
    }
}

TEST(RollInteraction, ConstrainedMoveYKeepsTheFrameOnTheCanvas)
{
    struct Case {
        double y, trimHeight, canvasLength;
        double expected;
    };
    // y is clamped between 0 and canvas minus trim height, here 100 − 10 = 90; a trim taller than
    // the canvas, a negative trim or any non-finite value gives 0.
    const Case cases[] = {
        {5, 10, 100, 5},
        {-3, 10, 100, 0},
        {95, 10, 100, 90},
        {5, 120, 100, 0},
        {NAN, 10, 100, 0},
        {5, INFINITY, 100, 0},
        {5, 10, INFINITY, 0},
        {5, -1, 100, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RollInteraction::constrainedMoveY(c.y, c.trimHeight, c.canvasLength), c.expected)
            << c.y << " " << c.trimHeight << " " << c.canvasLength;
    }
}

} // namespace
} // namespace vaskel
