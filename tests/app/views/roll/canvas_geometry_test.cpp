/*
 * Tests CanvasGeometry, which maps a roll layout to pixel positions on the canvas. It takes an
 * offered width, a zoom, an optional frozen length, an optional selected artwork id and a caption
 * height of 14. The tests cover the scale, the ruler marks and their labels, the roll, its area
 * and caption, the artwork layers, pictures and handles, and hit testing. Numbers are in pixels
 * unless named inches. With the 648 width the roll is 600 pixels wide, 10 per inch, and its origin
 * sits at (28, 24).
 */
#include "roll_model_fixture.h"

#include "app/views/roll/canvas_geometry.h"
#include "kit/layout/roll_artwork.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::makeArtwork;

// The width that gives 10 pixels per inch to a 60-inch roll at zoom 1.
constexpr double fitsTenPerInch = 648;

// Keeps only each mark's inch value, so a whole label list can be compared with plain numbers.
std::vector<double> inches(const std::vector<CanvasGeometry::Mark>& marks)
{
    std::vector<double> values;
    for (const CanvasGeometry::Mark& mark : marks) {
        values.push_back(mark.inches);
    }
    return values;
}

TEST(CanvasGeometry, ScaleFitsTheRollIntoTheOfferedWidthThenZooms)
{
    struct Case {
        double offered;
        double rollWidth;
        double zoom;
        double scale;
    };
    // A NaN offered width still gives a scale: the fit part falls back to one pixel per inch
    // before the zoom is applied.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // The cases show the fitted scale never drops below one pixel per inch and the zoom then
    // multiplies it. At 108 offered, 60 pixels are left for 60 inches, so the fit is 1 and zoom 3
    // gives 3. At 100 and 20 the width is too narrow, so the floor of 1 holds.
    for (const Case& theCase : {Case{fitsTenPerInch, 60, 1, 10}, Case{fitsTenPerInch, 60, 2, 20},
                                Case{fitsTenPerInch, 60, 0.5, 5}, Case{100, 60, 1, 1}, Case{100, 60, 2, 2},
                                Case{48 + 60, 60, 3, 3}, Case{20, 60, 1, 1}, Case{notANumber, 60, 1.25, 1.25}}) {
        EXPECT_EQ(CanvasGeometry::scaleFor(theCase.offered, theCase.rollWidth, theCase.zoom), theCase.scale)
            << theCase.offered << " " << theCase.zoom;
    }
}

TEST(CanvasGeometry, HorizontalMarksEveryFiveInchesAndTheWidthLabelledEightPixelsInsideTheEnds)
{
    // A 60-inch roll at 10 pixels per inch; the frozen length and the selection are left empty.
    const CanvasGeometry geometry(appendedLayout({20}), fitsTenPerInch, 1, std::nullopt, std::nullopt, 14);
    const std::vector<CanvasGeometry::Mark> labels = geometry.horizontalLabels();
    // Marks every 5 inches from 0 to 60 inclusive make 13 labels.
    ASSERT_EQ(labels.size(), 13U);
    for (std::size_t index = 0; index < labels.size(); ++index) {
        EXPECT_EQ(labels[index].inches, 5.0 * double(index));
        EXPECT_EQ(labels[index].centre.y(), 12);
    }
    // The end labels are pulled 8 pixels inward so they stay on the roll. The labels between them
    // sit exactly at inches times scale, so 5 inches lands at 50.
    EXPECT_EQ(labels.front().centre.x(), CanvasGeometry::rulerWidth + 8);
    EXPECT_EQ(labels[1].centre.x(), CanvasGeometry::rulerWidth + 50);
    EXPECT_EQ(labels.back().centre.x(), CanvasGeometry::rulerWidth + 600 - 8);

    // When the width is not a multiple of 5, the width itself is added as the last mark, so the
    // far edge is always labelled.
    EXPECT_EQ(CanvasGeometry::horizontalMarks(44.5), (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35, 40, 44.5}));
    EXPECT_EQ(CanvasGeometry::horizontalMarks(5.5), (std::vector<double>{0, 5, 5.5}));
    // A width that is not finite gives no marks at all, rather than an endless loop.
    EXPECT_TRUE(CanvasGeometry::horizontalMarks(std::numeric_limits<double>::infinity()).empty());
    // Under a German locale, the message text for the appended 44.5 mark uses a decimal comma.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(formatInchesForMessage(CanvasGeometry::horizontalMarks(44.5).back()), QStringLiteral("44,5"));
}

TEST(CanvasGeometry, LegibleLabelsLeaveOutThoseThatWouldTouchAndKeepBothEnds)
{
    struct Case {
        const char* name;
        std::vector<double> centres;
        double extent;
        Qt::Orientation axis;
        std::vector<std::size_t> kept;
    };
    // Each label's extent is taken along the axis. Labels are dropped when they would touch the
    // last one kept, but the first and last are always kept. In "the last crowds its neighbour
    // out", 20 and 22 collide, so 20 goes to keep the end mark. At 12 apart with extent 8 there is
    // a 4-pixel gap and all three stay. At 10 apart the gap is 2 and every other label is dropped.
    const Case cases[] = {
        {"apart", {0, 10, 20, 30, 40}, 4, Qt::Horizontal, {0, 1, 2, 3, 4}},
        {"every other one touches", {0, 10, 20, 30, 40}, 8, Qt::Horizontal, {0, 2, 4}},
        {"exactly the gap apart", {0, 12, 24}, 8, Qt::Horizontal, {0, 1, 2}},
        {"the last crowds its neighbour out", {0, 10, 20, 22}, 4, Qt::Horizontal, {0, 1, 3}},
        {"the ends overlap", {0, 1}, 8, Qt::Horizontal, {0, 1}},
        {"down the side", {0, 10, 20, 30, 40}, 15, Qt::Vertical, {0, 2, 4}},
        {"one", {0}, 8, Qt::Horizontal, {0}},
        {"none", {}, 8, Qt::Horizontal, {}},
    };
    for (const Case& theCase : cases) {
        std::vector<CanvasGeometry::Mark> labels;
        for (const double centre : theCase.centres) {
            labels.push_back({centre, theCase.axis == Qt::Horizontal ? QPointF(centre, 12) : QPointF(13, centre)});
        }
        // Every label gets the same extent, so only the spacing decides.
        const std::vector<double> extents(labels.size(), theCase.extent);
        EXPECT_EQ(CanvasGeometry::legibleLabels(labels, extents, theCase.axis), theCase.kept) << theCase.name;
    }
}

TEST(CanvasGeometry, VerticalStepGrowsByPowersOfTenWithTheLength)
{
    struct Case {
        double length;
        double step;
        std::size_t marks;
        double last;
    };
    // The step is 5 below 1000 inches. From there it is a power of ten two digits below the
    // length: 10 for four digits, 100 for five, 1000 for six. That keeps the mark count near 1000
    // at most, for example 9999 gives 1000 marks and 10000 gives 101. The last mark is the largest
    // multiple of the step, so 999 ends at 995 and the length itself is not added.
    for (const Case& theCase : {Case{0, 5, 1, 0}, Case{4.9, 5, 1, 0}, Case{120, 5, 25, 120}, Case{999, 5, 200, 995},
                                Case{1000, 10, 101, 1000}, Case{1200, 10, 121, 1200}, Case{9999, 10, 1000, 9990},
                                Case{10000, 100, 101, 10000}, Case{250000, 1000, 251, 250000}}) {
        EXPECT_EQ(CanvasGeometry::verticalStep(theCase.length), theCase.step) << theCase.length;
        const std::vector<double> marks = CanvasGeometry::verticalMarks(theCase.length);
        ASSERT_EQ(marks.size(), theCase.marks) << theCase.length;
        EXPECT_EQ(marks.front(), 0) << theCase.length;
        EXPECT_EQ(marks.back(), theCase.last) << theCase.length;
    }
    // NaN, infinite and negative lengths give no vertical marks, while a length of 0 still gives
    // the single 0 mark.
    for (const double unmarked : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0}) {
        EXPECT_TRUE(CanvasGeometry::verticalMarks(unmarked).empty()) << unmarked;
    }
}

TEST(CanvasGeometry, VerticalLabelsFollowTheLiveLengthAndTheFirstSitsSevenPixelsDown)
{
    RollLayout layout = appendedLayout({20});
    // Moving the artwork down to 105 inches makes the live length about 123.3 inches.
    layout.items[0].yInches = 105;
    ASSERT_DOUBLE_EQ(layout.lengthInches(), 105 + 20 * 2.0 / 3 + 5);
    // The frozen 400 enlarges the area but must not add marks past the live length.
    const CanvasGeometry geometry(layout, fitsTenPerInch, 1, 400.0, std::nullopt, 14);
    const std::vector<CanvasGeometry::Mark> labels = geometry.verticalLabels();
    // 123.3 rounded down to the 5-inch step gives 120.
    EXPECT_EQ(inches(labels).back(), 120);
    // The first vertical label is nudged 7 pixels down from the roll top. Later labels sit at
    // inches times scale, so 5 inches gives 50.
    EXPECT_EQ(labels[0].centre, QPointF(13, CanvasGeometry::rulerHeight + 7));
    EXPECT_EQ(labels[1].centre, QPointF(13, CanvasGeometry::rulerHeight + 50));
}

TEST(CanvasGeometry, AFrozenLengthKeepsTheAreaWhileTheRollAndItsEndFollowTheLiveLength)
{
    const RollLayout layout = appendedLayout({20});
    const double live = layout.lengthInches();
    struct Case {
        std::optional<double> frozen;
        double displayed;
    };
    // A frozen length only ever grows what is shown: the displayed length is the frozen value when
    // it is longer and the live length otherwise, as live minus 3 shows.
    for (const Case& theCase : {Case{std::nullopt, live}, Case{live + 30, live + 30}, Case{live - 3, live}}) {
        const CanvasGeometry geometry(layout, fitsTenPerInch, 1, theCase.frozen, std::nullopt, 14);
        EXPECT_EQ(geometry.displayedLengthInches(), theCase.displayed);
        // The area follows the displayed length, while the roll rectangle and its end line below
        // follow the live length.
        EXPECT_EQ(geometry.rollArea(), QRectF(28, 24, 600, 10 * theCase.displayed));
        EXPECT_EQ(geometry.roll(), QRectF(28, 24, 600, 10 * live));
        EXPECT_EQ(geometry.rollEnd(), QLineF(28, 24 + 10 * live, 628, 24 + 10 * live));
        // The caption sits 8 pixels under the area, has the caption height of 14 and is as wide as
        // the roll.
        EXPECT_EQ(geometry.caption(), QRectF(28, 24 + 10 * theCase.displayed + 8, 600, 14));
        // The content adds a 16-pixel margin to the right and below the caption, so 28 + 600 + 16
        // = 644 wide.
        EXPECT_EQ(geometry.contentSize(), QSizeF(28 + 600 + 16, 24 + 10 * theCase.displayed + 8 + 14 + 16));
    }
}

TEST(CanvasGeometry, ArtworkLayerPictureAndFitBoxFollowTheUprightReferenceSize)
{
    // 20 × 30 inches upright, and the same artwork stored turned a quarter from 30 × 20.
    RollLayout layout;
    // Both items are 20 inches wide. The second stores 9000 × 6000 pixels with one quarter turn,
    // so upright it is 20 × 30 like the first.
    layout.items = {makeArtwork("upright", 20, 0, 0, 6000, 9000), makeArtwork("turned", 20, 30, 0, 9000, 6000, 1)};
    const CanvasGeometry geometry(layout, fitsTenPerInch, 1, std::nullopt, layout.items[1].id, 14);
    ASSERT_EQ(geometry.artworks().size(), 2U);
    const QPointF origin = geometry.rollOrigin();
    const CanvasGeometry::Artwork& upright = geometry.artworks()[0];
    // The layer is the 200 × 300 picture with 25 pixels on every side.
    EXPECT_EQ(upright.layer.size(), QSizeF(250, 350));
    EXPECT_EQ(upright.layer.center() - origin, QPointF(125, 175));
    // The picture is offset 25 pixels into the layer, which starts at the item's place on the
    // roll.
    EXPECT_EQ(upright.picture, QRectF(origin + QPointF(25, 25), QSizeF(200, 300)));
    EXPECT_EQ(upright.fitBox, QSizeF(200, 300));
    EXPECT_FALSE(upright.selected);
    EXPECT_FALSE(upright.handle);

    const CanvasGeometry::Artwork& turned = geometry.artworks()[1];
    EXPECT_EQ(turned.layer.size(), QSizeF(250, 350));
    EXPECT_EQ(turned.picture.size(), QSizeF(200, 300));
    // The fit box keeps the stored orientation, swapped from the upright picture, so the preview
    // is scaled before it is rotated.
    EXPECT_EQ(turned.fitBox, QSizeF(300, 200));
    EXPECT_EQ(turned.quarterTurns, 1);
    // The 30 × 20 preview fills the box before it is turned upright.
    EXPECT_EQ(CanvasGeometry::fitted(QSizeF(900, 600), turned.fitBox), QSizeF(300, 200));
    // fitted keeps the aspect ratio inside the box: a square 900 preview is limited by the 200
    // height.
    EXPECT_EQ(CanvasGeometry::fitted(QSizeF(900, 900), turned.fitBox), QSizeF(200, 200));
    EXPECT_TRUE(turned.selected);
    ASSERT_TRUE(turned.handle);
    // The 28-pixel square handle sits in the bottom-right corner of the selected layer; unselected
    // artworks have none.
    EXPECT_EQ(*turned.handle, QRectF(turned.layer.bottomRight() - QPointF(28, 28), QSizeF(28, 28)));
}

TEST(CanvasGeometry, HitTestTakesHandlesFirstThenTheTopmostArtworkAsDrawn)
{
    // B lies over the lower right of A; C stands apart. The selected one of A and B is drawn above
    // the other, and its handle with it.
    RollLayout layout;
    // A's layer covers 0 to 250 pixels and B's starts at 200, so they overlap in the band from 200
    // to 250. C starts at 400.
    layout.items = {makeArtwork("A", 20, 0, 0, 3000, 3000), makeArtwork("B", 20, 20, 20, 3000, 3000),
                    makeArtwork("C", 10, 40, 0, 3000, 3000)};
    const auto& a = layout.items[0];
    const auto& b = layout.items[1];
    using Hit = CanvasGeometry::Hit;
    using Part = CanvasGeometry::Part;
    // Each of A and B is selected in turn, so the shared band at (210, 210) always goes to the
    // selected one, drawn on top.
    for (const QUuid& selection : {a.id, b.id}) {
        const CanvasGeometry geometry(layout, fitsTenPerInch, 1, std::nullopt, selection, 14);
        const QPointF origin = geometry.rollOrigin();
        const CanvasGeometry::Artwork* selected = geometry.selectedArtwork();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->id, selection);
        const QRectF handle = *selected->handle;
        struct Case {
            QPointF point;
            std::optional<Hit> hit;
        };
        // The handle is tested before any body. Point (590, 5) is on the roll but hits no layer,
        // and (5, 5) lies in the ruler, outside the roll.
        for (const Case& theCase : {Case{origin + QPointF(10, 10), Hit{a.id, Part::body}},
                                    Case{handle.center(), Hit{selection, Part::handle}},
                                    Case{origin + QPointF(210, 210), Hit{selection, Part::body}},
                                    Case{origin + QPointF(340, 340), Hit{b.id, Part::body}},
                                    Case{origin + QPointF(455, 5), Hit{layout.items[2].id, Part::body}},
                                    Case{origin + QPointF(590, 5), std::nullopt}, Case{QPointF(5, 5), std::nullopt}}) {
            EXPECT_EQ(geometry.hitTest(theCase.point), theCase.hit) << theCase.point.x() << "," << theCase.point.y();
        }
    }
    // With no selection there is no selected artwork and so no handle.
    EXPECT_EQ(CanvasGeometry(layout, fitsTenPerInch, 1, std::nullopt, std::nullopt, 14).selectedArtwork(), nullptr);
}

TEST(CanvasGeometry, ALengthThatIsNotANumberDrawsTheRollWithoutMarks)
{
    RollLayout layout = appendedLayout({20, 10});
    // An infinite width on the second item makes the live length NaN.
    layout.items[1].widthInches = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(std::isnan(layout.lengthInches()));
    for (const std::optional<double> frozen : {std::optional<double>(), std::optional<double>(40)}) {
        const CanvasGeometry geometry(layout, fitsTenPerInch, 1, frozen, std::nullopt, 14);
        EXPECT_TRUE(geometry.verticalLabels().empty());
        // A NaN live length gives a zero-height roll and no vertical marks, even when a frozen
        // length is given.
        EXPECT_EQ(geometry.roll().height(), 0);
        const QSizeF content = geometry.contentSize();
        EXPECT_TRUE(std::isfinite(content.width()) && std::isfinite(content.height()));
        // The artwork with the infinite width is left out, and the one before it is still drawn.
        ASSERT_EQ(geometry.artworks().size(), 1U) << "the artwork that has no place is not drawn";
        EXPECT_EQ(geometry.artworks()[0].id, layout.items[0].id);
    }
}

} // namespace
} // namespace vaskel
