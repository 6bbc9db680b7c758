/*
 * Tests the roll workspace view against its model. Each test opens a Shell's window through
 * Workspace, puts a roll into the model with placeRoll or types into the view, and calls settle
 * before checking texts, enabling, zoom, undo steps or saved bytes. The TEST_P tests run per
 * language and give each expected text in both forms through text(); the plain TESTs pin a
 * language or default locale when texts matter. Several tests also save screenshots of the window
 * or its alert.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/screenshot/screenshot_fixture.h"
#include "app/views/artwork_list.h"
#include "app/views/artwork_list_model.h"
#include "app/views/artwork_list_view.h"
#include "app/views/content_view.h"
#include "app/views/error_alert.h"
#include "app/views/file_commands.h"
#include "app/views/line_limited_label.h"
#include "app/views/roll_inch_field.h"
#include "app/views/roll_summary_panel.h"
#include "app/views/roll_workspace_view.h"
#include "base/file_bytes.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace vaskel {
namespace {

using testing::LanguageTest;
using testing::Shell;
using testing::appendedLayout;
using testing::pixelPreviewOf;
using testing::placeRoll;
using testing::previewOf;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// The window on the roll workspace, shown and active.
struct Workspace {
    Workspace()
    {
        // EXPECT rather than ASSERT, because a constructor cannot return from the test; a window
        // that fails to become active still lets the test continue and report.
        EXPECT_TRUE(showActive(shell.window()));
        settle();
    }

    // The first call to shell.window() happens in the constructor, so every later call reaches
    // that same window.
    RollWorkspaceView& view() const { return shell.window().content().rollWorkspace(); }

    // Types `text` into the canvas width field and presses Return.
    void enterCanvasWidth(const QString& text) const
    {
        QLineEdit& edit = view().canvasWidthField().edit();
        // The click gives the field focus, and selectAll makes the typed text replace the current
        // width instead of being appended to it.
        QTest::mouseClick(&edit, Qt::LeftButton);
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        // Return commits the draft; settle then lets the model's reply, and any alert, be
        // processed before the caller checks.
        QTest::keyClick(&edit, Qt::Key_Return);
        settle();
    }

    // Mutable because view() and enterCanvasWidth are const while Shell::window() is not.
    mutable Shell shell;
};

// A, B and C, 20, 15 and 10 inches wide side by side on a 60-inch roll; A has a preview with
// pixels, B one without, C none; B is selected.
RollLayout placeThreeArtworks(VaskelModel& model)
{
    // 20 + 15 + 10 = 45 inches fits side by side across the 60-inch roll.
    const RollLayout layout = appendedLayout({20, 15, 10});
    // Only C is left without any preview, which is why the export issue checked later names C
    // alone.
    placeRoll(model, layout,
              {{layout.items[0].id, pixelPreviewOf(layout.items[0], qRgb(200, 120, 40))},
               {layout.items[1].id, previewOf(layout.items[1])}},
              layout.items[1].id);
    return layout;
}

class RollWorkspace : public LanguageTest {};
VASKEL_PER_LANGUAGE(RollWorkspace);

TEST_P(RollWorkspace, ThreeArtworksShowTheirRollCountListAndExportIssue)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    // The roll is placed after the window is up, so the view has to follow the model's change, and
    // settle lets that update arrive.
    placeThreeArtworks(workspace.shell.model);
    settle();
    EXPECT_EQ(view.sizeTitle().text(), QStringLiteral("60") + text(" 英寸宽 × ", " in wide × ") + QStringLiteral("18.333")
                                           + text(" 英寸长", " in long"));
    EXPECT_EQ(view.artworkCount().text(), QStringLiteral("3") + text(" 幅作品", " artworks"));
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("100%"));
    EXPECT_EQ(view.canvasWidthField().edit().text(), QStringLiteral("60"));
    EXPECT_TRUE(view.exportIssue().isVisible());
    EXPECT_EQ(view.exportIssue().text(),
              text("无法读取原图：C。请重新关联文件。", "Cannot read the original: C. Relink the file."));
    EXPECT_TRUE(view.rotateButton().isEnabled());
    EXPECT_TRUE(view.batchButton().isEnabled());
    // The doubled ampersand is how Qt shows a literal "&" in button text.
    EXPECT_EQ(view.batchButton().text(), text("批量尺寸与省布排版…", "Batch Sizes && Optimization…"));
    EXPECT_EQ(view.undoButton().accessibleName(), text("撤销排版", "Undo Layout"));
    EXPECT_EQ(view.zoomInButton().accessibleName(), text("放大画板", "Zoom in canvas"));
    // The zoom button is named for accessibility but has no tooltip.
    EXPECT_TRUE(view.zoomInButton().toolTip().isEmpty());
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-three-artworks"));
}

TEST_P(RollWorkspace, EmptyRollOffersNeitherPackingNorBatchAndHidesTheExportIssue)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    // The model reports an export issue even for an empty roll, but the view keeps it hidden, as
    // checked below.
    ASSERT_TRUE(workspace.shell.model.rollExportIssue().has_value());
    EXPECT_EQ(view.sizeTitle().text(), QStringLiteral("60") + text(" 英寸宽 × ", " in wide × ") + QStringLiteral("0")
                                           + text(" 英寸长", " in long"));
    EXPECT_EQ(view.artworkCount().text(), QStringLiteral("0") + text(" 幅作品", " artworks"));
    EXPECT_FALSE(view.autoPackButton().isEnabled());
    EXPECT_FALSE(view.batchButton().isEnabled());
    EXPECT_FALSE(view.rotateButton().isEnabled());
    EXPECT_FALSE(view.exportIssue().isVisible());

    placeRoll(workspace.shell.model, appendedLayout({20}));
    settle();
    // One artwork still reads "1 artworks", because the count has no singular form.
    EXPECT_EQ(view.artworkCount().text(), QStringLiteral("1") + text(" 幅作品", " artworks")) << "no singular";
}

TEST(RollWorkspaceView, EnablingFollowsBusyGestureEmptinessSelectionAndHistory)
{
    // Each flag sets one model state; toolbar lists the expected enabling in the order of the
    // toolbar array below, and rows is the artwork list's enabling.
    struct Case {
        const char* name;
        bool artworks;
        bool selected;
        bool strangerSelected;
        bool history;
        bool busy;
        bool gesture;
        // rotate, auto pack, undo, redo, layout file, width field, batch
        std::array<bool, 7> toolbar;
        bool rows;
    };
    // Worked reading: "busy" disables all seven toolbar controls and the rows, while "gesture"
    // disables only the width field and the rows.
    const Case cases[] = {
        {"empty", false, false, false, false, false, false, {false, false, false, false, true, true, false}, true},
        {"artworks", true, false, false, false, false, false, {false, true, false, false, true, true, true}, true},
        {"selection and history", true, true, false, true, false, false, {true, true, true, true, true, true, true}, true},
        {"selection not in the layout", true, false, true, false, false, false, {false, true, false, false, true, true, true}, true},
        {"busy", true, true, false, true, true, false, {false, false, false, false, false, false, false}, false},
        {"gesture", true, true, false, true, false, true, {true, true, true, true, true, false, true}, false},
    };
    for (const Case& theCase : cases) {
        Workspace workspace;
        VaskelModel& model = workspace.shell.model;
        const RollLayout layout = appendedLayout({20, 15});
        std::optional<QUuid> selection;
        if (theCase.selected) {
            selection = layout.items[0].id;
        } else if (theCase.strangerSelected) {
            selection = QUuid::createUuid();
        }
        // With artworks false an empty RollLayout is placed, but the selection is still passed.
        placeRoll(model, theCase.artworks ? layout : RollLayout(), {}, selection);
        // One flag drives both undo and redo availability.
        model.setRollUndoAvailable(theCase.history);
        model.setRollRedoAvailable(theCase.history);
        model.setArrangingGesture(theCase.gesture);
        // The hold sits in an optional so that the model stays busy until the end of this
        // iteration, after the checks.
        std::optional<BusyHold> busy;
        if (theCase.busy) {
            busy.emplace(model.holdBusy());
        }
        settle();
        const RollWorkspaceView& view = workspace.view();
        const QWidget* toolbar[] = {&view.rotateButton(), &view.autoPackButton(), &view.undoButton(),
                                    &view.redoButton(), &view.layoutFileButton(), &view.canvasWidthField(),
                                    &view.batchButton()};
        for (std::size_t index = 0; index < std::size(toolbar); ++index) {
            EXPECT_EQ(toolbar[index]->isEnabled(), theCase.toolbar[index]) << theCase.name << " control " << index;
        }
        // Zoom, fit width and snap stay enabled in every case, including busy.
        for (const QWidget* always : std::initializer_list<const QWidget*>{
                 &view.zoomOutButton(), &view.zoomInButton(), &view.fitWidthButton(), &view.snapBox()}) {
            EXPECT_TRUE(always->isEnabled()) << theCase.name;
        }
        // The rows are only checked when the roll has artworks.
        if (theCase.artworks) {
            EXPECT_EQ(view.artworkList().view().isEnabled(), theCase.rows) << theCase.name;
        }
        EXPECT_EQ(view.summary().gapField().isEnabled(), !theCase.busy) << theCase.name;
        EXPECT_EQ(view.summary().arrangeButton().isEnabled(), theCase.artworks && !theCase.busy) << theCase.name;
    }
}

TEST(RollWorkspaceView, ZoomStepsAreUnroundedAndStopAtTheirLimits)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    // Each click multiplies without rounding: four clicks give 1.25⁴ = 2.44140625 exactly.
    for (int step = 0; step < 4; ++step) {
        QTest::mouseClick(&view.zoomInButton(), Qt::LeftButton);
    }
    EXPECT_EQ(model.rollZoom(), 1.25 * 1.25 * 1.25 * 1.25);
    // A fifth step would give about 3.05, so the zoom stops at the limit of 3.0 instead.
    QTest::mouseClick(&view.zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(model.rollZoom(), 3.0);
    settle();
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("300%"));

    model.setRollZoom(0.25);
    // One step down from 0.25 reaches the lower limit of 0.2, and the second click leaves it
    // there.
    for (int step = 0; step < 2; ++step) {
        QTest::mouseClick(&view.zoomOutButton(), Qt::LeftButton);
        EXPECT_EQ(model.rollZoom(), 0.2) << step;
    }
    settle();
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("20%"));
    QTest::mouseClick(&view.fitWidthButton(), Qt::LeftButton);
    // Fit width gives 1.0 on this window's empty roll.
    EXPECT_EQ(model.rollZoom(), 1.0);

    struct Case { double zoom; const char* text; };
    // Under a German default locale the percent texts are still plain digits followed by "%".
    const ScopedDefaultLocale german("de_DE");
    // Worked values: 1.5625 shows 156%, 0.8⁷ ≈ 0.2097 shows 21%, and 0.625 shows 62%.
    for (const Case& theCase : {Case{1.25 * 1.25, "156%"}, Case{std::pow(0.8, 7), "21%"}, Case{1.0, "100%"},
                                Case{0.625, "62%"}, Case{0.2, "20%"}}) {
        EXPECT_EQ(RollWorkspaceView::zoomText(theCase.zoom), QString::fromLatin1(theCase.text)) << theCase.zoom;
    }

    // Snap starts on, so the click turns it off in the model; setting it back in the model must
    // check the box again.
    QTest::mouseClick(&view.snapBox(), Qt::LeftButton);
    EXPECT_FALSE(model.rollSnapToQuarter());
    model.setRollSnapToQuarter(true);
    settle();
    EXPECT_TRUE(view.snapBox().isChecked());
}

TEST_P(RollWorkspace, TypingACanvasWidthRepacksAsOneUndoStep)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    placeThreeArtworks(model);
    settle();
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-width-before"));
    // A copy of the layout before typing, compared later with the single undo entry.
    const RollLayout before = model.rollLayout();
    workspace.enterCanvasWidth(QStringLiteral("44.5"));
    EXPECT_EQ(model.rollLayout().widthInches, 44.5);
    ASSERT_EQ(model.rollUndo().size(), 1U);
    EXPECT_EQ(model.rollUndo().back(), before);
    EXPECT_EQ(model.rollLayout().items.size(), 3U);
    // The artworks need 45 inches side by side, which no longer fits on a 44.5-inch roll, so the
    // roll's length must change.
    EXPECT_NE(model.rollLayout().lengthInches(), before.lengthInches()) << "the artworks no longer fit side by side";
    EXPECT_EQ(view.canvasWidthField().edit().text(), QStringLiteral("44.5"));
    // The first four characters of the title are the width, "44.5".
    EXPECT_EQ(view.sizeTitle().text().left(4), QStringLiteral("44.5"));
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-width-after"));
}

TEST_P(RollWorkspace, ARefusedCanvasWidthShowsTheModelsMessageAndChangesNothing)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    placeThreeArtworks(model);
    // Saving writes the roll document, so the loop below can prove that refused widths leave the
    // file's bytes untouched.
    model.persistRollLayout();
    ASSERT_TRUE(model.rollDocumentURL().has_value());
    const QByteArray saved = readFileBytes(*model.rollDocumentURL());
    const RollLayout before = model.rollLayout();
    settle();
    // "5" is a number the model refuses, since the width must be greater than 5; "abc" and "1,000"
    // fail to parse, which the comment below shows never reach the model. In every case the field
    // returns to "60" and no undo step appears.
    for (const char* typed : {"5", "abc", "1,000"}) {
        workspace.enterCanvasWidth(QString::fromLatin1(typed));
        EXPECT_EQ(model.rollLayout(), before) << typed;
        EXPECT_EQ(readFileBytes(*model.rollDocumentURL()), saved) << typed;
        EXPECT_EQ(view.canvasWidthField().edit().text(), QStringLiteral("60")) << typed;
        EXPECT_TRUE(model.rollUndo().empty()) << typed;
    }
    // Only the width the model refused reached it, and its message is the alert's.
    QMessageBox* alert = workspace.shell.window().content().alert().box();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(),
              text("画布宽度必须大于 5 英寸且不超过 iPF9400 的 60 英寸幅宽。",
                   "Canvas width must be greater than 5 inches and no wider than the iPF9400’s 60-inch capacity."));
    saveScreenshot(*alert, QStringLiteral("roll-workspace-width-refused"));
}

TEST(RollWorkspaceView, ScreenshotFixturesOpenOnTheirRolls)
{
    // English texts with a German locale, so decimals use a comma, as in "44,5".
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale german("de_DE");
    struct Case { const char* fixture; const char* title; const char* count; bool advisory; };
    // Only long-roll shows the summary's advisory, and its title carries the full 1200-inch
    // length.
    const Case cases[] = {
        {"long-roll", "60 in wide × 1200 in long", "6 artworks", true},
        {"roll-44.5-inch", "44,5 in wide × ", "3 artworks", false},
        {"three-artworks", "60 in wide × ", "3 artworks", false},
    };
    for (const Case& theCase : cases) {
        // The fixture fills the QA folder before the model starts, so the roll is loaded from
        // files rather than placed by hand.
        Shell shell(*ScreenshotFixture::named(theCase.fixture));
        ASSERT_TRUE(showActive(shell.window()));
        settle();
        const RollWorkspaceView& view = shell.window().content().rollWorkspace();
        EXPECT_TRUE(view.sizeTitle().text().startsWith(QString::fromUtf8(theCase.title))) << theCase.fixture;
        EXPECT_EQ(view.artworkCount().text(), QString::fromLatin1(theCase.count)) << theCase.fixture;
        EXPECT_EQ(view.summary().advisory().isVisible(), theCase.advisory) << theCase.fixture;
        // Each fixture opens with the first artwork row selected.
        EXPECT_EQ(view.artworkList().rows().selectedRow(), 0) << theCase.fixture;
    }
}

TEST(RollWorkspaceView, WidthIsWrittenInTheUsersLocale)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale german("de_DE");
    Workspace workspace;
    // The second argument is the roll width, so the field shows 42,5 under the German locale.
    placeRoll(workspace.shell.model, appendedLayout({20}, 42.5));
    settle();
    EXPECT_TRUE(workspace.view().sizeTitle().text().startsWith(QStringLiteral("42,5 in wide ×")));
    EXPECT_EQ(workspace.view().canvasWidthField().edit().text(), QStringLiteral("42,5"));
    // The German form "44,5" is parsed back as 44.5.
    workspace.enterCanvasWidth(QStringLiteral("44,5"));
    EXPECT_EQ(workspace.shell.model.rollLayout().widthInches, 44.5);
}

// Three nudges of the selected artwork; `back` returns it to its start.
void nudgeThreeTimes(VaskelModel& model, bool back)
{
    // With back set, the moves are right, down, up, left, so the artwork ends where it started;
    // otherwise it ends two steps right and one down.
    model.nudgeSelectedArtwork(RollNudgeDirection::right, false);
    model.nudgeSelectedArtwork(RollNudgeDirection::down, false);
    model.nudgeSelectedArtwork(back ? RollNudgeDirection::up : RollNudgeDirection::right, false);
    if (back) {
        model.nudgeSelectedArtwork(RollNudgeDirection::left, false);
    }
}

TEST(RollWorkspaceView, NudgeSeriesIsCommittedBeforeBatchSizingAndWhenTheScreenDisappears)
{
    struct Case { const char* name; bool back; std::size_t undoSteps; };
    for (const Case& theCase : {Case{"moved", false, 1}, Case{"back at the start", true, 0}}) {
        Workspace workspace;
        VaskelModel& model = workspace.shell.model;
        placeThreeArtworks(model);
        settle();
        nudgeThreeTimes(model, theCase.back);
        // The nudge series records the layout it started from until the series is committed.
        ASSERT_TRUE(model.rollKeyboardInitialLayout().has_value());
        // Opening batch sizing commits the series first: a moved artwork gives one undo step, and
        // one back at its start gives none.
        QTest::mouseClick(&workspace.view().batchButton(), Qt::LeftButton);
        EXPECT_EQ(model.rollUndo().size(), theCase.undoSteps) << theCase.name;
        EXPECT_FALSE(model.rollKeyboardInitialLayout().has_value()) << theCase.name;
        EXPECT_TRUE(model.batchSizingPresented()) << theCase.name;
    }

    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    placeThreeArtworks(model);
    settle();
    nudgeThreeTimes(model, false);
    // The page disappearing without the model's tab changing (the window's own hiding).
    workspace.view().hide();
    EXPECT_EQ(model.rollUndo().size(), 1U);
    // A second series is committed by switching the model's tab, which makes a second undo step.
    workspace.view().show();
    nudgeThreeTimes(model, false);
    model.setTab(1);
    settle();
    EXPECT_EQ(model.rollUndo().size(), 2U) << "switching tabs mid-series";
}

TEST(RollWorkspaceView, LayoutFileMenuRunsTheFileMenusSaveAndOpen)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    Workspace workspace;
    QMenu* menu = workspace.view().layoutFileButton().menu();
    ASSERT_NE(menu, nullptr);
    // The menu holds exactly Save and Open, in that order, and each one triggers the matching
    // window FileCommands action.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Save Layout…"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Open Layout…"));
    FileCommands& commands = workspace.shell.window().commands();
    QSignalSpy save(&commands.saveLayout(), &QAction::triggered);
    QSignalSpy open(&commands.openLayout(), &QAction::triggered);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(open.count(), 1);
    // The menu button itself has no keyboard shortcut.
    EXPECT_TRUE(workspace.view().layoutFileButton().shortcut().isEmpty());
}

TEST(RollWorkspaceView, SidebarStartsAtItsIdealWidthWithinItsLimits)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    EXPECT_EQ(view.sidebar().width(), RollWorkspaceView::sidebarIdealWidth);
    EXPECT_EQ(view.sidebar().minimumWidth(), RollWorkspaceView::sidebarMinimumWidth);
    EXPECT_EQ(view.sidebar().maximumWidth(), RollWorkspaceView::sidebarMaximumWidth);
    // Neither side of the splitter can be collapsed, and the work column keeps at least its
    // minimum width.
    EXPECT_FALSE(view.splitter().childrenCollapsible());
    EXPECT_GE(view.splitter().widget(0)->minimumWidth(), RollWorkspaceView::workColumnMinimumWidth);
    for (const QWidget* button : std::initializer_list<const QWidget*>{&view.rotateButton(), &view.zoomInButton(),
                                                                       &view.layoutFileButton(), &view.snapBox()}) {
        // These controls take no focus on click, so clicking them does not pull focus away from an
        // inch field being edited.
        EXPECT_NE(button->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus) << "a click leaves an inch field's draft";
    }
}

} // namespace
} // namespace vaskel
