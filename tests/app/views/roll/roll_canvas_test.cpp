/*
 * Exercises the roll canvas through a CanvasScreen fixture: the empty prompt, accessibility names,
 * zoom and scrolling, how the model's preview sizes follow what the canvas draws and shows, ruler
 * labels, the pixels of outlines, trim dashes, placeholders and turned previews, and pointer
 * gestures that move, resize and select artworks. Most cases put a layout into the model with
 * placeRoll and call settle so queued updates reach the widgets. They then read the model, the
 * canvas geometry or a grabbed image. TEST_P cases run once per language and compare texts through
 * text(chinese, english). The CanvasGestures fixture places two squares at 10 pixels per inch
 * before each gesture case.
 */
#include "canvas_screen.h"
#include "roll_view_fixture.h"
#include "view_harness.h"

#include "app/views/roll/artwork_row_delegate.h"
#include "app/views/roll/roll_board_view.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/vaskel_theme.h"
#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "kit/layout/roll_interaction.h"
#include "printcore/error_text.h"

#include "image_writers.h"
#include "qstring_printer.h"
#include "test_files.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::CanvasScreen;
using testing::LanguageTest;
using testing::Pointer;
using testing::appendedLayout;
using testing::makeArtwork;
using testing::pixelPreviewOf;
using testing::placeRoll;
using testing::saveScreenshot;
using testing::settle;

// Read once; isAccent compares pixels to it exactly, so a blended or antialiased edge pixel does
// not count as accent.
const QColor accent = VaskelTheme::accent.color();

// Whether turning the mouse wheel down over the area scrolls it.
bool wheelScrolls(QScrollArea& area)
{
    // The value before the wheel event is the baseline; a disabled bar, or one already at its
    // maximum, leaves it unchanged and the result is false.
    const int before = area.verticalScrollBar()->value();
    const QPointF centre = QRectF(area.viewport()->rect()).center();
    // An angle delta of (0, -120) is one standard wheel notch towards the user, which scrolls
    // down; the event is aimed at the viewport's centre in both local and global coordinates.
    QWheelEvent wheel(centre, area.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the scroll bar can be compared on the next line without
    // settling.
    QCoreApplication::sendEvent(area.viewport(), &wheel);
    return area.verticalScrollBar()->value() != before;
}

bool isAccent(const QImage& image, QPointF at)
{
    // toPoint rounds, so a sample at 127.6 reads pixel 128.
    return image.pixelColor(at.toPoint()) == accent;
}

// What the window shows of `widget` as last painted there (grab() would paint it afresh).
QImage onScreen(const QWidget& widget)
{
    const QWidget& window = *widget.window();
    // mapTo gives the widget's top left in window coordinates, so copying that rectangle out of
    // the window's grab keeps only the widget's pixels.
    return window.screen()->grabWindow(window.winId()).toImage().copy(QRect(widget.mapTo(&window, QPoint()), widget.size()));
}

// Square artworks on a 60-inch roll: A (10 inches) at x = 10, B (15 inches) at x = 30, both at the
// roll start; A has a blue preview, B none; A is selected.
RollLayout placeTwoSquares(VaskelModel& model)
{
    RollLayout layout;
    // makeArtwork takes a title, the width in inches, x and y in inches, and the pixel size of the
    // original.
    layout.items = {makeArtwork("A", 10, 10, 0, 3000, 3000), makeArtwork("B", 15, 30, 0, 3000, 3000)};
    // Only A is given a preview, so B is drawn with the placeholder; the last argument selects A.
    placeRoll(model, layout, {{layout.items[0].id, pixelPreviewOf(layout.items[0], qRgb(30, 60, 200))}},
              layout.items[0].id);
    return layout;
}

// Every TEST_P below runs once per language, VASKEL_PER_LANGUAGE providing the instances.
class RollCanvas : public LanguageTest {};
VASKEL_PER_LANGUAGE(RollCanvas);

TEST_P(RollCanvas, AnEmptyRollShowsThePromptWhoseImportIsOffWhileBusy)
{
    CanvasScreen screen;
    RollBoardView& board = screen.board();
    // With no artworks the board's stacked pages show the empty prompt rather than the scroll
    // area.
    EXPECT_EQ(board.pages().currentWidget(), &board.emptyPage());
    EXPECT_EQ(board.emptyTitle().text(), QStringLiteral("60") + text(" 英寸卷布画板", "-inch Roll Canvas"));
    EXPECT_EQ(board.importButton().text(), text("加入作品…", "Add Artwork…"));
    EXPECT_TRUE(board.importButton().isEnabled());
    saveScreenshot(screen.shell.window(), QStringLiteral("roll-canvas-empty"));
    {
        // The hold keeps the model busy for as long as it lives; leaving the block ends it, and
        // the button is checked enabled again after that.
        const BusyHold busy = screen.shell.model.holdBusy();
        // Settling first lets the busy state reach the button before it is read.
        settle();
        EXPECT_FALSE(board.importButton().isEnabled());
    }
    settle();
    EXPECT_TRUE(board.importButton().isEnabled());
    // The click records a request with the fake file dialogs instead of opening one, so the title
    // can be checked.
    QTest::mouseClick(&board.importButton(), Qt::LeftButton);
    ASSERT_EQ(screen.shell.fileDialogs.requests.size(), 1U);
    EXPECT_EQ(screen.shell.fileDialogs.requests[0].title, text("加入更多作品到同一卷布", "Add More Artworks to This Roll"));

    // Once a layout with one 20-inch artwork is placed, the board switches from the prompt to the
    // scroll area.
    placeRoll(screen.shell.model, appendedLayout({20}));
    settle();
    EXPECT_EQ(board.pages().currentWidget(), &board.scrollArea());
    EXPECT_EQ(board.scrollArea().focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(screen.canvas().focusPolicy(), Qt::TabFocus) << "reached by Tab, never taken by a click";
}

TEST_P(RollCanvas, TheCanvasAndEachArtworkNameThemselves)
{
    CanvasScreen screen;
    const RollLayout layout = appendedLayout({20});
    placeRoll(screen.shell.model, layout);
    settle();
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&screen.canvas());
    ASSERT_NE(canvas, nullptr);
    // 18.333 is the artwork's 13.333333 inches plus the 5 inches its trim frame adds, as with the
    // 8 × 12 artworks framed 13 × 17 further down.
    EXPECT_EQ(canvas->text(QAccessible::Name),
              text("60 英寸卷布画板，导出长度 18.333 英寸，1 幅作品", "60-inch roll canvas, export length 18.333 inches, 1 artworks"));
    ASSERT_EQ(canvas->childCount(), 1);
    QAccessibleInterface* artwork = canvas->child(0);
    ASSERT_NE(artwork, nullptr);
    EXPECT_EQ(artwork->text(QAccessible::Name),
              text("A，画面 20.00 乘 13.333333 英寸，手裁框左侧 0.0，距卷首 0.0 英寸",
                   "A, artwork 20.00 by 13.333333 inches, trim frame 0.0 inches from the left and 0.0 inches from the "
                   "roll start"));
    EXPECT_EQ(canvas->indexOfChild(artwork), 0);
    EXPECT_EQ(artwork->parent(), canvas);
    EXPECT_FALSE(artwork->state().selected);

    // A null y moves the artwork only across, to 3.25 inches, which the name then reports.
    screen.shell.model.moveArtwork(layout.items[0].id, 3.25, std::nullopt);
    // The selection is set through the test access rather than by a click, so only the accessible
    // state is at stake.
    VaskelModelTestAccess::setSelectedArtworkID(screen.shell.model, layout.items[0].id);
    settle();
    EXPECT_TRUE(artwork->text(QAccessible::Name).contains(QStringLiteral(" 3.25")));
    EXPECT_TRUE(artwork->state().selected);
    const QRect drawn = artwork->rect();
    // A hit test at the centre of the rectangle the artwork reports must find that same child, so
    // the reported rectangle matches where it is drawn.
    EXPECT_EQ(canvas->childAt(drawn.center().x(), drawn.center().y()), artwork);
}

TEST_P(RollCanvas, ThreeArtworksAtFitWidthAndAtTwiceTheZoomScrolled)
{
    // The named fixture restores a saved window with three artworks and their previews.
    CanvasScreen screen(ScreenshotFixture::named("three-artworks"));
    VaskelModel& model = screen.shell.model;
    ASSERT_EQ(model.rollLayout().items.size(), 3U);
    screen.shell.window().resize(1600, 1300);
    settle();
    // The window restored the previews; the last artwork is turned a quarter.
    for (const RollArtwork& artwork : model.rollLayout().items) {
        EXPECT_NE(model.metadata(artwork), nullptr) << artwork.title.toStdString();
    }
    saveScreenshot(screen.shell.window(), QStringLiteral("roll-canvas-three-artworks"));
    QScrollArea& area = screen.board().scrollArea();
    // Scrolling to the maximum shows the roll's end for the second screenshot.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    settle();
    saveScreenshot(screen.shell.window(), QStringLiteral("roll-canvas-roll-end"));
    // At zoom 1 the scale fits the roll's width to the view; later scales are compared against it.
    const double fitted = screen.canvas().geometry()->scale();

    model.setRollZoom(2);
    settle();
    // Doubling a double is exact, which is why an exact comparison holds at zoom 2.
    EXPECT_EQ(screen.canvas().geometry()->scale(), 2 * fitted);
    // Only a canvas wider than the viewport has horizontal scroll range, so zoom 2 must have made
    // it wider.
    ASSERT_GT(area.horizontalScrollBar()->maximum(), 0);
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 3);
    settle();
    saveScreenshot(screen.shell.window(), QStringLiteral("roll-canvas-zoom-200-scrolled"));
}

// The canvas tells the model how finely it draws and which part of the roll it shows, the list the
// size of its thumbnails; the previews follow the zoom both ways.
TEST(RollCanvasPreviews, FollowTheZoomAndWhatTheCanvasShows)
{
    CanvasScreen screen(ScreenshotFixture::named("three-artworks"));
    VaskelModel& model = screen.shell.model;
    settle();
    const RollCanvasWidget& canvas = screen.canvas();
    const double ratio = canvas.devicePixelRatioF();
    // The smallest preview side the artwork list needs for its thumbnails at this pixel ratio; the
    // model is told it as leastSide.
    const auto least = std::uint32_t(ArtworkRowDelegate::thumbnailPixels(ratio));
    EXPECT_EQ(model.previewView().leastSide, least);
    // The longer edge of the preview raster, the side compared with the drawn size.
    const auto side = [&model](const RollArtwork& artwork) {
        const Raster& preview = model.metadata(artwork)->preview;
        return double(std::max(preview.width, preview.height));
    };
    // At least as fine as drawn (or the whole original), at most a quarter finer.
    const auto expectPreviewsAsDrawn = [&](const char* when) {
        // Scale times device pixel ratio gives physical pixels per inch: at scale 10 and ratio 2,
        // density 20, so a 15-inch artwork needs a preview side of at least 300 and at most 375.
        const double density = canvas.geometry()->scale() * ratio;
        EXPECT_EQ(model.previewView().visiblePixelsPerInch, density) << when;
        EXPECT_FALSE(model.rollPreviewsFitting()) << when;
        for (const RollArtwork& artwork : model.rollLayout().items) {
            const double inches = std::max(artwork.widthInches, artwork.heightInches());
            // The lower bound falls back to the original's longer side when the original has fewer
            // pixels than the drawing needs.
            EXPECT_GE(side(artwork), std::min(double(std::max(artwork.pixelWidth, artwork.pixelHeight)), std::ceil(density * inches)))
                << when;
            // The upper bound never drops below the thumbnail size, since the list needs that much
            // whatever the canvas draws.
            EXPECT_LE(side(artwork), std::max(double(least), std::ceil(1.25 * density * inches))) << when;
        }
    };
    expectPreviewsAsDrawn("at the roll's width");
    // The first artwork is the reference for checking that zooming in enlarges a preview and
    // zooming back restores it.
    const RollArtwork& harbour = model.rollLayout().items.front();
    const double fitted = side(harbour);

    model.setRollZoom(CanvasGeometry::largestZoom);
    settle();
    expectPreviewsAsDrawn("zoomed in");
    EXPECT_GT(side(harbour), fitted);
    QScrollArea& area = screen.board().scrollArea();
    // Scrolling to the middle of both axes moves the shown part away from the origin, so the next
    // checks test the mapping, not zeros.
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    settle();
    const double scale = canvas.geometry()->scale();
    const QPointF origin = canvas.geometry()->rollOrigin();
    ASSERT_TRUE(model.previewView().visibleInches.has_value());
    const Rect shown = *model.previewView().visibleInches;
    // Inches times scale plus the roll's origin give canvas pixels; the left and top of what the
    // model is told must land exactly on the scroll positions.
    EXPECT_DOUBLE_EQ(shown.x * scale + origin.x(), area.horizontalScrollBar()->value());
    EXPECT_DOUBLE_EQ(shown.y * scale + origin.y(), area.verticalScrollBar()->value());
    // The shown size in inches times the scale must equal the viewport, so the model hears exactly
    // the visible part.
    EXPECT_DOUBLE_EQ(shown.width * scale, area.viewport()->width());
    EXPECT_DOUBLE_EQ(shown.height * scale, area.viewport()->height());

    model.setRollZoom(1);
    settle();
    expectPreviewsAsDrawn("back at the roll's width");
    // Back at zoom 1 the preview returns to exactly its fitted side, not something between.
    EXPECT_EQ(side(harbour), fitted);
}

// Zoomed in on a long roll, the canvas's density reaches only the artworks near what it shows, the
// others keep the roll's width; scrolled to the roll's end, those passed are given back beyond the
// bound of the finer previews kept; back at the roll's width, every preview is as before.
TEST(RollCanvasPreviews, AreFineOnlyNearWhatTheCanvasShows)
{
    CanvasScreen screen;
    VaskelModel& model = screen.shell.model;
    // 40 artworks 8 × 12 inches (trim frames 13 × 17) from 400 × 600-pixel JPEGs, four to a row:
    // a roll 170 inches long.
    RollLayout layout;
    layout.widthInches = 60;
    // Each JPEG differs by its blue sample, and 400 × 600 pixels at 50 per inch makes 8 × 12
    // inches.
    for (int index = 0; index < 40; ++index) {
        const fs::path file = screen.shell.folder() / "originals" / (std::to_string(index) + ".jpg");
        testing::writeFile(file, testing::writeJpeg({.width = 400,
                                                     .height = 600,
                                                     .samples = testing::solid({90, 140, std::uint16_t(index * 6)}),
                                                     .jfif = testing::JfifDensity{.unit = 1, .x = 50, .y = 50}}));
        layout.items.push_back(RollArtwork::make(QUuid::createUuid(), testing::urlOf(file), std::nullopt, 400, 600, 8, 12, 8,
                                                 13.0 * (index % 4), 17.0 * (index / 4), 0));
    }
    // No previews are given and the first artwork is selected.
    placeRoll(model, layout, {}, layout.items.front().id);
    // A tenth of an inch a pixel at the roll's width: previews 150 pixels tall there, 450 at the
    // largest zoom (drawn 360).
    screen.fitScale(10);
    model.restoreRollPreviews(true);
    settle();
    const auto side = [&model](const RollArtwork& artwork) { return model.metadata(artwork)->preview.height; };
    const auto withinReach = [&model](const RollArtwork& artwork) {
        const Rect shown = *model.previewView().visibleInches;
        // The reach is the shown rectangle grown by its own width and height on every side: shown
        // at x = 10 with width 20 reaches from x = -10 to 50.
        const Rect reach{shown.x - shown.width, shown.y - shown.height, 3 * shown.width, 3 * shown.height};
        const Rect trim = artwork.trimRectInches();
        // Strict comparisons mean a trim frame that only touches the reach's edge is outside it.
        return trim.minX() < reach.maxX() && reach.minX() < trim.maxX() && trim.minY() < reach.maxY() && reach.minY() < trim.maxY();
    };
    // How many previews are fine for the largest zoom, checking that zoomed in those within reach
    // are, and that the others are at the roll's width unless `kept`.
    const auto finePreviews = [&](const char* when, bool zoomed, bool kept) {
        int fine = 0;
        for (const RollArtwork& artwork : model.rollLayout().items) {
            // 360, the height drawn at the largest zoom, is the threshold for a fine preview;
            // anything smaller must be exactly the roll's-width 150.
            if (side(artwork) >= 360) {
                ++fine;
                // Outside the reach a fine preview is allowed only when kept from earlier.
                EXPECT_TRUE(kept || withinReach(artwork)) << when << " " << artwork.yInches;
            } else {
                EXPECT_FALSE(zoomed && withinReach(artwork)) << when << " " << artwork.yInches;
                EXPECT_EQ(side(artwork), 150U) << when << " " << artwork.yInches;
            }
        }
        return fine;
    };
    // At the roll's width nothing is fine yet.
    EXPECT_EQ(finePreviews("at the roll's width", false, false), 0);

    // Two fine previews (300 × 450 RGB pixels) fit under the bound, three do not.
    VaskelModelTestAccess::setKeptPreviewBytes(model, 1'000'000);
    model.setRollZoom(CanvasGeometry::largestZoom);
    settle();
    // Near the roll's start some previews are fine, but never all 40, since most rows are beyond
    // the reach.
    const int nearTheStart = finePreviews("zoomed in", true, false);
    EXPECT_GT(nearTheStart, 0);
    EXPECT_LT(nearTheStart, 40);

    QScrollBar& down = *screen.board().scrollArea().verticalScrollBar();
    // Scrolling to the roll's end moves the reach away from the rows that were fine.
    down.setValue(down.maximum());
    settle();
    const int nearTheEnd = finePreviews("at the roll's end", true, true);
    int withinReachAtTheEnd = 0;
    for (const RollArtwork& artwork : model.rollLayout().items) {
        withinReachAtTheEnd += withinReach(artwork) ? 1 : 0;
    }
    // At the end every artwork within reach is fine, and the bound leaves room for exactly two
    // passed ones kept.
    EXPECT_EQ(nearTheEnd, withinReachAtTheEnd + 2) << "two of those passed kept";
    for (const RollArtwork& artwork : model.rollLayout().items) {
        // The first row, shown least recently, is among those given back to 150.
        if (artwork.yInches == 0) {
            EXPECT_EQ(side(artwork), 150U) << "the roll's start, shown least recently, given back";
        }
    }

    model.setRollZoom(1);
    settle();
    // Back at zoom 1 every preview returns to the roll's width and none is kept fine.
    EXPECT_EQ(finePreviews("back at the roll's width", false, false), 0);
}

TEST_P(RollCanvas, AtTheSmallestZoomNoRulerLabelTouchesItsNeighbour)
{
    CanvasScreen screen;
    VaskelModel& model = screen.shell.model;
    // Eight artworks make a long roll, so at zoom 0.2 both rulers carry many labels.
    placeRoll(model, appendedLayout({20, 15, 10, 30, 40, 25, 55, 12}));
    model.setRollZoom(0.2);
    settle();
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        const auto labels = screen.canvas().rulerLabels(axis);
        // At least two labels are needed for any neighbour comparison to take place.
        ASSERT_GE(labels.size(), 2U);
        for (std::size_t index = 1; index < labels.size(); ++index) {
            const QRectF before = labels[index - 1].box;
            const QRectF after = labels[index].box;
            if (axis == Qt::Horizontal) {
                // Strictly greater means neighbouring labels may not even share an edge.
                EXPECT_GT(after.left(), before.right()) << labels[index - 1].text.toStdString() << " " << labels[index].text.toStdString();
            } else {
                EXPECT_GT(after.top(), before.bottom()) << labels[index - 1].text.toStdString() << " " << labels[index].text.toStdString();
            }
        }
    }
    const auto across = screen.canvas().rulerLabels(Qt::Horizontal);
    EXPECT_EQ(across.front().text, QStringLiteral("0"));
    // Across the roll the labels run from 0 to the roll's 60 inches.
    EXPECT_EQ(across.back().text, QStringLiteral("60"));
    saveScreenshot(screen.board(), QStringLiteral("roll-canvas-zoom-20"));
}

TEST(RollCanvasPixels, OnlyTheSelectionIsOutlinedInAccentAndTrimLinesDashSixOnFourOff)
{
    CanvasScreen screen;
    VaskelModel& model = screen.shell.model;
    const RollLayout layout = placeTwoSquares(model);
    screen.fitScale(10);
    const QImage image = screen.canvas().grab().toImage();
    const CanvasGeometry::Artwork a = screen.drawn(layout.items[0].id);
    const CanvasGeometry::Artwork b = screen.drawn(layout.items[1].id);
    // 150 pixels square is 15 inches at 10 pixels per inch: the 10-inch artwork plus the 5 inches
    // its frame adds.
    ASSERT_EQ(a.layer, QRectF(128, 24, 150, 150));

    // On the selection's left, right and bottom edge, never on the other's.
    for (const QPointF edge : {QPointF(a.layer.left(), a.layer.center().y()), QPointF(a.layer.right(), a.layer.center().y()),
                               QPointF(a.layer.center().x(), a.layer.bottom())}) {
        EXPECT_TRUE(isAccent(image, edge)) << edge.x() << "," << edge.y();
    }
    // B's bottom edge lies on the roll end, which is dashed in accent.
    for (int x = int(b.layer.left()) - 1; x <= int(b.layer.right()) + 1; ++x) {
        for (int y = int(b.layer.top()); y < int(b.layer.bottom()); ++y) {
            ASSERT_FALSE(isAccent(image, QPointF(x, y))) << x << "," << y;
        }
    }
    // The handle lies in the selection's lower right corner.
    EXPECT_TRUE(isAccent(image, a.handle->center() + QPointF(-10, 10)));

    // Down B's left edge the trim line is drawn in runs of 6 pixels every 10.
    const int column = int(b.layer.left());
    // A pixel with red below 230 counts as part of the dash; the background around it is near
    // white.
    const auto trimmed = [&](int y) { return image.pixelColor(column, y).red() < 230; };
    std::vector<int> starts;
    // Starting one row down keeps y - 1 inside B, and stopping 10 short of the bottom keeps the
    // last run off the roll end.
    for (int y = int(b.layer.top()) + 1; y < int(b.layer.bottom()) - 10; ++y) {
        // A run starts where a dashed pixel follows an undashed one; the rest of a run has a
        // dashed pixel above it, so it is never counted again.
        if (trimmed(y) && !trimmed(y - 1)) {
            starts.push_back(y);
            int length = 0;
            while (trimmed(y + length)) {
                ++length;
            }
            EXPECT_EQ(length, 6) << y;
        }
    }
    // Ten runs span about 100 pixels, enough for the 10-pixel period to be checked repeatedly.
    ASSERT_GE(starts.size(), 10U);
    for (std::size_t index = 1; index < starts.size(); ++index) {
        EXPECT_EQ(starts[index] - starts[index - 1], 10) << starts[index];
    }

    // B's placeholder is grey at 0.15 on white; A's preview is drawn in its own colour.
    const QColor placeholder = image.pixelColor((b.picture.topLeft() + QPointF(5, 5)).toPoint());
    // Within 2 of these values allows for rounding in the blend.
    EXPECT_NEAR(placeholder.red(), 238, 2);
    EXPECT_NEAR(placeholder.blue(), 239, 2);
    EXPECT_EQ(image.pixelColor((a.picture.topLeft() + QPointF(5, 5)).toPoint()), QColor(30, 60, 200));

    // Selecting B must move the accent outline from A's left edge to B's.
    VaskelModelTestAccess::setSelectedArtworkID(model, layout.items[1].id);
    settle();
    const QImage moved = screen.canvas().grab().toImage();
    EXPECT_FALSE(isAccent(moved, QPointF(a.layer.left(), a.layer.center().y())));
    EXPECT_TRUE(isAccent(moved, QPointF(b.layer.left(), b.layer.center().y())));
}

TEST_P(RollCanvas, TheSelectedArtworkIsDrawnAboveTheNeighbourItIsDraggedOnto)
{
    // A (blue, 10 inches at x = 10) comes before B (red, 15 inches at x = 30) in the layout, which
    // draws later ones above earlier ones.
    CanvasScreen screen;
    VaskelModel& model = screen.shell.model;
    RollLayout layout;
    layout.items = {makeArtwork("A", 10, 10, 0, 3000, 3000), makeArtwork("B", 15, 30, 0, 3000, 3000)};
    const QColor blue(30, 60, 200);
    const QColor red(200, 40, 40);
    placeRoll(model, layout,
              {{layout.items[0].id, pixelPreviewOf(layout.items[0], blue.rgb())},
               {layout.items[1].id, pixelPreviewOf(layout.items[1], red.rgb())}});
    screen.fitScale(10);
    Pointer pointer(screen.canvas());
    // 150 pixels at 10 per inch is 15 inches, which takes A from x = 10 to 25, onto B.
    pointer.drag(screen.drawn(layout.items[0].id).layer.topLeft() + QPointF(30, 30), {150, 0});
    settle();
    ASSERT_EQ(model.rollLayout().items[0].xInches, 25);
    ASSERT_EQ(model.selectedArtworkID(), layout.items[0].id);

    const CanvasGeometry::Artwork a = screen.drawn(layout.items[0].id);
    const CanvasGeometry::Artwork b = screen.drawn(layout.items[1].id);
    const QPointF overlap = a.picture.intersected(b.picture).center();
    // A's right border must lie inside B's picture, so the accent found there proves A's outline
    // is drawn above B.
    ASSERT_TRUE(b.picture.contains(QPointF(a.layer.right(), a.picture.center().y())));
    QImage image = screen.canvas().grab().toImage();
    EXPECT_EQ(image.pixelColor(overlap.toPoint()), blue) << "the dragged artwork's picture";
    EXPECT_TRUE(isAccent(image, QPointF(a.layer.right(), a.picture.center().y()))) << "its outline";
    EXPECT_TRUE(isAccent(image, a.handle->center() + QPointF(-10, 10))) << "its handle";
    // Export stays blocked, and says why in red.
    const LineLimitedLabel& note = screen.view().exportIssue();
    EXPECT_TRUE(note.isVisible());
    EXPECT_EQ(note.text(), text("手裁框重叠：A 与 B。请移动作品或自动排版。",
                                "Manual-trim frames overlap: A and B. Move the artwork or arrange automatically."));
    EXPECT_EQ(note.palette().color(QPalette::Active, QPalette::WindowText), VaskelTheme::danger.color());
    saveScreenshot(screen.shell.window(), QStringLiteral("roll-canvas-dragged-onto-neighbour"));

    // A press on the overlap takes what is drawn there; selecting B brings B to the top.
    pointer.drag(overlap, {0, 0});
    EXPECT_EQ(model.selectedArtworkID(), layout.items[0].id);
    // A point near B's top right, away from A, selects B.
    pointer.drag(b.layer.topRight() + QPointF(-30, 30), {0, 0});
    ASSERT_EQ(model.selectedArtworkID(), layout.items[1].id);
    settle();
    image = screen.canvas().grab().toImage();
    // With B selected, B's picture covers the overlap and its outline runs over A.
    EXPECT_EQ(image.pixelColor(overlap.toPoint()), red);
    EXPECT_TRUE(isAccent(image, QPointF(b.layer.left(), a.picture.center().y())));
}

TEST(RollCanvasPixels, AQuarterTurnedPreviewFillsThePictureTurnedClockwise)
{
    CanvasScreen screen;
    VaskelModel& model = screen.shell.model;
    // Stored turned a quarter from 3000 × 1500: 10 inches wide and 20 high as printed.
    RollLayout layout;
    // The last argument marks the quarter turn; stored 3000 × 1500, it prints 10 inches wide and
    // 20 high.
    layout.items = {makeArtwork("turned", 10, 0, 0, 3000, 1500, 1)};
    ImageMetadata preview = pixelPreviewOf(layout.items[0], qRgb(200, 40, 40));
    // The preview's top row in another colour, which the turn takes to the right edge.
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(*preview.preview.pixels);
    for (std::uint32_t x = 0; x < preview.preview.width; ++x) {
        // Three bytes per RGB pixel, so the top row's pixel x starts at byte 3 * x.
        std::copy_n(std::array<std::uint8_t, 3>{20, 200, 20}.begin(), 3, pixels->begin() + 3 * x);
    }
    preview.preview.pixels = pixels;
    placeRoll(model, layout, {{layout.items[0].id, preview}});
    screen.fitScale(10);
    const QImage image = screen.canvas().grab().toImage();
    const QRectF picture = screen.drawn(layout.items[0].id).picture;
    // 10 × 20 inches at 10 pixels per inch.
    ASSERT_EQ(picture.size(), QSizeF(100, 200));
    EXPECT_EQ(image.pixelColor((picture.center()).toPoint()), QColor(200, 40, 40));
    EXPECT_EQ(image.pixelColor((picture.topLeft() + QPointF(2, 2)).toPoint()), QColor(200, 40, 40));
    // A clockwise turn takes the top row to the right edge, so green shows there, halfway down.
    EXPECT_GT(image.pixelColor((picture.topRight() + QPointF(-1, 100)).toPoint()).green(), 150);
    // The top row of the drawn picture is red, so the green row did not stay on top.
    EXPECT_EQ(image.pixelColor((picture.topLeft() + QPointF(50, 1)).toPoint()), QColor(200, 40, 40));
}

// The canvas may paint for other reasons after a preview came, changed or went and before it hears
// of it: the artworks either side of it, or a strip across it. Whatever was painted meanwhile, the
// artwork ends up showing what the model holds, all over.
TEST(RollCanvasPixels, APreviewThatComesChangesOrGoesIsShownWholeWhateverWasPaintedFirst)
{
    const QColor blue(30, 60, 200);
    const QColor red(200, 40, 40);
    const QColor green(40, 160, 60);
    struct Change {
        const char* name;
        std::optional<QColor> before;
        std::optional<QColor> after;
    };
    // Each change is run with both paint orders, six cases in all, each with a fresh screen.
    const Change changes[] = {{"comes", std::nullopt, red}, {"changes", red, green}, {"goes", red, std::nullopt}};
    for (const Change& change : changes) {
        for (const bool strip : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (strip ? ", a strip across it painted first" : ", its neighbours painted first"));
            CanvasScreen screen;
            VaskelModel& model = screen.shell.model;
            // Squares of 10 inches side by side; B between A and C.
            RollLayout layout;
            layout.items = {makeArtwork("A", 10, 0, 0, 3000, 3000), makeArtwork("B", 10, 20, 0, 3000, 3000),
                            makeArtwork("C", 10, 40, 0, 3000, 3000)};
            // A and C are always blue; only B's preview changes.
            std::map<QUuid, ImageMetadata> previews = {{layout.items[0].id, pixelPreviewOf(layout.items[0], blue.rgb())},
                                                       {layout.items[2].id, pixelPreviewOf(layout.items[2], blue.rgb())}};
            const QUuid b = layout.items[1].id;
            if (change.before) {
                previews.insert_or_assign(b, pixelPreviewOf(layout.items[1], change.before->rgb()));
            }
            placeRoll(model, layout, previews);
            screen.fitScale(10);
            // B's picture rectangle is taken before the change, when the canvas geometry is
            // settled.
            const QRect picture = screen.drawn(b).picture.toAlignedRect();

            if (change.after) {
                previews.insert_or_assign(b, pixelPreviewOf(layout.items[1], change.after->rgb()));
            } else {
                previews.erase(b);
            }
            // The previews are replaced in the model directly, so the canvas has not yet heard of
            // the change when it repaints.
            VaskelModelTestAccess::setArtworkPreviews(model, previews);
            // repaint paints at once, before settle; the strip is the top half of B's picture, the
            // other case is A's and C's pictures.
            screen.canvas().repaint(strip ? QRegion(picture.adjusted(0, 0, 0, -picture.height() / 2))
                                          : QRegion(screen.drawn(layout.items[0].id).picture.toAlignedRect())
                                              + QRegion(screen.drawn(layout.items[2].id).picture.toAlignedRect()));
            settle();

            const QImage shown = onScreen(screen.canvas());
            // Three corners 4 pixels inside B's picture, two in its bottom half that the strip did
            // not cover.
            for (const QPoint at : {picture.topLeft() + QPoint(4, 4), picture.bottomLeft() + QPoint(4, -4),
                                    picture.bottomRight() + QPoint(-4, -4)}) {
                const QColor pixel = shown.pixelColor(at);
                if (change.after) {
                    EXPECT_EQ(pixel, *change.after) << at.x() << "," << at.y();
                } else {
                    // The same placeholder values as for an artwork without a preview.
                    EXPECT_NEAR(pixel.red(), 238, 2) << "the placeholder at " << at.x() << "," << at.y();
                    EXPECT_NEAR(pixel.blue(), 239, 2) << "the placeholder at " << at.x() << "," << at.y();
                }
            }
        }
    }
}

TEST(RollCanvasPixels, ALengthThatIsNotANumberPaintsTheRollWithoutMarks)
{
    CanvasScreen screen;
    RollLayout layout = appendedLayout({20, 10});
    // A y of NaN makes the roll's length not a number.
    layout.items[1].yInches = std::numeric_limits<double>::quiet_NaN();
    // The layout goes straight into the model, without placeRoll.
    VaskelModelTestAccess::setRollLayout(screen.shell.model, layout);
    settle();
    ASSERT_TRUE(screen.canvas().geometry());
    // The geometry still exists, but the vertical ruler has no labels.
    EXPECT_TRUE(screen.canvas().geometry()->verticalLabels().empty());
    const QImage image = screen.canvas().grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The canvas stays short rather than growing from the NaN length.
    EXPECT_LT(screen.canvas().height(), 200);
}

// ---- Gestures on the real screen, at 10 pixels per inch

class CanvasGestures : public ::testing::Test {
protected:
    CanvasGestures()
    {
        // A is selected and only A has a preview.
        layout_ = placeTwoSquares(model());
        screen_.fitScale(10);
        // Writes made during setup are taken, so each case counts only its own.
        screen_.takeWrites();
    }

    VaskelModel& model() { return screen_.shell.model; }
    // Reads the current layout, so it sees each edit; id reads layout_ from setup, which stays
    // fixed.
    const RollArtwork& artwork(std::size_t index) { return model().rollLayout().items.at(index); }
    QUuid id(std::size_t index) const { return layout_.items.at(index).id; }
    // A point on the artwork's border, away from its handle, as drawn now.
    QPointF body(std::size_t index)
    {
        settle();
        // 30 pixels in from the layer's top left lies inside the artwork, away from the handle at
        // its lower right.
        return screen_.drawn(id(index)).layer.topLeft() + QPointF(30, 30);
    }
    QPointF handle()
    {
        settle();
        // The handle is asked of A, the selected artwork.
        return screen_.drawn(id(0)).handle->center();
    }

    CanvasScreen screen_;
    RollLayout layout_;
    // Declared after screen_ so that screen_ is built first and its canvas exists when the pointer
    // binds to it.
    Pointer pointer_{screen_.canvas()};
};

TEST_F(CanvasGestures, ADragMovesByThePointerOverTheScaleAtItsStartSnappedWhenAsked)
{
    pointer_.drag(body(0), {13, 0});
    // 13 pixels at 10 per inch is 1.3 inches; 11.3 snapped to the quarter inch is 11.25.
    EXPECT_EQ(artwork(0).xInches, 11.25);
    // Each undo puts A back at x = 10 before the next drag.
    model().undoRollEdit();
    model().setRollSnapToQuarter(false);
    pointer_.drag(body(0), {13, 0});
    EXPECT_DOUBLE_EQ(artwork(0).xInches, 11.3);
    EXPECT_EQ(artwork(0).yInches, 0);

    // The zoom changed during a drag changes the scale of the next one only.
    model().undoRollEdit();
    pointer_.press(body(0));
    pointer_.moveBy({13, 0});
    model().setRollZoom(2);
    settle();
    ASSERT_EQ(screen_.canvas().geometry()->scale(), 20);
    pointer_.moveBy({33, 0});
    pointer_.release();
    // The expected 13.3 is A's 10 inches plus 33 pixels read at the press's 10 pixels per inch;
    // read at 20 they would be 1.65.
    EXPECT_DOUBLE_EQ(artwork(0).xInches, 13.3);
}

TEST_F(CanvasGestures, ADragPastTheRollEndStopsAtTheLengthItBeganWith)
{
    // B lower down makes a roll longer than the canvas shows.
    RollLayout longer = layout_;
    // B at y = 60 makes the roll longer than the canvas shows.
    longer.items[1].yInches = 60;
    placeRoll(model(), longer, {}, id(0));
    settle();
    const double length = model().rollLayout().lengthInches();
    const double height = artwork(0).trimRectInches().height;
    pointer_.press(body(0));
    pointer_.moveBy({0, 40});
    pointer_.moveBy({0, 4000});
    // The gesture keeps the roll length it began with, however far the pointer goes.
    EXPECT_EQ(model().rollGestureFrameLength(), length);
    // The scroll area stands still under the drag.
    QScrollArea& area = screen_.board().scrollArea();
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    // While dragging, the scroll bar is disabled and the wheel does not scroll.
    EXPECT_FALSE(area.verticalScrollBar()->isEnabled());
    EXPECT_FALSE(wheelScrolls(area));
    pointer_.release();
    // A stops with its trim frame's bottom on the frozen roll end.
    EXPECT_EQ(artwork(0).yInches, length - height);
    EXPECT_EQ(model().rollLayout().lengthInches(), length);
    EXPECT_TRUE(wheelScrolls(area));
}

TEST_F(CanvasGestures, TheRollAreaKeepsTheFrozenLengthWhileTheLowestArtworkMovesUp)
{
    RollLayout lower = layout_;
    // B at y = 20 is the lowest artwork and sets the roll's length.
    lower.items[1].yInches = 20;
    placeRoll(model(), lower, {}, id(0));
    settle();
    const int height = screen_.canvas().height();
    const double length = model().rollLayout().lengthInches();
    pointer_.press(body(1));
    pointer_.moveBy({0, -100});
    // 100 pixels up is 10 inches, and the roll shortens with it.
    EXPECT_EQ(model().rollLayout().lengthInches(), length - 10);
    // The canvas keeps its height while pressed, though the roll inside it is drawn 10 pixels per
    // inch of the new length.
    EXPECT_EQ(screen_.canvas().height(), height);
    EXPECT_EQ(screen_.canvas().geometry()->roll().height(), 10 * (length - 10));
    pointer_.release();
    // After release the canvas shrinks by the 100 pixels.
    EXPECT_EQ(screen_.canvas().height(), height - 100);
}

TEST_F(CanvasGestures, TheHandleResizesAlongTheDiagonalAndStopsAtTheRollEdge)
{
    // 20 pixels along the diagonal is 2 inches, so A grows from 10 to 12 inches with its top left
    // fixed.
    pointer_.drag(handle(), {20, 20});
    EXPECT_EQ(artwork(0).widthInches, 12);
    EXPECT_EQ(artwork(0).xInches, 10);
    EXPECT_EQ(artwork(0).yInches, 0);
    // The resize is a single undo step.
    EXPECT_EQ(model().rollUndo().size(), 1U);

    // B moved out of the way, the handle dragged far to the right: the frame ends at the roll edge.
    model().moveArtwork(id(1), 0, 60);
    settle();
    pointer_.drag(handle(), {4000, 0});
    EXPECT_EQ(artwork(0).xInches, 10);
    // The trim frame's right edge stops at the roll's 60-inch width.
    EXPECT_EQ(artwork(0).trimRectInches().maxX(), 60);
}

TEST_F(CanvasGestures, AChangedDragIsOneUndoStepAndAnUnchangedOneNone)
{
    // A counter of requests for keyboard focus on the roll.
    const int focus = model().rollKeyboardFocusRequest();
    pointer_.press(body(0));
    pointer_.moveBy({40, 0});
    EXPECT_TRUE(model().arrangingGesture());
    // The first change writes once, for the selection.
    EXPECT_EQ(screen_.takeWrites(), 1) << "the selection at the drag's first change";
    pointer_.release();
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(screen_.takeWrites(), 1);
    // One request for the selection, one for the drag's end.
    EXPECT_EQ(model().rollKeyboardFocusRequest(), focus + 2) << "the selection and the drag's end";

    pointer_.press(body(0));
    pointer_.moveBy({30, 30});
    // The offset back to 0 returns the pointer to where it pressed, so the drag ends unchanged and
    // adds no undo step.
    pointer_.moveBy({0, 0});
    pointer_.release();
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_FALSE(model().arrangingGesture());
}

TEST_F(CanvasGestures, HidingTheCanvasMidDragCommitsItAndIgnoresTheRestOfThePress)
{
    pointer_.press(body(0));
    pointer_.moveBy({40, 0});
    const double moved = artwork(0).xInches;
    // Switching the tab hides the canvas in the middle of the drag.
    model().setTab(1);
    settle();
    EXPECT_FALSE(screen_.canvas().isVisible());
    EXPECT_FALSE(model().arrangingGesture());
    // The move so far is committed as one undo step and the gesture ends.
    EXPECT_EQ(model().rollUndo().size(), 1U);
    const int focus = model().rollKeyboardFocusRequest();
    pointer_.moveBy({80, 0});
    pointer_.release();
    // The later move and the release are ignored: no further move, undo or focus request.
    EXPECT_EQ(artwork(0).xInches, moved);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(model().rollKeyboardFocusRequest(), focus);
}

TEST_F(CanvasGestures, DraggingAnUnselectedArtworkSelectsItAndAWiggleIsAClick)
{
    pointer_.drag(body(1), {25, 0});
    EXPECT_EQ(model().selectedArtworkID(), id(1));
    // 25 pixels is 2.5 inches, taking B from 30 to 32.5.
    EXPECT_EQ(artwork(1).xInches, 32.5);

    const int focus = model().rollKeyboardFocusRequest();
    screen_.takeWrites();
    const RollLayout before = model().rollLayout();
    // A move of one pixel each way counts as a click: it selects A and leaves the layout as it
    // was.
    pointer_.drag(body(0), {1, 1});
    EXPECT_EQ(model().selectedArtworkID(), id(0));
    EXPECT_EQ(model().rollLayout(), before);
    // The one undo step is B's earlier drag.
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(model().rollKeyboardFocusRequest(), focus + 1);
    EXPECT_EQ(screen_.takeWrites(), 1);
    // The model's image follows the selected artwork's source.
    EXPECT_EQ(model().image()->url, artwork(0).sourceURL) << "the selection is mirrored";
}

TEST_F(CanvasGestures, WhileBusyThePointerChangesNothing)
{
    const BusyHold busy = model().holdBusy();
    settle();
    const int focus = model().rollKeyboardFocusRequest();
    // While busy no drag moves, resizes or selects, nor asks for focus.
    pointer_.drag(body(1), {40, 40});
    pointer_.drag(handle(), {40, 40});
    pointer_.drag(body(1), {0, 0});
    EXPECT_EQ(model().rollLayout(), layout_);
    EXPECT_EQ(model().selectedArtworkID(), id(0));
    EXPECT_EQ(model().rollKeyboardFocusRequest(), focus);
    EXPECT_FALSE(model().arrangingGesture());
}

TEST_F(CanvasGestures, ASizeTheEngineRefusesGoesToTheStatusLineAndChangesNothing)
{
    // English is forced, so the expected message below is in one language.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // No size on the quarter-inch grid has this aspect within the roll.
    RollLayout layout;
    // 2999 × 2000 pixels gives an aspect that no size on the quarter-inch grid matches.
    layout.items = {makeArtwork("odd", 10, 10, 0, 2999, 2000)};
    placeRoll(model(), layout, {}, layout.items[0].id);
    settle();
    const double length = layout.lengthInches();
    pointer_.press(screen_.drawn(layout.items[0].id).handle->center());
    pointer_.moveBy({20, 20});
    // The refused resize leaves the layout unchanged and the frame length at the layout's own
    // length.
    EXPECT_EQ(model().rollLayout(), layout);
    EXPECT_EQ(model().rollGestureFrameLength(), length);
    const RollArtwork& odd = layout.items[0];
    // The same sizing call the canvas makes for this resize is repeated to get the exception the
    // engine throws; 2, 2 are the 20-pixel moves at 10 pixels per inch.
    const std::exception_ptr refusal = thrownBy([&] {
        QuarterInchArtworkSizing::size(odd, RollInteraction::resizedWidth(10, odd.heightInches(), 2, 2, 10, 60),
                                       QuarterInchArtworkSizing::Dimension::width, 50,
                                       QuarterInchArtworkSizing::Strategy::bothDimensions);
    });
    ASSERT_TRUE(refusal);
    // The refusal's text goes to the status line.
    EXPECT_EQ(model().rollSaveMessage(), ErrorText::describe(refusal));
    pointer_.release();
    EXPECT_EQ(model().rollLayout(), layout);
    // Release changes nothing, sets no error message and adds no undo step.
    EXPECT_EQ(model().errorMessage(), std::nullopt);
    EXPECT_EQ(model().rollUndo().size(), 0U);
}

} // namespace
} // namespace vaskel
