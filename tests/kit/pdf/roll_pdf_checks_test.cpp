/*
 * Tests the checks RollPDFRenderer runs before export. pageRectFromInches turns an inch rectangle
 * into page points. validateFrames rejects trim frames that leave the page, broken artwork values,
 * duplicate ids, overlapping frames and aspect ratios that no longer match the pixels.
 * requireDimensions demands the recorded pixel size. Each test builds layouts with the
 * roll_fixtures helpers, runs a check through frameMessage or thrownMessage, and compares the
 * VaskelError text with an expected string. Tests that compare messages first pin the interface
 * language with a ScopedOverride, because the texts are localized.
 */
#include "kit/pdf/roll_pdf_checks.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vaskel {
namespace {

using RollPDFRenderer::requireDimensions;
using RollPDFRenderer::validateFrames;
using testing::artwork;
using testing::layout;

const std::string invalidFrame = "The artwork lies outside the roll, has invalid dimensions, or does not retain a "
                                 "2.5-inch white border on every side.";
const std::string overlapping = "Artwork images or their white borders overlap. Adjust the roll layout first.";
// Expected result whenever the checked call should not throw; the test treats it as what
// thrownMessage yields when nothing is thrown.
const std::string passes = "no error";

// Builds the expected aspect message with the artwork title inside curly quotes, so a failure can
// be traced to the item that caused it.
std::string distorted(const std::string& title)
{
    return "The layout aspect ratio of “" + title + "” does not match its source. Export was stopped to avoid distortion.";
}

// 60 × 100 inches: room for every layout below.
const Rect roomyPage{0, 0, 60 * 72, 100 * 72};

// Runs validateFrames inside a lambda and returns the text of any VaskelError it throws. The page
// defaults to roomyPage so most cases only vary the roll.
std::string frameMessage(const RollLayout& roll, const Rect& page = roomyPage)
{
    return thrownMessage<VaskelError>([&] { validateFrames(roll, page); });
}

// Takes the artwork by value so shared fixtures such as first stay untouched while each case edits
// its own copy.
RollArtwork changed(RollArtwork art, const std::function<void(RollArtwork&)>& change)
{
    change(art);
    return art;
}

// 20 × 10 inches printed, so the trim frame is 25 × 15 inches (1800 × 1080 points).
RollArtwork landscape(const char* title, double x = 0, double y = 0)
{
    return artwork(title, 2000, 1000, x, y);
}

// Recorded as 3:2 originals while the pixels now say otherwise.
RollArtwork wrongAspect(const char* title, double x, double y)
{
    // The fixture records 3000 × 2000 and the pixel height is then bumped to 2001. Recorded sizes
    // stay 3:2 while the pixels drift, which trips the aspect check but no frame check.
    return changed(artwork(title, 3000, 2000, x, y), [](RollArtwork& art) { art.pixelHeight = 2001; });
}

TEST(RollPDFRenderer, PageRectPutsTheRollStartAtThePageTop)
{
    // The y axis is flipped: the top lands at 720 − 2·72 = 576 points, and the bottom at 576 −
    // 4·72 = 288. x is 1·72 = 72 and the width is 3·72 = 216.
    EXPECT_EQ(RollPDFRenderer::pageRectFromInches({1, 2, 3, 4}, 720), (Rect{72, 288, 216, 288}));
}

TEST(RollPDFRenderer, TrimFrameMayTouchThePageEdgeButNotCrossIt)
{
    // Both values are inches that equal 0.00002 and 0.000005 points. The tolerance must lie
    // between them: the smaller one passes and the larger one fails on every edge.
    constexpr double outside = 0.00002 / 72;
    constexpr double withinTolerance = 0.000005 / 72;
    struct Case { const char* what; double x; double y; double pageWidth; double pageHeight; std::string message; };
    const Case cases[] = {
        {"touching all four edges", 0, 0, 1800, 1080, passes},
        {"within the tolerance left and top", -withinTolerance, -withinTolerance, 1800, 1080, passes},
        {"out on the left", -outside, 0, 1800, 1080, invalidFrame},
        {"out at the top", 0, -outside, 1800, 1080, invalidFrame},
        {"out on the right", 0, 0, 1800 - 0.00002, 1080, invalidFrame},
        {"out at the bottom", 0, 0, 1800, 1080 - 0.00002, invalidFrame},
    };
    // Messages are localized, so English is pinned for the comparisons below.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& c : cases) {
        EXPECT_EQ(frameMessage(layout({landscape("A.jpg", c.x, c.y)}), {0, 0, c.pageWidth, c.pageHeight}), c.message)
            << c.what;
    }
}

TEST(RollPDFRenderer, InvalidArtworkFailsWithTheFrameMessage)
{
    // Every case edits only B, so any failure belongs to the second item while A stays valid.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case { const char* what; std::function<void(RollArtwork&)> change; std::string message; };
    const Case cases[] = {
        {"unchanged", [](RollArtwork&) {}, passes},
        {"quarter turns 4", [](RollArtwork& art) { art.rotationQuarterTurns = 4; }, invalidFrame},
        {"quarter turns -1", [](RollArtwork& art) { art.rotationQuarterTurns = -1; }, invalidFrame},
        {"pixel width 0", [](RollArtwork& art) { art.pixelWidth = 0; }, invalidFrame},
        {"pixel height 0", [](RollArtwork& art) { art.pixelHeight = 0; }, invalidFrame},
        {"printed width 0", [](RollArtwork& art) { art.widthInches = 0; }, invalidFrame},
        {"printed width negative", [](RollArtwork& art) { art.widthInches = -20; }, invalidFrame},
        {"printed width NaN", [](RollArtwork& art) { art.widthInches = std::nan(""); }, invalidFrame},
        {"infinite position", [](RollArtwork& art) { art.yInches = infinity; }, invalidFrame},
        {"infinite original height", [](RollArtwork& art) { art.originalHeightInches = infinity; }, invalidFrame},
        // On the page, but so far out that x + 2.5 inches rounds and the left border is no longer 180 points.
        {"border lost to rounding", [](RollArtwork& art) { art.xInches = 0x1p52; }, invalidFrame},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const Rect page{0, 0, 1e18, 100 * 72};
    for (const Case& c : cases) {
        // B sits at 30, 50 inches, spanning 30–55 by 50–65, clear of A and inside the 100-inch
        // page height.
        const RollLayout roll = layout({landscape("A.jpg"), changed(landscape("B.jpg", 30, 50), c.change)});
        EXPECT_EQ(frameMessage(roll, page), c.message) << c.what;
    }
}

TEST(RollPDFRenderer, TrimFramesMayTouchOrOverlapWithinTheTolerance)
{
    // In points these are 0.000008, below the tolerance, and 0.001, well above it.
    constexpr double tiny = 0.000008 / 72;
    constexpr double visible = 0.001 / 72;
    struct Case { const char* what; double x; double y; std::string message; };
    // The cases show that only a visible overlap on both axes counts. A visible overlap in width
    // alone passes when the height overlap is tiny, yet fails side by side because the heights
    // then overlap fully.
    const Case cases[] = {
        {"shared vertical edge", 25, 0, passes},
        {"shared horizontal edge", 0, 15, passes},
        {"tiny overlap in width", 25 - tiny, 0, passes},
        {"tiny overlap in height", 0, 15 - tiny, passes},
        {"visible overlap in width, tiny in height", 25 - visible, 15 - tiny, passes},
        {"visible overlap in both", 25 - visible, 15 - visible, overlapping},
        {"visible overlap in width, side by side", 25 - visible, 0, overlapping},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& c : cases) {
        const RollLayout roll = layout({landscape("A.jpg"), landscape("B.jpg", c.x, c.y)});
        EXPECT_EQ(frameMessage(roll), c.message) << c.what;
    }
}

TEST(RollPDFRenderer, AspectMustFollowThePixelsInEveryQuarterTurn)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // Quarter turns 0 to 3 are the valid range; 4 and −1 fail as frame errors in the test above.
    for (std::int64_t turns = 0; turns < 4; ++turns) {
        for (std::int64_t pixelHeight : {2000, 2001}) {
            RollArtwork art = artwork("Sunset.tif", 3000, 2000);
            art.rotationQuarterTurns = turns;
            // The width is taken from naturalWidthInches after the turn is set, so only the pixel
            // height separates the passing run from the failing one.
            art.widthInches = art.naturalWidthInches();
            art.pixelHeight = pixelHeight;
            EXPECT_EQ(frameMessage(layout({art})),
                      pixelHeight == 2000 ? passes : distorted("Sunset.tif"))
                << turns << " turns, " << pixelHeight << " pixels high";
        }
    }
}

TEST(RollPDFRenderer, FirstFailureInItemOrderEndsTheWalk)
{
    const RollArtwork first = landscape("A.jpg");
    const RollArtwork overlapsFirst = landscape("B.jpg", 10, 5);
    // C lies well clear of A but copies A's id, so its failure can only come from the duplicate
    // id, which reports the frame message.
    const RollArtwork farDuplicate = changed(landscape("C.jpg", 30, 60), [&](RollArtwork& art) { art.id = first.id; });
    const RollArtwork skewed = wrongAspect("D.jpg", 25, 20);
    // E overlaps A and has a wrong aspect. Within one item the aspect message wins, so aspect is
    // checked before overlap.
    const RollArtwork skewedOverFirst = wrongAspect("E.jpg", 5, 5);
    struct Case { const char* what; std::vector<RollArtwork> items; std::string message; };
    // An empty layout throws nothing. In the other cases the earliest failing item decides the
    // message, whatever kind of failure the later ones carry.
    const Case cases[] = {
        {"empty layout", {}, passes},
        {"duplicate id far away, then aspect", {first, farDuplicate, skewed}, invalidFrame},
        {"aspect, then duplicate id", {first, skewed, farDuplicate}, distorted("D.jpg")},
        {"overlap, then aspect", {first, overlapsFirst, skewed}, overlapping},
        {"aspect, then overlap", {first, skewed, overlapsFirst}, distorted("D.jpg")},
        {"aspect and overlap in one artwork", {first, skewedOverFirst}, distorted("E.jpg")},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& c : cases) {
        EXPECT_EQ(frameMessage(layout(c.items)), c.message) << c.what;
    }
}

TEST(RollPDFRenderer, RequireDimensionsWantsTheRecordedPixelsExactly)
{
    struct Case { std::int64_t recordedWidth; std::int64_t recordedHeight; std::int64_t width; std::int64_t height; bool passes; };
    // A swapped 2000 × 3000 still fails: the check compares width and height directly with no
    // allowance for rotation.
    const Case cases[] = {
        {3000, 2000, 3000, 2000, true},
        {3000, 2000, 2000, 3000, false},
        {3000, 2000, 3000, 2001, false},
        {3000, 2000, 2999, 2000, false},
        {1000, 1000, 1000, 1000, true},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& c : cases) {
        const RollArtwork art = artwork("Sunset.tif", c.recordedWidth, c.recordedHeight);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { requireDimensions(art, c.width, c.height); }),
                  c.passes ? passes
                           : "Pixel dimensions of “Sunset.tif” changed after import. Export was stopped. Import the "
                             "artwork again.")
            << c.width << " × " << c.height;
    }
}

TEST(RollPDFRenderer, MessagesInBothLanguages)
{
    struct Case { VaskelLanguage language; std::string frame; std::string overlap; std::string aspect; std::string pixels; };
    const Case cases[] = {
        {VaskelLanguage::english, invalidFrame, overlapping, distorted("D.jpg"),
         "Pixel dimensions of “D.jpg” changed after import. Export was stopped. Import the artwork again."},
        {VaskelLanguage::simplifiedChinese, "作品排版超出卷纸、包含无效尺寸，或未保留四边各 2.5 英寸白边。",
         "作品的白边或画面相互重叠；请先调整卷纸排版。", "作品“D.jpg”的排版比例与原图不一致；已停止导出以避免拉伸。",
         "作品“D.jpg”的像素尺寸在导入后发生变化，已停止导出；请重新导入。"},
    };
    const RollArtwork first = landscape("A.jpg");
    // Four quarter turns are out of range, giving the frame message even though B is placed clear
    // of A.
    const RollArtwork turnedTooFar = changed(landscape("B.jpg", 30, 0), [](RollArtwork& art) { art.rotationQuarterTurns = 4; });
    const RollArtwork skewed = wrongAspect("D.jpg", 0, 30);
    for (const Case& c : cases) {
        // Each language is pinned only for its own loop iteration.
        const VaskelLanguage::ScopedOverride language(c.language);
        EXPECT_EQ(frameMessage(layout({first, turnedTooFar})), c.frame);
        // C at 10, 10 inches lies inside A's frame, which spans 0–25 by 0–15.
        EXPECT_EQ(frameMessage(layout({first, landscape("C.jpg", 10, 10)})), c.overlap);
        EXPECT_EQ(frameMessage(layout({first, skewed})), c.aspect);
        // skewed records 3000 × 2001 pixels, so being handed 3000 × 2000 counts as changed pixels.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { requireDimensions(skewed, 3000, 2000); }), c.pixels);
    }
}

} // namespace
} // namespace vaskel
