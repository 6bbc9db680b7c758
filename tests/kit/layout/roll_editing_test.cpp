/*
 * Checks the editing operations of RollLayout: move, resize, rotate, nudge, append,
 * changeRollWidth and the two kinds of removal. A refused edit throws VaskelError naming the first
 * broken rule, and the layout stays equal to its copy from before the call. Accepted edits clamp
 * or repack trim frames that reach 2.5 inches beyond each artwork on every side. Packing work
 * given a stop token that has already fired throws OperationCancelled and changes nothing.
 */
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"

#include <gtest/gtest.h>

#include "thrown_message.h"

#include <cmath>
#include <functional>
#include <stop_token>
#include <string>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;

const std::string positionsNotNumbers = "Artwork positions must be valid numbers.";
const std::string negativePosition = "Artwork positions must be valid nonnegative values in inches.";
const std::string notFound = "This artwork was not found.";
const std::string unsupportedVersion = "This roll layout version is unsupported.";
const std::string invalidRollWidth =
    "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders.";
const std::string invalidDimensions = "Artwork dimensions must be valid positive values in inches.";
const std::string duplicateIds = "Duplicate artwork IDs.";
const std::string invalidGap = "Artwork spacing must be a valid nonnegative value in inches.";
const std::string imprecise = "These coordinates or dimensions exceed the precision needed to retain the artwork "
                             "and its 2.5-inch manual-trim borders.";

// Builds the refusal for an artwork too wide for a particular roll; the absolute 60-inch limit has
// its own wording ending in Reduce its size.
std::string tooWideFor(const char* rollWidth)
{
    return std::string("The artwork width plus two 2.5-inch manual-trim borders must not exceed ") + rollWidth
        + " inches. Change its size or rotate it explicitly.";
}

// A: printed 20 × 30 (trim 25 × 35) below B: printed 10 × 5 (trim 15 × 10); the roll is 45 long.
RollLayout tallBelowSmall(double rollWidth = 60)
{
    return layout({artwork("A.jpg", 2000, 3000, 0, 10), artwork("B.jpg", 1000, 500)}, rollWidth);
}

// Changes a copy, so a broken layout can be written inline as a case's starting point.
RollLayout modified(RollLayout roll, const std::function<void(RollLayout&)>& change)
{
    change(roll);
    return roll;
}

// Version 2 is refused as unsupported, which shows which checks run before the version check.
void unsupported(RollLayout& roll)
{
    roll.schemaVersion = 2;
}

// Leaves two items with the same id.
void duplicated(RollLayout& roll)
{
    roll.items[1].id = roll.items[0].id;
}

// Makes B invalid while the edited artwork, A, stays valid.
void smallMisplaced(RollLayout& roll)
{
    roll.items[1].xInches = -1;
}

TEST(RollEditing, RefusedEditNamesTheFirstBrokenRuleAndLeavesLayoutUnchanged)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    using Edit = std::function<void(RollLayout&)>;
    // For nudge, the version and the roll width are checked before the canvas length, and the
    // canvas length before duplicate ids. Duplicate ids come before each artwork's own validation,
    // whose message gets the title and a full-width colon in front. The canvas bound comes before
    // the lookup: the roll is 45 long, so a canvas 2e-9 short is refused, while exactly 45 reaches
    // not found.
    struct Refusal {
        const char* label;
        RollLayout roll;
        // For changeRollWidth, the new width is checked before the version, and the version before
        // duplicate ids. A broken artwork is reported even when another one, A at 55 wide, cannot
        // fit 40 without turns. Removal words duplicates its own way, checks the gap, and refuses
        // when the remaining B, printed 41 wide with a 46-inch frame, is too wide for 45.
        Edit edit;
        // For append, the gap is checked first, even before the version. An invalid artwork
        // already in the layout is named by title, and an invalid new one is not. A at 5500 pixels
        // prints 55 wide, so its 60-inch frame fills the row, and the new frame would have to go
        // below a gap of 1e17.
        std::string message;
    };
    // Reads the id from the layout handed to the edit, which is the copy being changed.
    const auto first = [](const RollLayout& roll) { return roll.items[0].id; };
    const auto unknown = QUuid::createUuid();
    const RollLayout twoArtworks = tallBelowSmall();
    // For move, the version is checked before the lookup and the lookup before the NaN check,
    // followed by roll width, frame width and precision. A prints 20 × 30, so its 25-inch frame
    // misses a 24-inch roll. Resizing it to 56 passes 60 with borders and gets the absolute
    // message, while 46 only exceeds this 45-inch roll. Turned, A is 30 wide with a 35-inch frame,
    // too wide for 30.
    const Refusal refusals[] = {
        {"move to NaN x", twoArtworks, [&](RollLayout& r) { r.move(first(r), NAN, 0); }, positionsNotNumbers},
        {"move to infinite y", twoArtworks, [&](RollLayout& r) { r.move(first(r), 0, INFINITY); }, positionsNotNumbers},
        {"move looks the artwork up first", twoArtworks, [&](RollLayout& r) { r.move(unknown, NAN, 0); }, notFound},
        {"move in an unsupported version", modified(twoArtworks, unsupported),
         [&](RollLayout& r) { r.move(unknown, 0, 0); }, unsupportedVersion},
        {"move on a 5-inch roll", modified(twoArtworks, [](RollLayout& r) { r.widthInches = 5; }),
         [&](RollLayout& r) { r.move(first(r), 0, 0); }, invalidRollWidth},
        {"move an artwork wider than the roll", tallBelowSmall(24),
         [&](RollLayout& r) { r.move(first(r), 0, 0); }, tooWideFor("24")},
        {"move beyond the precision of the border", twoArtworks, [&](RollLayout& r) { r.move(first(r), 0, 1e17); },
         imprecise},
        {"resize to 0", twoArtworks, [&](RollLayout& r) { r.resize(first(r), 0); }, invalidDimensions},
        {"resize to NaN", twoArtworks, [&](RollLayout& r) { r.resize(first(r), NAN); }, invalidDimensions},
        {"resize beyond the widest roll", tallBelowSmall(45), [&](RollLayout& r) { r.resize(first(r), 56); },
         "The artwork width plus two 2.5-inch manual-trim borders must not exceed 60 inches. Reduce its size."},
        {"resize beyond this roll", tallBelowSmall(45), [&](RollLayout& r) { r.resize(first(r), 46); },
         tooWideFor("45")},
        {"resize at an infinite position", modified(twoArtworks, [](RollLayout& r) { r.items[0].yInches = INFINITY; }),
         [&](RollLayout& r) { r.resize(first(r), 10); }, positionsNotNumbers},
        {"rotate too wide once turned", tallBelowSmall(30), [&](RollLayout& r) { r.rotate(first(r)); },
         tooWideFor("30")},
        // Clamping would hide the broken position, so rotate checks the artwork as it stands first.
        {"rotate at a negative position", modified(twoArtworks, [](RollLayout& r) { r.items[0].xInches = -1; }),
         [&](RollLayout& r) { r.rotate(first(r)); }, negativePosition},
        {"nudge in an unsupported version", modified(twoArtworks, unsupported),
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, NAN); }, unsupportedVersion},
        {"nudge on a 61-inch roll", modified(twoArtworks, [](RollLayout& r) { r.widthInches = 61; }),
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, NAN); }, invalidRollWidth},
        {"nudge with a NaN canvas length", modified(twoArtworks, duplicated),
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, NAN); },
         "The canvas length for keyboard nudging must be a valid nonnegative value in inches."},
        {"nudge with a negative canvas length", twoArtworks,
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, -1); },
         "The canvas length for keyboard nudging must be a valid nonnegative value in inches."},
        {"nudge with duplicate ids", modified(twoArtworks, duplicated),
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, 45); }, duplicateIds},
        {"nudge names the invalid artwork", modified(twoArtworks, smallMisplaced),
         [&](RollLayout& r) { r.nudge(first(r), RollNudgeDirection::right, false, 0); }, "B.jpg：" + negativePosition},
        {"nudge beyond the captured canvas", twoArtworks,
         [&](RollLayout& r) { r.nudge(unknown, RollNudgeDirection::up, false, 45 - 2e-9); },
         "The artwork lies outside the canvas bounds captured for this keyboard nudge."},
        {"nudge an unknown artwork", twoArtworks,
         [&](RollLayout& r) { r.nudge(unknown, RollNudgeDirection::up, false, 45); }, notFound},
        {"append with a negative gap", modified(twoArtworks, unsupported),
         [](RollLayout& r) { r.append(artwork("C.jpg", 1000, 500), -1); }, invalidGap},
        {"append names the invalid artwork already there", modified(twoArtworks, smallMisplaced),
         [](RollLayout& r) { r.append(artwork("C.jpg", 1000, 500), 0); }, "B.jpg：" + negativePosition},
        {"append an id already present", twoArtworks, [&](RollLayout& r) { r.append(r.items[1], 0); }, duplicateIds},
        {"append an invalid artwork", twoArtworks,
         [](RollLayout& r) { r.append(artwork("C.jpg", 1000, 500, -1, 0), 0); }, negativePosition},
        {"append where the only free place is beyond the precision of the border",
         layout({artwork("A.jpg", 5500, 1000)}), [](RollLayout& r) { r.append(artwork("C.jpg", 1000, 500), 1e17); },
         imprecise},
        {"width change to 5 comes first", modified(twoArtworks, unsupported),
         [](RollLayout& r) { r.changeRollWidth(5, true); }, invalidRollWidth},
        {"width change in an unsupported version", modified(twoArtworks, unsupported),
         [](RollLayout& r) { r.changeRollWidth(40, true); }, unsupportedVersion},
        {"width change with duplicate ids", modified(twoArtworks, duplicated),
         [](RollLayout& r) { r.changeRollWidth(40, true); }, duplicateIds},
        {"width change names a broken artwork after one that does not fit",
         modified(layout({artwork("A.jpg", 5000, 1000), artwork("B.jpg", 1000, 500, 0, 20)}),
                  [](RollLayout& r) { r.items[1].pixelWidth = 0; }),
         [](RollLayout& r) { r.changeRollWidth(40, false); },
         "B.jpg：Artwork pixel width and height must be positive."},
        {"removal with duplicate ids", modified(twoArtworks, duplicated),
         [&](RollLayout& r) { r.removeAndOptimize(first(r), true, 0); },
         "Duplicate artwork IDs. No artwork was removed and the layout was not changed."},
        {"removal with a negative gap", twoArtworks, [&](RollLayout& r) { r.removeAndOptimize(first(r), true, -1); },
         invalidGap},
        {"removal leaving an artwork too wide for the roll",
         layout({artwork("A.jpg", 1000, 500), artwork("B.jpg", 4100, 1000, 0, 10)}, 45),
         [&](RollLayout& r) { r.removeAndOptimize(first(r), true, 0); }, tooWideFor("45")},
    };
    for (const Refusal& refusal : refusals) {
        RollLayout roll = refusal.roll;
        EXPECT_EQ(thrownMessage<VaskelError>([&] { refusal.edit(roll); }), refusal.message) << refusal.label;
        // The edit ran on a copy; comparing that copy with the case's layout shows the refusal
        // changed nothing.
        EXPECT_EQ(roll, refusal.roll) << refusal.label;
    }
}

TEST(RollEditing, RefusalsSpeakChineseWithTheTitlePrefix)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // The edited artwork is valid but B is not, so nudge fails on B and puts its title in front of
    // the message.
    RollLayout roll = modified(tallBelowSmall(), smallMisplaced);
    const RollLayout before = roll;
    const QUuid id = roll.items[0].id;
    EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.nudge(id, RollNudgeDirection::left, false, 45); }),
              "B.jpg：作品位置必须是非负的有效英寸数值。");
    EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.move(id, NAN, 0); }), "作品位置必须为有效数字。");
    EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.move(QUuid::createUuid(), 0, 0); }), "未找到此作品。");
    EXPECT_EQ(roll, before);
}

TEST(RollEditing, MoveClampsTheFrameIntoTheRoll)
{
    struct Case {
        double x, y;
        double expectedX, expectedY;
    };
    // A's frame is 25 × 35 on a 60-inch roll, so x is clamped to 0–35 and y to no less than 0. y
    // has no upper clamp, so 1e6 is kept.
    const Case cases[] = {{100, -3, 35, 0}, {-0.5, 7, 0, 7}, {12.5, 1e6, 12.5, 1e6}, {0, 0, 0, 0}};
    for (auto [x, y, expectedX, expectedY] : cases) {
        RollLayout roll = tallBelowSmall();
        const RollArtwork other = roll.items[1];
        roll.move(roll.items[0].id, x, y);
        EXPECT_EQ(roll.items[0].xInches, expectedX) << x << ", " << y;
        EXPECT_EQ(roll.items[0].yInches, expectedY) << x << ", " << y;
        // The other artwork is untouched even where the frames overlap, as at (0, 0).
        EXPECT_EQ(roll.items[1], other);
    }
}

TEST(RollEditing, ResizeKeepsTheAspectRatioAndPullsTheFrameIntoTheRoll)
{
    // A prints 20 × 30 at x = 35, so its 25-inch frame ends exactly at 60.
    RollLayout roll = layout({artwork("A.jpg", 2000, 3000, 35, 4)});
    const QUuid id = roll.items[0].id;
    // At 30 wide the height is 30 × 1.5 = 45 and the frame 35 wide, so x is pulled back to 25
    // while y is kept.
    roll.resize(id, 30);
    EXPECT_EQ(roll.items[0].widthInches, 30);
    EXPECT_DOUBLE_EQ(roll.items[0].heightInches(), 45);
    EXPECT_EQ(roll.items[0].xInches, 25);
    EXPECT_EQ(roll.items[0].yInches, 4);
    // Shrinking does not move the frame back; x stays 25.
    roll.resize(id, 0.05);
    EXPECT_EQ(roll.items[0].widthInches, 0.05);
    EXPECT_EQ(roll.items[0].xInches, 25);
}

TEST(RollEditing, RotateAddsAQuarterTurnAndSwapsThePrintedSize)
{
    RollLayout roll = layout({artwork("A.jpg", 2000, 3000, 35, 0)});
    const QUuid id = roll.items[0].id;
    // Turning the 20 × 30 print gives 30 × 20. The 35-inch frame at x = 35 would end at 70, so x
    // becomes 25.
    roll.rotate(id);
    EXPECT_EQ(roll.items[0].rotationQuarterTurns, 1);
    EXPECT_DOUBLE_EQ(roll.items[0].widthInches, 30);
    EXPECT_DOUBLE_EQ(roll.items[0].heightInches(), 20);
    EXPECT_DOUBLE_EQ(roll.items[0].xInches, 25);
    // Turns wrap after three, and four turns bring the print back to 20 × 30.
    for (std::int64_t expected : {2, 3, 0}) {
        roll.rotate(id);
        EXPECT_EQ(roll.items[0].rotationQuarterTurns, expected);
    }
    EXPECT_DOUBLE_EQ(roll.items[0].widthInches, 20);
    EXPECT_DOUBLE_EQ(roll.items[0].heightInches(), 30);
}

TEST(RollEditing, NudgeStepsWithinTheRollAndTheCapturedCanvas)
{
    // The artwork is printed 10 × 5, so its trim frame is 15 × 10 and its rightmost x is 45.
    struct Case {
        const char* label;
        double x, y;
        RollNudgeDirection direction;
        bool accelerated;
        double canvasLength;
        bool changed;
        double expectedX, expectedY;
    };
    using enum RollNudgeDirection;
    // Steps are 0.01 inch, or 0.1 when accelerated. They stop at the roll edges 0 and 45, and at
    // the captured canvas length, which the frame bottom y + 10 may not pass. A false return means
    // nothing moved. With a canvas 5e-10 short of the frame's end, which is within tolerance, down
    // pulls the frame back to end at the canvas and reports a change.
    const Case cases[] = {
        {"left at the left edge", 0, 20, left, false, 30, false, 0, 20},
        {"right at the right edge", 45, 20, right, false, 30, false, 45, 20},
        {"up at the start", 10, 0, up, true, 30, false, 10, 0},
        {"down at the captured end", 10, 20, down, false, 30, false, 10, 20},
        {"right", 10, 20, right, false, 30, true, 10.01, 20},
        {"left accelerated", 10, 20, left, true, 30, true, 9.9, 20},
        {"up accelerated", 10, 20, up, true, 30, true, 10, 19.9},
        {"down", 10, 20, down, false, 40, true, 10, 20.01},
        {"right stops at the edge", 44.95, 20, right, true, 30, true, 45, 20},
        {"left stops at the edge", 0.05, 20, left, true, 30, true, 0, 20},
        {"down stops at the captured end", 10, 19.95, down, true, 30, true, 10, 20},
        {"captured length short by less than the tolerance", 10, 20, down, false, 30 - 5e-10, true, 10, 20 - 5e-10},
    };
    for (const Case& c : cases) {
        RollLayout roll = layout({artwork("A.jpg", 1000, 500, c.x, c.y)});
        EXPECT_EQ(roll.nudge(roll.items[0].id, c.direction, c.accelerated, c.canvasLength), c.changed) << c.label;
        EXPECT_DOUBLE_EQ(roll.items[0].xInches, c.expectedX) << c.label;
        EXPECT_DOUBLE_EQ(roll.items[0].yInches, c.expectedY) << c.label;
    }
}

TEST(RollEditing, AppendTakesTheLowestThenLeftmostVacancyAndMovesNothingElse)
{
    RollLayout roll = layout({});
    const RollArtwork small = artwork("C.jpg", 1000, 500, 7, 9);
    // append returns the new artwork's id and ignores the position it arrives with, placing the
    // first frame at the origin.
    EXPECT_EQ(roll.append(small, 2), small.id);
    ASSERT_EQ(roll.items.size(), 1U);
    EXPECT_EQ(roll.items[0].xInches, 0);
    EXPECT_EQ(roll.items[0].yInches, 0);

    // Trim 25 × 15: fits beside the first frame with the gap.
    roll.append(artwork("D.jpg", 2000, 1000), 2);
    // Trim 35 wide: too wide for the rest of the row, so it goes below both, gap included.
    roll.append(artwork("E.jpg", 3000, 1000), 2);
    ASSERT_EQ(roll.items.size(), 3U);
    EXPECT_EQ(roll.items[0].xInches, 0);
    EXPECT_EQ(roll.items[0].yInches, 0);
    EXPECT_EQ(roll.items[1].xInches, 17);
    EXPECT_EQ(roll.items[1].yInches, 0);
    // D goes to x = 15 + 2. E needs 35 inches, but only 60 - 42 - 2 = 16 remain in the row, so it
    // goes below D's frame bottom of 15 plus the gap, at y = 17.
    EXPECT_EQ(roll.items[2].xInches, 0);
    EXPECT_EQ(roll.items[2].yInches, 17);
    EXPECT_EQ(roll.items[2].title, "E.jpg");
}

TEST(RollEditing, WidthChangeTurnsArtworksThatOnlyFitTurned)
{
    // Both are printed 40 × 20; the second is already turned once, and turning toggles it back.
    RollArtwork turned = artwork("B.jpg", 2000, 4000, 0, 25);
    turned.rotationQuarterTurns = 1;
    turned.widthInches = 40;
    // A 40 × 20 print has a 45 × 25 frame, which fits a 40-inch roll only as 25 × 45.
    const RollLayout before = layout({artwork("A.jpg", 4000, 2000), turned});

    RollLayout roll = before;
    // With turns allowed, A gains a turn and B loses its turn. Both end 20 wide, and their 25 × 45
    // frames stacked give a length of 90.
    roll.changeRollWidth(40, true);
    EXPECT_EQ(roll.widthInches, 40);
    EXPECT_EQ(roll.items[0].rotationQuarterTurns, 1);
    EXPECT_EQ(roll.items[1].rotationQuarterTurns, 0);
    EXPECT_DOUBLE_EQ(roll.items[0].widthInches, 20);
    EXPECT_DOUBLE_EQ(roll.items[1].widthInches, 20);
    EXPECT_EQ(roll.exportValidationError(), std::nullopt);
    EXPECT_DOUBLE_EQ(roll.lengthInches(), 90);

    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    roll = before;
    // Without turns neither artwork fits, so both titles are listed in layout order and nothing
    // changes.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.changeRollWidth(40, false); }),
              "These artworks cannot fit a 40-inch roll at their current print sizes with 2.5-inch borders on every "
              "side: A.jpg, B.jpg. Change their sizes first. The roll width and layout were not changed.");
    EXPECT_EQ(roll, before);
}

TEST(RollEditing, WidthChangeNamesEveryArtworkThatCannotFit)
{
    // A (trim 45 × 25) fits only turned; B fits; C (trim 55 × 45) fits neither way.
    const RollLayout before = layout({artwork("A.jpg", 4000, 2000), artwork("B.jpg", 1000, 500, 45, 0),
                                      artwork("C.jpg", 5000, 4000, 0, 25)});
    RollLayout roll = before;
    {
        const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
        // C's 55 × 45 frame exceeds 40 either way, so with turns only C is listed; without turns A
        // is listed as well.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.changeRollWidth(40, true); }),
                  "These artworks cannot fit a 40-inch roll at their current print sizes with 2.5-inch borders on "
                  "every side: C.jpg. Change their sizes first. The roll width and layout were not changed.");
        EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.changeRollWidth(40, false); }),
                  "These artworks cannot fit a 40-inch roll at their current print sizes with 2.5-inch borders on "
                  "every side: A.jpg, C.jpg. Change their sizes first. The roll width and layout were not changed.");
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // The Chinese list uses its own separator between titles.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { roll.changeRollWidth(40, false); }),
              "以下作品在保留四边各 2.5 英寸白边和当前打印尺寸后，无法放入 40 英寸卷布：A.jpg、C.jpg。"
              "请先主动修改作品尺寸；本次未更改卷布宽度或排版。");
    EXPECT_EQ(roll, before);
}

TEST(RollEditing, WidthChangeRepacksWithoutAGap)
{
    RollLayout roll = layout({artwork("A.jpg", 1000, 500, 0, 0), artwork("B.jpg", 1000, 500, 30, 20)});
    // B's frame moves beside A's at x = 15 with no gap, and neither is turned because both already
    // fit.
    roll.changeRollWidth(50, true);
    EXPECT_EQ(roll.widthInches, 50);
    EXPECT_EQ(roll.items[1].xInches, 15);
    EXPECT_EQ(roll.items[1].yInches, 0);
    EXPECT_EQ(roll.items[0].rotationQuarterTurns, 0);
    EXPECT_EQ(roll.items[1].rotationQuarterTurns, 0);
}

TEST(RollEditing, WidthChangeRepacksWithQuarterTurnsOnlyWhenAllowed)
{
    // Printed 10 × 30: side by side the roll is 35 long, turned and stacked only 30.
    const RollLayout before = layout({artwork("A.jpg", 1000, 3000), artwork("B.jpg", 1000, 3000, 15, 0)});
    RollLayout roll = before;
    roll.changeRollWidth(40, false);
    EXPECT_EQ(roll.lengthInches(), 35);
    EXPECT_EQ(roll.items[0].rotationQuarterTurns, 0);
    EXPECT_EQ(roll.items[1].rotationQuarterTurns, 0);

    roll = before;
    // This flag lets the repacking add quarter turns; here both artworks are turned, since the
    // stacked packing is shorter.
    roll.changeRollWidth(40, true);
    EXPECT_DOUBLE_EQ(roll.lengthInches(), 30);
    EXPECT_EQ(roll.items[0].rotationQuarterTurns, 1);
    EXPECT_EQ(roll.items[1].rotationQuarterTurns, 1);
}

TEST(RollEditing, RemovalOfAnUnknownArtworkChecksNothing)
{
    const RollLayout broken = modified(modified(tallBelowSmall(), duplicated), unsupported);
    RollLayout roll = broken;
    // An unknown id returns false before any check, so the duplicates, the unsupported version and
    // the negative gap go unnoticed.
    EXPECT_FALSE(roll.removeAndOptimize(QUuid::createUuid(), true, -1));
    EXPECT_EQ(roll, broken);
    roll.remove(QUuid::createUuid());
    EXPECT_EQ(roll, broken);
}

TEST(RollEditing, RemovalRepacksTheRest)
{
    RollLayout roll = layout({artwork("A.jpg", 2000, 3000), artwork("B.jpg", 1000, 500, 0, 35)});
    // Removing A lets B, formerly at y = 35, move to the origin. Removing the last artwork leaves
    // an empty roll whose width stays 60.
    EXPECT_TRUE(roll.removeAndOptimize(roll.items[0].id, true, 0));
    ASSERT_EQ(roll.items.size(), 1U);
    EXPECT_EQ(roll.items[0].title, "B.jpg");
    EXPECT_EQ(roll.items[0].xInches, 0);
    EXPECT_EQ(roll.items[0].yInches, 0);

    EXPECT_TRUE(roll.removeAndOptimize(roll.items[0].id, true, 0));
    EXPECT_TRUE(roll.items.empty());
    EXPECT_EQ(roll.widthInches, 60);
}

// Every packing operation and every search it runs gives up on a stop, the layout as it was.
TEST(RollEditing, StoppedPackingLeavesTheLayoutUnchanged)
{
    std::stop_source stopped;
    // The stop is requested before any operation starts, so every one of them must throw
    // OperationCancelled.
    stopped.request_stop();
    const std::stop_token stop = stopped.get_token();
    const RollLayout original = layout({artwork("A.jpg", 2000, 3000, 0, 10), artwork("B.jpg", 1000, 500),
                                        artwork("C.jpg", 1500, 700, 30, 40)});
    struct Case { const char* what; std::function<void(RollLayout&)> operation; };
    // The last two are const searches; they throw the same way, and the layout they read is
    // compared afterwards as well.
    const Case cases[] = {
        {"arrange", [&](RollLayout& roll) { roll.autoArrange(0.5, stop); }},
        {"optimize without turns", [&](RollLayout& roll) { roll.optimizeArrangement(false, 0, stop); }},
        {"optimize with turns", [&](RollLayout& roll) { roll.optimizeArrangement(true, 0, stop); }},
        {"change the width", [&](RollLayout& roll) { roll.changeRollWidth(40, true, stop); }},
        {"remove", [&](RollLayout& roll) { roll.removeAndOptimize(original.items[1].id, true, 0, stop); }},
        {"bottom-left packing", [&](const RollLayout& roll) { roll.compactArrangement(roll.packingOrders().front(), 0, stop); }},
        {"beam search", [&](const RollLayout& roll) { roll.rotatingArrangements(roll.optimizedPackingOrders().front(), 0, 6, false, stop); }},
    };
    for (const Case& c : cases) {
        RollLayout roll = original;
        EXPECT_THROW(c.operation(roll), OperationCancelled) << c.what;
        EXPECT_EQ(roll, original) << c.what;
    }
    // An unknown artwork is still no artwork, stopped or not.
    RollLayout roll = original;
    // The lookup comes before the stop check, so an unknown id still returns false instead of
    // throwing.
    EXPECT_FALSE(roll.removeAndOptimize(QUuid::createUuid(), true, 0, stop));
}

TEST(RollEditing, PlainRemovalTakesEveryCopyAndMovesNothing)
{
    RollLayout roll = modified(tallBelowSmall(), unsupported);
    roll.items.push_back(artwork("C.jpg", 1000, 500, 40, 40));
    // Now the first two items share one id, in a layout with an unsupported version.
    roll.items[1].id = roll.items[0].id;
    const RollArtwork kept = roll.items[2];
    // remove drops both items with that id without checking the version, and the remaining C keeps
    // its position.
    roll.remove(roll.items[0].id);
    ASSERT_EQ(roll.items.size(), 1U);
    EXPECT_EQ(roll.items[0], kept);
}

} // namespace
} // namespace vaskel
