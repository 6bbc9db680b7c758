/*
 * Tests the roll workspace sidebar and the display image cache behind its thumbnails. The artwork
 * list shows a thumbnail, title and size for each row, marks the selected row and offers a remove
 * button. The summary panel shows the gap field, load warnings, the advisory and the roll width.
 * DisplayImageCache wraps the model's preview pixels as QImages without copying them and sets the
 * preview resolution the model asks for. Each test changes the model, calls settle() so the views
 * follow, then reads widget text, pixel colours, row identities or the Sidebar fixture's autosave
 * count.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/artwork_list.h"
#include "app/views/artwork_row.h"
#include "app/views/canvas_geometry.h"
#include "app/views/content_view.h"
#include "app/views/display_image_cache.h"
#include "app/views/line_limited_label.h"
#include "app/views/roll_inch_field.h"
#include "app/views/roll_summary_panel.h"
#include "app/views/roll_workspace_view.h"
#include "kit/image/raster_display.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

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

// A title that looks like rich text. It must appear literally in titles, warnings and accessible
// names.
const QString outsideMarkup = QStringLiteral("<b>x</b>");

// The window on the roll workspace, shown and active, with the autosave writes counted.
struct Sidebar {
    // The counter is connected before the window is shown, so that every rollLayoutAutosaved
    // signal is counted.
    Sidebar()
    {
        QObject::connect(&shell.model, &VaskelModel::rollLayoutAutosaved, [this] { ++writes; });
        EXPECT_TRUE(showActive(shell.window()));
        settle();
    }

    RollWorkspaceView& view() const { return shell.window().content().rollWorkspace(); }
    ArtworkList& list() const { return view().artworkList(); }
    RollSummaryPanel& summary() const { return view().summary(); }
    ArtworkRow& row(std::size_t index) const { return *list().rows().at(index); }

    // Mutable so that the const accessors above can reach the window through the shell.
    mutable Shell shell;
    int writes = 0;
};

class RollSidebar : public LanguageTest {};
VASKEL_PER_LANGUAGE(RollSidebar);

TEST_P(RollSidebar, ListShowsEachArtworkWithThumbnailTitleAndSize)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    EXPECT_EQ(sidebar.list().heading().text(), text("全部作品 · 0", "All Artworks · 0"));
    EXPECT_TRUE(sidebar.list().rows().empty());

    RollLayout layout = appendedLayout({20, 15, 10});
    layout.items[2].title = outsideMarkup;
    placeRoll(model, layout,
              {{layout.items[0].id, previewOf(layout.items[0])},
               {layout.items[1].id, previewOf(layout.items[1])},
               {layout.items[2].id, pixelPreviewOf(layout.items[2], qRgb(40, 160, 220))}},
              layout.items[1].id);
    settle();
    ASSERT_EQ(sidebar.list().rows().size(), 3U);
    EXPECT_EQ(sidebar.list().heading().text(), text("全部作品 · 3", "All Artworks · 3"));
    EXPECT_EQ(sidebar.row(0).title().text(), QStringLiteral("A"));
    // A is 20 inches wide. Its height, 13.333333, follows from its pixel aspect.
    EXPECT_EQ(sidebar.row(0).size().text(), QStringLiteral("20.00 × 13.333333") + text(" 英寸", " in"));
    EXPECT_FALSE(sidebar.row(0).selected());
    EXPECT_TRUE(sidebar.row(1).selected());
    EXPECT_FALSE(sidebar.row(0).showsPreview()) << "a preview without pixels shows nothing to see";
    EXPECT_TRUE(sidebar.row(2).showsPreview());
    EXPECT_EQ(sidebar.row(2).title().shownLines(), QStringList{outsideMarkup}) << "a title shows literally";
    EXPECT_EQ(sidebar.row(2).removeButton().accessibleName(),
              text("移除并自动补位：", "Remove and repack: ") + outsideMarkup);
    EXPECT_EQ(sidebar.row(2).removeButton().toolTip(),
              Qt::convertFromPlainText(text("从本次排版移除，自动补空位并收紧卷长。原图保留，可撤销。",
                                            "Remove from this layout, fill the gap, and shorten the roll "
                                            "automatically. The original file is retained. You can undo this."),
                                       Qt::WhiteSpaceNormal));
    // The selected row lies on the accent colour at 0.12, the others on the background.
    const QImage selected = sidebar.row(1).grab().toImage();
    const QImage plain = sidebar.row(0).grab().toImage();
    const QPoint inside(sidebar.row(1).width() - 50, 3);
    EXPECT_NE(selected.pixelColor(inside), plain.pixelColor(inside));
    EXPECT_GT(selected.pixelColor(inside).green(), VaskelTheme::background.green);
    const QImage thumbnail = sidebar.row(2).thumbnail().grab().toImage();
    // The thumbnail's centre pixel shows C's single-colour preview, so the pixels are drawn and
    // not just the fact that a preview exists.
    EXPECT_EQ(thumbnail.pixelColor(ArtworkRow::thumbnailSide / 2, ArtworkRow::thumbnailSide / 2), QColor(40, 160, 220));
    saveScreenshot(sidebar.list(), QStringLiteral("artwork-list"));
}

TEST(ArtworkList, ThumbnailAppearsOnceAMatchingPreviewArrives)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20});
    const RollArtwork& artwork = layout.items[0];
    placeRoll(model, layout);
    settle();
    EXPECT_FALSE(sidebar.row(0).showsPreview());

    RollArtwork replaced = artwork;
    // A preview whose pixel width differs from the artwork's does not match it, so the row shows
    // nothing and the cache wraps nothing.
    replaced.pixelWidth = 3001;
    model.setArtworkPreviews({{artwork.id, pixelPreviewOf(replaced, qRgb(255, 0, 0))}});
    settle();
    EXPECT_FALSE(sidebar.row(0).showsPreview()) << "a preview of another pixel size is not this artwork's";
    EXPECT_EQ(sidebar.view().displayImages().size(), 0U);

    ArtworkRow* row = &sidebar.row(0);
    // The matching preview fills the same row object in place instead of replacing it.
    model.setArtworkPreviews({{artwork.id, pixelPreviewOf(artwork, qRgb(255, 0, 0))}});
    settle();
    EXPECT_EQ(&sidebar.row(0), row) << "the row is kept";
    EXPECT_TRUE(sidebar.row(0).showsPreview());
    EXPECT_EQ(sidebar.view().displayImages().size(), 1U);

    // An empty preview map takes away both the thumbnail and the cached display image.
    model.setArtworkPreviews({});
    settle();
    EXPECT_FALSE(sidebar.row(0).showsPreview());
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
        EXPECT_EQ(ArtworkRow::sizeText(makeArtwork("A", 12, 0, 0, 2400, 3000, theCase.turns)),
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
    const std::vector<ArtworkRow*> before = sidebar.list().rows();
    const QStringList lines = sidebar.row(1).title().shownLines();
    // The long title is cut to two lines ending in an ellipsis, and the label is exactly two line
    // spacings high.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    EXPECT_EQ(sidebar.row(1).title().height(), 2 * sidebar.row(1).title().fontMetrics().lineSpacing());

    // Resizing C to 12 inches wide gives 12 × 8, and the existing row objects only update their
    // text.
    model.resizeArtworkWidth(layout.items[2].id, 12);
    settle();
    EXPECT_EQ(sidebar.list().rows(), before);
    EXPECT_EQ(sidebar.row(2).size().text(), QStringLiteral("12.00 × 8.00") + localizedText(" 英寸", " in"));

    // Swapping A and C, then erasing B, leaves the order C, A. The rows are reused in that order.
    std::swap(layout.items[0], layout.items[2]);
    layout.items.erase(layout.items.begin() + 1);
    model.setRollLayout(layout);
    settle();
    EXPECT_EQ(sidebar.list().rows(), (std::vector<ArtworkRow*>{before[2], before[0]}));
}

TEST(ArtworkList, SelectingARowCommitsNudgesSelectsAutosavesAndAsksForTheKeyboard)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20, 15});
    placeRoll(model, layout, {}, layout.items[0].id);
    settle();
    // Opens a keyboard nudge series, so the row click below must close it first.
    model.nudgeSelectedArtwork(RollNudgeDirection::right, true);
    sidebar.writes = 0;
    // The row already selected still does all of it.
    QTest::mouseClick(&sidebar.row(0).selectButton(), Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(model.rollUndo().size(), 1U) << "the nudge series is one undo step";
    EXPECT_EQ(model.selectedArtworkID(), layout.items[0].id);
    EXPECT_EQ(sidebar.writes, 2) << "the series' autosave, then the selection's";
    // Each row click raises the keyboard focus request by one, even on the row that is already
    // selected.
    EXPECT_EQ(model.rollKeyboardFocusRequest(), 1);

    QTest::mouseClick(&sidebar.row(1).selectButton(), Qt::LeftButton);
    EXPECT_EQ(model.selectedArtworkID(), layout.items[1].id);
    EXPECT_EQ(model.rollKeyboardFocusRequest(), 2);
    settle();
    EXPECT_TRUE(sidebar.row(1).selected());
    EXPECT_FALSE(sidebar.row(0).selected());
    // Both row buttons refuse the focus, so clicking a row does not pull it away from the key
    // view.
    EXPECT_EQ(sidebar.row(1).selectButton().focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(sidebar.row(1).removeButton().focusPolicy(), Qt::NoFocus);
}

TEST(ArtworkList, RemovingRepacksAndNoRowReactsWhileBusyOrDuringAGesture)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    const RollLayout layout = appendedLayout({20, 15, 10});
    placeRoll(model, layout, {}, layout.items[0].id);
    settle();
    // One pass holds the model busy and the other runs an arranging gesture. In both passes select
    // and remove must change nothing. The busy hold ends with the iteration's scope.
    for (const bool busy : {true, false}) {
        std::optional<BusyHold> hold;
        if (busy) {
            hold.emplace(model.holdBusy());
        } else {
            model.setArrangingGesture(true);
        }
        settle();
        QTest::mouseClick(&sidebar.row(1).selectButton(), Qt::LeftButton);
        QTest::mouseClick(&sidebar.row(1).removeButton(), Qt::LeftButton);
        EXPECT_EQ(model.selectedArtworkID(), layout.items[0].id) << busy;
        EXPECT_EQ(model.rollLayout(), layout) << busy;
        EXPECT_EQ(model.rollKeyboardFocusRequest(), 0) << busy;
    }
    // The gesture flag is cleared by hand because nothing else in the loop resets it.
    model.setArrangingGesture(false);
    settle();
    QTest::mouseClick(&sidebar.row(1).removeButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(model.rollLayout().items.size(), 2U);
    EXPECT_EQ(model.rollUndo().size(), 1U);
    ASSERT_EQ(sidebar.list().rows().size(), 2U);
    // Removing B repacks the list to A and C, so C moves up to row 1, in one undo step.
    EXPECT_EQ(sidebar.row(1).title().text(), QStringLiteral("C"));
}

TEST_P(RollSidebar, SummaryShowsGapWarningsInLayoutOrderAndTheAdvisory)
{
    Sidebar sidebar;
    VaskelModel& model = sidebar.shell.model;
    RollSummaryPanel& summary = sidebar.summary();
    EXPECT_FALSE(summary.arrangeButton().isEnabled()) << "nothing to arrange";
    EXPECT_TRUE(summary.gapField().isEnabled());
    EXPECT_FALSE(summary.advisory().isVisible());

    // C is turned and as long as the roll needs to be for the advisory: 1,200 inches.
    RollLayout layout = appendedLayout({20, 15});
    // C is 55 inches wide at 1000 × 21818 pixels, so 55 · 21818 / 1000 ≈ 1200 inches high. It is
    // placed at the current roll length, below A and B.
    RollArtwork tall = makeArtwork("C", 55, 0, 0, 1000, 21818);
    tall.yInches = layout.lengthInches();
    layout.items.push_back(tall);
    const RollArtwork removed = makeArtwork("gone", 10);
    placeRoll(model, layout, {{layout.items[0].id, pixelPreviewOf(layout.items[0], qRgb(90, 200, 90))}},
              layout.items[0].id);
    // The warnings are given out of order, plus one for an artwork not in the layout. Only the two
    // for placed artworks show, in layout order, with A's before C's.
    model.setRollLoadWarnings({{layout.items[2].id, text("第三幅的警告", "Warning of the third")},
                               {removed.id, QStringLiteral("hidden")},
                               {layout.items[0].id, outsideMarkup}});
    model.setRollSaveMessage(text("排版已自动保存", "Layout autosaved"));
    settle();
    sidebar.writes = 0;
    QLineEdit& gap = summary.gapField().edit();
    QTest::mouseClick(&gap, Qt::LeftButton);
    gap.selectAll();
    QTest::keyClicks(&gap, QStringLiteral("0.5"));
    QTest::keyClick(&gap, Qt::Key_Return);
    EXPECT_EQ(model.arrangementGap(), 0.5);
    EXPECT_EQ(model.rollLayout(), layout) << "setting the gap arranges nothing";
    EXPECT_TRUE(model.rollUndo().empty());
    // Entering the gap changes only the setting: no arrangement, no undo step and a single
    // autosave.
    EXPECT_EQ(sidebar.writes, 1);
    // The save message is set again after the gap's autosave, before it is checked below.
    model.setRollSaveMessage(text("排版已自动保存", "Layout autosaved"));
    settle();

    EXPECT_EQ(summary.shownLoadWarnings(), (QStringList{outsideMarkup, text("第三幅的警告", "Warning of the third")}));
    EXPECT_TRUE(summary.arrangeButton().isEnabled());
    ASSERT_TRUE(model.rollAdvisory().has_value());
    EXPECT_TRUE(summary.advisory().isVisible());
    EXPECT_EQ(summary.advisory().text(), *model.rollAdvisory());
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
    // The width is shown with trailing zeros dropped and at most three decimals: 60 stays 60, and
    // 42.1254 rounds to 42.125.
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
    // The image shares the model's preview buffer, and a second request returns the same wrapped
    // image.
    const QImage red = cache.image(artwork);
    EXPECT_EQ(red.constBits(), shell.model.metadata(artwork)->preview.pixels->data()) << "no copy";
    EXPECT_EQ(red.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(cache.image(artwork).cacheKey(), red.cacheKey()) << "asked twice, wrapped once";
    EXPECT_EQ(ready.count(), 0);

    // A new preview for the same artwork emits imageReady once, carrying the artwork's id.
    shell.model.setArtworkPreviews({{artwork.id, pixelPreviewOf(artwork, qRgb(0, 0, 255))}});
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).value<QUuid>(), artwork.id);
    EXPECT_EQ(cache.image(artwork).pixelColor(0, 0), QColor(0, 0, 255));
    // When the preview goes, the cache drops its entry and emits no signal.
    shell.model.setArtworkPreviews({});
    EXPECT_EQ(cache.size(), 0U);
    EXPECT_EQ(ready.count(), 1) << "a preview that went is no new image";
}

TEST(DisplayImageCache, AsksTheModelForPreviewsAsFineAsTheCanvasDrawsAtItsLargestZoom)
{
    Shell shell;
    DisplayImageCache cache(shell.model);
    // The cache sets the model's preview resolution to what the canvas needs at zoom 3 across the
    // primary screen, times the device pixel ratio.
    const double wide = DisplayImageCache::largestPixelsPerInch(60);
    EXPECT_EQ(shell.model.previewPixelsPerInch(), wide);
    EXPECT_EQ(wide, CanvasGeometry::scaleFor(QGuiApplication::primaryScreen()->availableGeometry().width(), 60, 3)
                        * QGuiApplication::primaryScreen()->devicePixelRatio());
    RollLayout narrow;
    narrow.widthInches = 30;
    shell.model.setRollLayout(narrow);
    // Halving the roll width from 60 to 30 inches doubles the pixels per inch, because the same
    // screen width then covers half as many inches.
    EXPECT_DOUBLE_EQ(shell.model.previewPixelsPerInch(), 2 * wide);
}

TEST(DisplayImageCache, WrapsTheDisplayImageWithoutCopyingItsPixels)
{
    const RollArtwork artwork = makeArtwork("A", 20);
    const Raster preview = pixelPreviewOf(artwork, qRgb(10, 20, 30)).preview;
    const Raster display = RasterDisplay::toDisplayImage(preview);
    const QImage image = DisplayImageCache::wrap(display);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(int(display.width), int(display.height)));
    EXPECT_EQ(image.constBits(), display.pixels->data());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
    // The count is 2 because the wrapped image holds a reference to the same pixels as display.
    EXPECT_EQ(display.pixels.use_count(), 2) << "the image keeps the pixels alive";

    Raster straight = display;
    straight.alpha = RasterAlpha::straight;
    // A raster with straight alpha is refused and gives a null image.
    EXPECT_TRUE(DisplayImageCache::wrap(straight).isNull()) << "only what toDisplayImage gives";
}

} // namespace
} // namespace vaskel
