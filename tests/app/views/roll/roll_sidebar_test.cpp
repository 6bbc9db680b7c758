/*
 * Tests the roll workspace's sidebar: the artwork list's rows, the summary panel, and
 * DisplayImageCache. Sidebar wraps a shown, active shell and counts the model's
 * rollLayoutAutosaved signals. Its helpers read rows, row data and thumbnails, and click a row's
 * title or its ×. The list tests cover headings, two-line titles with an ellipsis, tooltips,
 * thumbnails matched to previews, rows kept by artwork id across edits, and disabling while busy
 * or during a gesture. The cache tests check that preview pixels are wrapped without copying, that
 * replacement is announced, and that the views' drawing needs are reported to the model.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/roll/artwork_list.h"
#include "app/views/roll/artwork_list_model.h"
#include "app/views/roll/artwork_list_view.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_summary_panel.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/window/content_view.h"
#include "kit/image/raster_display.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::LanguageTest;
using testing::Shell;
using testing::appendedLayout;
using testing::makeArtwork;
using testing::pixelPreviewOf;
using testing::placeRoll;
using testing::previewOf;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// A title containing rich-text markup; tests expect it to appear literally as text.
const QString outsideMarkup = QStringLiteral("<b>x</b>");

// The window on the roll workspace, shown and active, with the autosave writes counted.
struct Sidebar {
    Sidebar()
    {
        // Each autosave of the roll layout adds one to `writes`; tests reset it before counting
        // their own.
        QObject::connect(&shell.model, &VaskelModel::rollLayoutAutosaved, [this] { ++writes; });
        EXPECT_TRUE(showActive(shell.window()));
        settle();
    }

    RollWorkspaceView& view() const { return shell.window().content().rollWorkspace(); }
    ArtworkList& list() const { return view().artworkList(); }
    RollSummaryPanel& summary() const { return view().summary(); }
    ArtworkListModel& rows() const { return list().rows(); }
    ArtworkListView& rowView() const { return list().view(); }
    QVariant data(int row, int role) const { return rows().data(rows().index(row), role); }
    // A null thumbnail at the delegate's side counts as no preview shown.
    bool showsPreview(int row) const { return !rows().thumbnail(row, ArtworkRowDelegate::thumbnailSide).isNull(); }
    std::vector<QUuid> rowIDs() const
    {
        std::vector<QUuid> ids;
        for (int row = 0; row < rows().rowCount(); ++row) {
            ids.push_back(rows().artwork(row).id);
        }
        return ids;
    }
    // A click on the row itself, or on its ×.
    void click(int row, bool remove = false) const
    {
        const ArtworkRowDelegate::Parts parts = rowView().rowParts(row);
        // Row parts are in viewport coordinates, so the click goes to the viewport, at the centre
        // of the title or of the ×.
        QTest::mouseClick(rowView().viewport(), Qt::LeftButton, {}, remove ? parts.remove.center() : parts.title.center());
    }

    // Mutable, so that the const accessors can return non-const references into the window.
    mutable Shell shell;
    int writes = 0;
};

class RollSidebar : public LanguageTest {};
VASKEL_PER_LANGUAGE(RollSidebar);

TEST_P(RollSidebar, ListShowsEachArtworkWithThumbnailTitleAndSize)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    // With no artworks the heading counts 0 and the list view is hidden.
    EXPECT_EQ(sidebar.list().heading().text(), text("全部作品 · 0", "All Artworks · 0"));
    EXPECT_EQ(sidebar.rows().rowCount(), 0);
    EXPECT_FALSE(sidebar.rowView().isVisible());

    RollLayout layout = appendedLayout({20, 15, 10});
    layout.items[1].title = outsideMarkup;
    placeRoll(model, layout,
              {{layout.items[0].id, previewOf(layout.items[0])},
               {layout.items[1].id, previewOf(layout.items[1])},
               {layout.items[2].id, pixelPreviewOf(layout.items[2], qRgb(40, 160, 220))}},
              layout.items[1].id);
    settle();
    ASSERT_EQ(sidebar.rows().rowCount(), 3);
    EXPECT_EQ(sidebar.list().heading().text(), text("全部作品 · 3", "All Artworks · 3"));
    EXPECT_EQ(sidebar.rowView().titleLines(0), QStringList{QStringLiteral("A")});
    // The accessible description gives the width with two fraction digits and the height as the
    // model computes it, followed by the unit.
    EXPECT_EQ(sidebar.data(0, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("20.00 × 13.333333") + text(" 英寸", " in"));
    EXPECT_EQ(sidebar.rows().selectedRow(), 1);
    // `previewOf` gives a preview without pixels, so row 0 shows no thumbnail. `pixelPreviewOf`
    // fills row 2's preview with one colour, checked later at the thumbnail's centre.
    EXPECT_FALSE(sidebar.showsPreview(0)) << "a preview without pixels shows nothing to see";
    EXPECT_TRUE(sidebar.showsPreview(2));
    EXPECT_EQ(sidebar.rowView().titleLines(1), QStringList{outsideMarkup}) << "a title shows literally";
    // The selected row's × is the real button, which names its artwork.
    QToolButton& remove = sidebar.rowView().removeButton();
    EXPECT_TRUE(remove.isVisible());
    EXPECT_EQ(remove.geometry(), sidebar.rowView().rowParts(1).remove);
    EXPECT_EQ(remove.accessibleName(), text("移除并自动补位：", "Remove and repack: ") + outsideMarkup);
    EXPECT_EQ(remove.toolTip(),
              Qt::convertFromPlainText(text("从本次排版移除，自动补空位并收紧卷长。原图保留，可撤销。",
                                            "Remove from this layout, fill the gap, and shorten the roll "
                                            "automatically. The original file is retained. You can undo this."),
                                       Qt::WhiteSpaceNormal));
    // The selected row lies on the accent colour at 0.12, the others on the background; 12 pixels
    // lie between rows.
    const QImage rows = sidebar.rowView().viewport()->grab().toImage();
    const ArtworkRowDelegate::Parts plain = sidebar.rowView().rowParts(0);
    const ArtworkRowDelegate::Parts selected = sidebar.rowView().rowParts(1);
    // QRect's bottom is top + height − 1, so the −1 turns the difference into the number of empty
    // pixels between the rows.
    EXPECT_EQ(selected.row.top() - plain.row.bottom() - 1, ArtworkRowDelegate::spacing);
    // A point near the right end of the title, 3 pixels into each row, compares the selected row's
    // fill with the plain row's.
    const QPoint inside(plain.title.right() - 4, 3);
    EXPECT_NE(rows.pixelColor(inside + selected.row.topLeft()), rows.pixelColor(inside + plain.row.topLeft()));
    EXPECT_GT(rows.pixelColor(inside + selected.row.topLeft()).green(), VaskelTheme::background.green);
    EXPECT_EQ(rows.pixelColor(sidebar.rowView().rowParts(2).thumbnail.center()), QColor(40, 160, 220));
    saveScreenshot(sidebar.list(), QStringLiteral("artwork-list"));
}

TEST_P(RollSidebar, TheRowsTooltipIsTheFullTitleAndTheCrossSaysWhatRemovingDoes)
{
    Sidebar sidebar;
    RollLayout layout = appendedLayout({20, 15});
    // This title is long enough to need more than two lines, so the row shows two lines ending in
    // an ellipsis.
    const QString title = QStringLiteral("A very long file name of a scanned canvas that takes more than the two "
                                         "lines of the artwork list in the roll workspace's sidebar <b>x</b>.tif");
    layout.items[1].title = title;
    placeRoll(sidebar.shell.model, layout, {}, layout.items[0].id);
    settle();
    ASSERT_EQ(sidebar.rowView().titleLines(1).size(), 2);
    EXPECT_TRUE(sidebar.rowView().titleLines(1).back().endsWith(QStringLiteral("…")));
    // Sends a ToolTip help event at a viewport point and reads back the shown text. The tooltip is
    // then hidden, so the next call starts fresh.
    const auto tooltipAt = [&](QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, sidebar.rowView().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(sidebar.rowView().viewport(), &event);
        const QString shown = QToolTip::text();
        QToolTip::hideText();
        return shown;
    };
    const ArtworkRowDelegate::Parts parts = sidebar.rowView().rowParts(1);
    EXPECT_EQ(tooltipAt(parts.title.center()), Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal));
    // Over the title and over the thumbnail the tooltip is the full title as plain text. Over the
    // × it is the remove button's own tooltip.
    EXPECT_EQ(tooltipAt(parts.thumbnail.center()), Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal));
    EXPECT_EQ(tooltipAt(parts.remove.center()), sidebar.rowView().removeButton().toolTip());
}

TEST(ArtworkList, ThumbnailAppearsOnceAMatchingPreviewArrives)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20});
    const RollArtwork& artwork = layout.items[0];
    placeRoll(model, layout);
    settle();
    EXPECT_FALSE(sidebar.showsPreview(0));

    RollArtwork replaced = artwork;
    // A preview made for 3001 pixels of width does not match the artwork, so no thumbnail and no
    // display image appear.
    replaced.pixelWidth = 3001;
    VaskelModelTestAccess::setArtworkPreviews(model, {{artwork.id, pixelPreviewOf(replaced, qRgb(255, 0, 0))}});
    settle();
    EXPECT_FALSE(sidebar.showsPreview(0)) << "a preview of another pixel size is not this artwork's";
    EXPECT_EQ(sidebar.view().displayImages().size(), 0U);

    QSignalSpy reset(&sidebar.rows(), &QAbstractItemModel::modelReset);
    // A matching preview updates the existing row without a model reset, adds one display image,
    // and draws red at the thumbnail's centre.
    VaskelModelTestAccess::setArtworkPreviews(model, {{artwork.id, pixelPreviewOf(artwork, qRgb(255, 0, 0))}});
    settle();
    EXPECT_EQ(reset.count(), 0) << "the row is kept";
    EXPECT_TRUE(sidebar.showsPreview(0));
    EXPECT_EQ(sidebar.view().displayImages().size(), 1U);
    EXPECT_EQ(sidebar.rowView().viewport()->grab().toImage().pixelColor(sidebar.rowView().rowParts(0).thumbnail.center()),
              QColor(255, 0, 0));

    // Clearing the previews removes the thumbnail and empties the display image cache.
    VaskelModelTestAccess::setArtworkPreviews(model, {});
    settle();
    EXPECT_FALSE(sidebar.showsPreview(0));
    EXPECT_EQ(sidebar.view().displayImages().size(), 0U) << "the display image goes with its preview";
}

TEST(ArtworkList, SizeTextFollowsTheQuarterTurn)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale locale("en_US");
    // 2400 × 3000 pixels at 300 ppi: 8 × 10 inches.
    struct Case { std::int64_t turns; const char* text; };
    for (const Case& theCase : {Case{0, "12.00 × 15.00 in"}, Case{1, "12.00 × 9.6 in"}, Case{2, "12.00 × 15.00 in"},
                                Case{3, "12.00 × 9.6 in"}}) {
        // 2400 × 3000 pixels at 12 inches wide makes the height 12 × 3000 / 2400 = 15. An odd
        // number of quarter turns swaps the pixel sides, giving 12 × 2400 / 3000 = 9.6. Two turns
        // match zero.
        EXPECT_EQ(ArtworkListModel::sizeText(makeArtwork("A", 12, 0, 0, 2400, 3000, theCase.turns)),
                  QString::fromUtf8(theCase.text))
            << theCase.turns;
    }
}

TEST(ArtworkList, RowsAreKeptByIdentityAndFollowEveryEdit)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    RollLayout layout = appendedLayout({20, 15, 10});
    layout.items[1].title = QStringLiteral("A long title that takes more than two lines in the sidebar of the roll "
                                           "workspace, so that its end is cut");
    placeRoll(model, layout, {}, layout.items[0].id);
    settle();
    // Row 1's long title is cut to two lines ending in an ellipsis. The title box is two line
    // spacings high at the compact pixel size, while row 0's one-line title is one line spacing
    // high.
    const QStringList lines = sidebar.rowView().titleLines(1);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    QFont titleFont = sidebar.rowView().font();
    titleFont.setPixelSize(TextRoles::compact.pixelSize);
    EXPECT_EQ(sidebar.rowView().rowParts(1).title.height(), 2 * QFontMetrics(titleFont).lineSpacing());
    EXPECT_EQ(sidebar.rowView().rowParts(0).title.height(), QFontMetrics(titleFont).lineSpacing());
    // The list is as tall as its rows: the sidebar scrolls it.
    EXPECT_EQ(sidebar.rowView().height(), sidebar.rowView().rowParts(2).row.bottom() + 1);

    QSignalSpy reset(&sidebar.rows(), &QAbstractItemModel::modelReset);
    // Resizing C to 12 inches wide gives a height of 8 and changes only the row's data, with no
    // model reset.
    model.resizeArtworkWidth(layout.items[2].id, 12);
    settle();
    EXPECT_EQ(reset.count(), 0) << "a new size only redraws";
    EXPECT_EQ(sidebar.data(2, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("12.00 × 8.00") + localizedText(" 英寸", " in"));

    // Swapping items 0 and 2 and then erasing item 1 leaves C, A. A, selected at row 0, now sits
    // at row 1.
    std::swap(layout.items[0], layout.items[2]);
    layout.items.erase(layout.items.begin() + 1);
    VaskelModelTestAccess::setRollLayout(model, layout);
    settle();
    EXPECT_EQ(sidebar.rowIDs(), (std::vector<QUuid>{layout.items[0].id, layout.items[1].id}));
    EXPECT_EQ(sidebar.rows().selectedRow(), 1) << "the selection follows its artwork";
}

TEST(ArtworkList, SelectingARowCommitsNudgesSelectsAutosavesAndAsksForTheKeyboard)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20, 15});
    placeRoll(model, layout, {}, layout.items[0].id);
    settle();
    // A nudge is left open before the click, so the click on the already selected row has a series
    // to commit.
    model.nudgeSelectedArtwork(RollNudgeDirection::right, true);
    sidebar.writes = 0;
    // The row already selected still does all of it.
    sidebar.click(0);
    // The click ends the series as one undo step and autosaves twice, then keeps A selected and
    // raises the keyboard focus request to 1.
    EXPECT_EQ(model.rollUndo().size(), 1U) << "the nudge series is one undo step";
    EXPECT_EQ(model.selectedArtworkID(), layout.items[0].id);
    EXPECT_EQ(sidebar.writes, 2) << "the series' autosave, then the selection's";
    EXPECT_EQ(model.rollKeyboardFocusRequest(), 1);

    // Clicking row 1 selects B and raises the request to 2. After `settle` the list's selected row
    // and current index both follow.
    sidebar.click(1);
    EXPECT_EQ(model.selectedArtworkID(), layout.items[1].id);
    EXPECT_EQ(model.rollKeyboardFocusRequest(), 2);
    settle();
    EXPECT_EQ(sidebar.rows().selectedRow(), 1);
    EXPECT_EQ(sidebar.rowView().currentIndex().row(), 1);
}

TEST(ArtworkList, RemovingRepacksAndNoRowReactsWhileBusyOrDuringAGesture)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20, 15, 10});
    placeRoll(model, layout, {}, layout.items[0].id);
    settle();
    // The first round holds the model busy, the second begins an arrange gesture. In both, the row
    // view and the × are disabled, and clicks on row 1 change neither the selection, the layout
    // nor the focus request.
    for (const bool busy : {true, false}) {
        std::optional<BusyHold> hold;
        if (busy) {
            hold.emplace(model.holdBusy());
        } else {
            model.beginArrangeGesture();
        }
        settle();
        EXPECT_FALSE(sidebar.rowView().isEnabled()) << busy;
        EXPECT_FALSE(sidebar.rowView().removeButton().isEnabled()) << busy;
        sidebar.click(1);
        sidebar.click(1, true);
        EXPECT_EQ(model.selectedArtworkID(), layout.items[0].id) << busy;
        EXPECT_EQ(model.rollLayout(), layout) << busy;
        EXPECT_EQ(model.rollKeyboardFocusRequest(), 0) << busy;
    }
    model.endArrangeGesture();
    settle();
    // The × of a row that is not the selected one.
    sidebar.click(1, true);
    settle();
    ASSERT_EQ(model.rollLayout().items.size(), 2U);
    EXPECT_EQ(model.rollUndo().size(), 1U);
    ASSERT_EQ(sidebar.rows().rowCount(), 2);
    EXPECT_EQ(sidebar.rowView().titleLines(1), QStringList{QStringLiteral("C")});
}

TEST_P(RollSidebar, SummaryShowsGapWarningsInLayoutOrderAndTheAdvisory)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    RollSummaryPanel& summary = sidebar.summary();
    // With no artworks the arrange button is off, yet the gap field stays enabled and the advisory
    // is hidden.
    EXPECT_FALSE(summary.arrangeButton().isEnabled()) << "nothing to arrange";
    EXPECT_TRUE(summary.gapField().isEnabled());
    EXPECT_FALSE(summary.advisory().isVisible());

    // C is turned and as long as the roll needs to be for the advisory: 1,200 inches.
    RollLayout layout = appendedLayout({20, 15});
    // C is 55 inches wide and placed below the other two, at the layout's current length.
    RollArtwork tall = makeArtwork("C", 55, 0, 0, 1000, 21818);
    tall.yInches = layout.lengthInches();
    layout.items.push_back(tall);
    const RollArtwork removed = makeArtwork("gone", 10);
    placeRoll(model, layout, {{layout.items[0].id, pixelPreviewOf(layout.items[0], qRgb(90, 200, 90))}},
              layout.items[0].id);
    // Three warnings: one for C, one for an id not in the layout, and one with markup for A. The
    // shown list keeps only the layout's artworks, ordered by the layout (A before C), and the
    // markup text appears literally.
    VaskelModelTestAccess::setRollLoadWarnings(model, {{layout.items[2].id, text("第三幅的警告", "Warning of the third")},
                                                       {removed.id, QStringLiteral("hidden")},
                                                       {layout.items[0].id, outsideMarkup}});
    VaskelModelTestAccess::setRollSaveMessage(model, text("排版已自动保存", "Layout autosaved"));
    settle();
    sidebar.writes = 0;
    QLineEdit& gap = summary.gapField().edit();
    QTest::mouseClick(&gap, Qt::LeftButton);
    gap.selectAll();
    // Committing 0.5 in the gap field sets the model's gap without rearranging, adds no undo step
    // and autosaves once.
    QTest::keyClicks(&gap, QStringLiteral("0.5"));
    QTest::keyClick(&gap, Qt::Key_Return);
    EXPECT_EQ(model.arrangementGap(), 0.5);
    EXPECT_EQ(model.rollLayout(), layout) << "setting the gap arranges nothing";
    EXPECT_TRUE(model.rollUndo().empty());
    EXPECT_EQ(sidebar.writes, 1);
    VaskelModelTestAccess::setRollSaveMessage(model, text("排版已自动保存", "Layout autosaved"));
    settle();

    EXPECT_EQ(summary.shownLoadWarnings(), (QStringList{outsideMarkup, text("第三幅的警告", "Warning of the third")}));
    EXPECT_TRUE(summary.arrangeButton().isEnabled());
    ASSERT_TRUE(model.rollAdvisory().has_value());
    EXPECT_TRUE(summary.advisory().isVisible());
    EXPECT_EQ(summary.advisory().text(), *model.rollAdvisory());
    // The advisory appears with the model's text in the theme's danger colour.
    EXPECT_EQ(summary.advisory().palette().color(QPalette::WindowText), VaskelTheme::danger.color());
    EXPECT_EQ(summary.saveMessage().text(), text("排版已自动保存", "Layout autosaved"));
    EXPECT_EQ(gap.text(), QStringLiteral("0.5"));

    // The sidebar as the operator scrolls through it: the summary, then the list.
    QWidget& content = *sidebar.view().sidebar().widget();
    saveScreenshot(content, QStringLiteral("roll-sidebar"));
}

TEST(RollSummaryPanel, RollWidthHasAtMostThreeFractionDigits)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale locale("en_US");
    Sidebar sidebar;
    struct Case { double width; const char* shown; };
    // 60 shows without decimals, 42.125 keeps its three fraction digits, and 42.1254 is cut to
    // three as 42.125.
    for (const Case& theCase : {Case{60, "60"}, Case{42.125, "42.125"}, Case{42.1254, "42.125"}}) {
        placeRoll(sidebar.shell.model, appendedLayout({20}, theCase.width));
        settle();
        EXPECT_EQ(sidebar.summary().rollText().text(),
                  QStringLiteral("Roll width: ") + QString::fromLatin1(theCase.shown)
                      + QStringLiteral(" in · Length adjusts to the layout\nArtwork borders: 2.5 in on every side\n"
                                       "Trim dashes: printed at the outer border edge"));
    }
}

TEST(DisplayImageCache, ShowsTheModelsOwnPixelsAndAnnouncesAReplacedPreview)
{
    Shell shell;
    DisplayImageCache cache(shell.model);
    QSignalSpy ready(&cache, &DisplayImageCache::imageReady);
    const RollLayout layout = appendedLayout({20});
    const RollArtwork& artwork = layout.items[0];
    placeRoll(shell.model, layout, {{artwork.id, pixelPreviewOf(artwork, qRgb(255, 0, 0))}});
    // The cache's image must point at the model's own preview buffer, and a second request must
    // return the same wrapped image.
    const QImage red = cache.image(artwork);
    EXPECT_EQ(red.constBits(), shell.model.metadata(artwork)->preview.pixels->data()) << "no copy";
    EXPECT_EQ(red.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(cache.image(artwork).cacheKey(), red.cacheKey()) << "asked twice, wrapped once";
    // The first wrap of an existing preview emits no imageReady.
    EXPECT_EQ(ready.count(), 0);

    // Replacing the preview emits imageReady once with the artwork's id, and the next request
    // returns the new blue pixels.
    VaskelModelTestAccess::setArtworkPreviews(shell.model, {{artwork.id, pixelPreviewOf(artwork, qRgb(0, 0, 255))}});
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).value<QUuid>(), artwork.id);
    EXPECT_EQ(cache.image(artwork).pixelColor(0, 0), QColor(0, 0, 255));
    // Removing the preview empties the cache without another imageReady.
    VaskelModelTestAccess::setArtworkPreviews(shell.model, {});
    EXPECT_EQ(cache.size(), 0U);
    EXPECT_EQ(ready.count(), 1) << "a preview that went is no new image";
}

TEST(DisplayImageCache, TellsTheModelTheFinestDrawingOfTheViewsThereAreAndWhatTheCanvasShows)
{
    Shell shell;
    DisplayImageCache cache(shell.model);
    auto canvas = std::make_unique<QWidget>();
    const QWidget thumbnails;
    const Rect shown{0, 10, 60, 30};
    // One canvas and one thumbnail drawing are registered. The model's preview view then combines
    // the canvas's 20, its shown rect and 60 with the drawing's 88.
    cache.setCanvas(*canvas, 20, shown, 60);
    cache.setDrawing(thumbnails, 0, 88);
    EXPECT_EQ(shell.model.previewView(), (VaskelModel::PreviewView{20, 88, shown, 60}));
    // Registering the same canvas again with 30 replaces its earlier entry.
    cache.setCanvas(*canvas, 30, shown, 90);
    EXPECT_EQ(shell.model.previewView().pixelsPerInch, 30);
    // Destroying the canvas widget resets its share of the preview view, while the still-living
    // thumbnail widget's 88 remains.
    canvas.reset();
    EXPECT_EQ(shell.model.previewView(), (VaskelModel::PreviewView{0, 88, std::nullopt, 0}))
        << "a view gone draws nothing and shows nothing";
}

TEST(DisplayImageCache, WrapsTheDisplayImageWithoutCopyingItsPixels)
{
    const RollArtwork artwork = makeArtwork("A", 20);
    const Raster preview = pixelPreviewOf(artwork, qRgb(10, 20, 30)).preview;
    // The preview is converted by RasterDisplay::toDisplayImage before wrapping.
    const Raster display = RasterDisplay::toDisplayImage(preview);
    const QImage image = DisplayImageCache::wrap(display);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(int(display.width), int(display.height)));
    EXPECT_EQ(image.constBits(), display.pixels->data());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
    // The image and `display` share the pixel buffer: two owners, and the same data pointer.
    EXPECT_EQ(display.pixels.use_count(), 2) << "the image keeps the pixels alive";

    Raster straight = display;
    // The same pixels with straight alpha must not be wrapped, so the result is a null image.
    straight.alpha = RasterAlpha::straight;
    EXPECT_TRUE(DisplayImageCache::wrap(straight).isNull()) << "only what toDisplayImage gives";
}

} // namespace
} // namespace vaskel
