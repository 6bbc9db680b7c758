/*
 * Tests the roll workspace of the main window: its size title, artwork count, export note, toolbar
 * enabling, zoom, canvas width entry, layout file menu, sidebar sizing and how it fits in the
 * default and smallest windows. Most tests build a Workspace, which owns a Shell and shows its
 * window active. They then place a layout in the shell's model with placeRoll, call settle, and
 * only then read the view's widgets. Changes arrive either through the model or through simulated
 * clicks and keys. RollWorkspace tests run once per language and compare texts through
 * text(Chinese, English); the plain TESTs pin the language and locale where texts matter, and
 * several tests save screenshots along the way.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/screenshot/screenshot_fixture.h"
#include "app/views/output/media_controls.h"
#include "app/views/output/output_controls_panel.h"
#include "app/views/roll/artwork_list.h"
#include "app/views/roll/artwork_list_model.h"
#include "app/views/roll/artwork_list_view.h"
#include "app/views/roll/canvas_geometry.h"
#include "app/views/roll/roll_board_view.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_summary_panel.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/underlined_line_edit.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/vaskel_window.h"
#include "base/file_bytes.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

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
    // The constructor expects the window to become shown and active, then settles so the view
    // reflects the model before a test reads it.
    Workspace()
    {
        EXPECT_TRUE(showActive(shell.window()));
        settle();
    }

    // Both this and enterCanvasWidth are const; they still reach the non-const window because
    // shell is mutable.
    RollWorkspaceView& view() const { return shell.window().content().rollWorkspace(); }

    // Types `text` into the canvas width field and presses Return.
    void enterCanvasWidth(const QString& text) const
    {
        QLineEdit& edit = view().canvasWidthField().edit();
        // The click gives the field focus. selectAll makes the typed text replace the current
        // width, such as "60", instead of being inserted into it at the cursor.
        QTest::mouseClick(&edit, Qt::LeftButton);
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        // Return submits the entry; the settle after it lets the field, the title and any alert
        // show the outcome before the caller checks them.
        QTest::keyClick(&edit, Qt::Key_Return);
        settle();
    }

    // Mutable so that the const helpers above can hand out non-const widgets.
    mutable Shell shell;
};

// A, B and C, 20, 15 and 10 inches wide side by side on a 60-inch roll; A has a preview with
// pixels, B one without, C none; B is selected.
RollLayout placeThreeArtworks(VaskelModel& model)
{
    // The widths 20, 15 and 10 sum to 45 inches, which fits across a 60-inch roll; the width test
    // relies on this sum.
    const RollLayout layout = appendedLayout({20, 15, 10});
    // The arguments are the layout, the previews keyed by item id, and the id to select: item 0
    // gets a preview filled with one colour, item 1 a preview without pixels, and item 2 nothing.
    placeRoll(model, layout,
              {{layout.items[0].id, pixelPreviewOf(layout.items[0], qRgb(200, 120, 40))},
               {layout.items[1].id, previewOf(layout.items[1])}},
              layout.items[1].id);
    return layout;
}

// VASKEL_PER_LANGUAGE instantiates every TEST_P of this fixture once for each language.
class RollWorkspace : public LanguageTest {};
VASKEL_PER_LANGUAGE(RollWorkspace);

TEST_P(RollWorkspace, ThreeArtworksShowTheirRollCountListAndExportIssue)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    placeThreeArtworks(workspace.shell.model);
    settle();
    // The title joins the width and the length, each followed by its unit text; the length is
    // shown with three decimals.
    EXPECT_EQ(view.sizeTitle().text(), QStringLiteral("60") + text(" 英寸宽 × ", " in wide × ") + QStringLiteral("18.333")
                                           + text(" 英寸长", " in long"));
    EXPECT_EQ(view.artworkCount().text(), QStringLiteral("3") + text(" 幅作品", " artworks"));
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("100%"));
    EXPECT_EQ(view.canvasWidthField().edit().text(), QStringLiteral("60"));
    // The note names C, the only artwork that placeThreeArtworks gave no preview.
    EXPECT_TRUE(view.exportIssue().isVisible());
    EXPECT_EQ(view.exportIssue().text(),
              text("无法读取原图：C。请重新关联文件。", "Cannot read the original: C. Relink the file."));
    EXPECT_TRUE(view.rotateButton().isEnabled());
    EXPECT_TRUE(view.batchButton().isEnabled());
    // In Qt button text a single & marks a mnemonic, so "&&" is how a literal ampersand is
    // written.
    EXPECT_EQ(view.batchButton().text(), text("批量尺寸与省布排版…", "Batch Sizes && Optimization…"));
    EXPECT_EQ(view.undoButton().accessibleName(), text("撤销排版", "Undo Layout"));
    EXPECT_EQ(view.zoomInButton().accessibleName(), text("放大画板", "Zoom in canvas"));
    // The zoom button carries its name for accessibility only; it has no tooltip.
    EXPECT_TRUE(view.zoomInButton().toolTip().isEmpty());
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-three-artworks"));
}

TEST_P(RollWorkspace, EmptyRollOffersNeitherPackingNorBatchAndHidesTheExportIssue)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    // The model reports an export issue even for an empty roll, yet the view below keeps the note
    // hidden.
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
    // The count uses the same plural wording for one artwork as for several.
    EXPECT_EQ(view.artworkCount().text(), QStringLiteral("1") + text(" 幅作品", " artworks")) << "no singular";
}

TEST_P(RollWorkspace, ExportIssueFollowsTheColourChoicesAtOnce)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    const RollLayout layout = appendedLayout({20});
    // A single artwork with a preview and the default colour workflow leaves no issue to show.
    placeRoll(model, layout, {{layout.items[0].id, previewOf(layout.items[0])}});
    settle();
    ASSERT_FALSE(view.exportIssue().isVisible());

    ColorWorkflow workflow = model.colorWorkflow();
    // Switching to app-managed colour brings up the ICC note; going back to driver-managed removes
    // it, each visible right after one settle.
    workflow.mode = ColorManagementMode::appManaged;
    model.setColorWorkflow(workflow);
    settle();
    EXPECT_TRUE(view.exportIssue().isVisible());
    EXPECT_EQ(view.exportIssue().text(), text("请选择匹配打印机、画布与质量的 ICC。",
                                              "Choose an ICC that matches the printer, canvas and quality."));

    workflow.mode = ColorManagementMode::driverManaged;
    model.setColorWorkflow(workflow);
    settle();
    EXPECT_FALSE(view.exportIssue().isVisible()) << "the note leaves with the state it describes";
}

// The contrast ratio of two opaque colours, as the usual accessibility figure defines it.
double contrast(const QColor& one, const QColor& other)
{
    // Relative luminance: each sRGB channel is linearised (straight division below 0.04045, a 2.4
    // power curve above) and the three are weighted green most, blue least.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double lighter = std::max(luminance(one), luminance(other));
    const double darker = std::min(luminance(one), luminance(other));
    // The ratio runs from 1 for equal colours to 21 for white against black: (1 + 0.05) / (0 +
    // 0.05).
    return (lighter + 0.05) / (darker + 0.05);
}

TEST_P(RollWorkspace, AnUncheckedBoxStandsOutFromTheBackground)
{
    Workspace workspace;
    QCheckBox& snap = workspace.view().snapBox();
    // The box is forced unchecked because only the unchecked outline has to stand out against the
    // page on its own.
    workspace.shell.model.setRollSnapToQuarter(false);
    settle();
    ASSERT_FALSE(snap.isChecked());
    QStyleOptionButton option;
    // initFrom copies the widget's state, rectangle and font into the option, so the style reports
    // the indicator rectangle that it actually paints.
    option.initFrom(&snap);
    const QRect box = snap.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &snap);
    const QImage image = snap.grab().toImage();
    // The pixel sampled is on the indicator's left edge at its vertical middle, which is where its
    // outline is drawn.
    const QColor outline = image.pixelColor(box.left(), box.center().y());
    // Both the window background and the card surface must reach a ratio of at least 3 against the
    // outline.
    EXPECT_GE(contrast(outline, VaskelTheme::background.color()), 3.0) << outline.name().toStdString();
    EXPECT_GE(contrast(outline, VaskelTheme::surface.color()), 3.0) << "on a card too";
}

// The texts in `root` that are not shown whole: a label narrower or lower than its text needs or
// reaching out of its parent, a button or check box narrower than its text, a picker narrower
// than its longest entry. Elided titles (LineLimitedLabel) are no labels and are meant to elide.
QStringList cutOffTexts(QWidget& root)
{
    QStringList cut;
    const auto name = [](const QWidget& widget, const QString& text) {
        return QString::fromLatin1(widget.metaObject()->className()) + QStringLiteral(" “") + text + QStringLiteral("”");
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // Hidden widgets and the root itself without a parent are skipped; only what is visible
        // can be cut off.
        if (!widget->isVisible() || widget->parentWidget() == nullptr) {
            continue;
        }
        // Geometry is in parent coordinates, so a label whose rectangle is not inside the parent's
        // rectangle is drawn partly outside it.
        if (!widget->parentWidget()->rect().contains(widget->geometry())) {
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                cut << name(*label, label->text()) + QStringLiteral(" reaches out of its parent");
            }
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            // A wrapping label is whole when its height reaches what its current width needs; a
            // single-line label is whole when its width reaches its size hint.
            const bool whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                                 : label->width() >= label->sizeHint().width();
            if (!whole) {
                cut << name(*label, label->text());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                   button && !button->text().isEmpty() && !button->hasHeightForWidth()
                   && (qobject_cast<const QPushButton*>(button) || qobject_cast<const QCheckBox*>(button)
                       || qobject_cast<const QToolButton*>(button))) {
            if (button->width() < button->sizeHint().width()) {
                cut << name(*button, button->text());
            }
        } else if (const auto* picker = qobject_cast<const QComboBox*>(widget)) {
            // A throwaway combo box with the same font and entries that adjusts to its contents
            // has a size hint as wide as the longest entry needs; the real picker is reported
            // under its current text.
            QComboBox whole;
            whole.setFont(picker->font());
            whole.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            for (int index = 0; index < picker->count(); ++index) {
                whole.addItem(picker->itemText(index));
            }
            if (picker->width() < whole.sizeHint().width()) {
                cut << name(*picker, picker->currentText());
            }
        }
    }
    return cut;
}

TEST_P(RollWorkspace, TheCanvasKeepsItsRoomAtTheDefaultAndTheSmallestWindowAndNoTextIsCutOff)
{
    // Each case pairs a screenshot fixture and a window size with the least canvas height that
    // must remain under the ruler.
    struct Case {
        const char* fixture;
        QSize window;
        int rollHeight;
        // Of the export note under the canvas, 0 where it is absent; nullopt: any number.
        std::optional<qsizetype> noteLines = 0;
        // Whether the note on width changes stays in the column; nullopt: as the language's texts
        // leave room.
        std::optional<bool> widthNote = true;
    };
    // Every fixture is tried at 1440 × 940 and at the smallest window, 1120 × 740, where some
    // counts depend on how long each language's texts are.
    const Case cases[] = {
        {"three-artworks", {1440, 940}, 450},
        {"three-artworks", {1120, 740}, 250, 0, std::nullopt},
        {"long-roll", {1440, 940}, 450},
        {"long-roll", {1120, 740}, 250, 0, std::nullopt},
        {"missing-original-long-title", {1440, 940}, 450, 2},
        {"missing-original-long-title", {1120, 740}, 250, std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        // The size, for example "1440x940", labels the trace and the screenshot file name.
        const QString size = QStringLiteral("%1x%2").arg(testCase.window.width()).arg(testCase.window.height());
        SCOPED_TRACE(std::string(testCase.fixture) + " at " + size.toStdString());
        Shell shell(*ScreenshotFixture::named(testCase.fixture));
        VaskelWindow& window = shell.window();
        window.resize(testCase.window);
        ASSERT_TRUE(showActive(window));
        settle();
        // The smallest window is one whose content is 1120 × 740 under the menu bar.
        EXPECT_EQ(window.content().width(), testCase.window.width());
        EXPECT_LE(window.content().height(), testCase.window.height()) << "the content asks for no more room";
        const RollWorkspaceView& view = window.content().rollWorkspace();
        if (testCase.noteLines) {
            // A hidden note counts as zero lines, so a case with 0 also accepts the note being
            // absent.
            EXPECT_EQ(view.exportIssue().isVisible() ? view.exportIssue().shownLines().size() : 0, *testCase.noteLines);
        }
        // The canvas height is the board's viewport minus the ruler above the roll, for example at
        // least 450 in the 1440 × 940 window.
        const int roll = view.board().scrollArea().viewport()->height() - int(CanvasGeometry::rulerHeight);
        EXPECT_GE(roll, testCase.rollHeight);
        // Everything, the export note whole, shows without scrolling the column.
        EXPECT_EQ(view.workColumn().verticalScrollBar()->maximum(), 0);
        const LineLimitedLabel& note = view.exportIssue();
        if (note.isVisible()) {
            EXPECT_GE(note.height(), note.heightForWidth(note.width()));
            // The bottom edge of the note, mapped into the column's viewport, must lie inside it
            // as well as the note having the height its width needs.
            EXPECT_LE(note.mapTo(view.workColumn().viewport(), QPoint(0, note.height())).y(),
                      view.workColumn().viewport()->height());
        }
        const QLabel& widthNote = view.widthNote();
        if (testCase.widthNote) {
            EXPECT_EQ(widthNote.isVisible(), *testCase.widthNote);
        }
        // When the width note is hidden, its text, made plain, becomes the field's tooltip; while
        // it shows, the field has no tooltip.
        EXPECT_EQ(view.canvasWidthField().toolTip(), widthNote.isVisible() ? QString() : plainToolTip(widthNote.text()))
            << "a hidden width note is the field's tooltip";
        EXPECT_EQ(cutOffTexts(window), QStringList());
        // The media name field is taken as an UnderlinedLineEdit so widthFor can say how wide its
        // current text needs to be.
        const auto& media = static_cast<const UnderlinedLineEdit&>(window.content().outputControls().media().mediaNameField());
        EXPECT_GE(media.width(), media.widthFor(media.text())) << "the media name shows whole";
        saveScreenshot(window, QStringLiteral("roll-workspace-") + QString::fromLatin1(testCase.fixture) + u'-' + size);
    }
}

TEST_P(RollWorkspace, TheNotesOnDraggingAndKeysOpenUnderTheCanvasOnRequest)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    placeThreeArtworks(workspace.shell.model);
    settle();
    EXPECT_FALSE(view.helpNotes().isVisible());
    EXPECT_EQ(view.helpToggle().text(), text("拖动与键盘微调说明", "Dragging and keyboard moves"));
    // The canvas height with the notes closed is kept for the comparison once they open.
    const int closedCanvas = view.canvasPlace().height();

    QTest::mouseClick(&view.helpToggle(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(view.helpNotes().isVisible());
    const QList<QLabel*> found = view.helpNotes().findChildren<QLabel*>();
    // findChildren returns a QList; labelTexts takes a std::vector.
    const std::vector<QLabel*> notes(found.begin(), found.end());
    EXPECT_EQ(testing::labelTexts(notes),
              (QStringList{text("拖动白边外框移动，右下角可向任意方向等比缩放。移动不增加卷长；作品变大时按需加长，底部只留 2.5 英寸白边。外缘裁剪虚线写入 PDF。",
                                "Drag the border frame to move an artwork; drag its lower-right corner to scale "
                                "proportionally in any direction. Moving does not extend the roll. Enlarging extends "
                                "it only as needed, leaving a 2.5-inch bottom border. Outer trim dashes are included "
                                "in the PDF."),
                           text("点击作品后，方向键微调 0.01 英寸；Shift + 方向键移动 0.1 英寸。长按连续移动，松开可一次撤销；不受 0.25 英寸吸附影响。",
                                "Select an artwork, then use arrow keys to move it 0.01 in, or Shift + arrow keys for "
                                "0.1 in. Hold to move continuously; release to create one undo step. Quarter-inch "
                                "snapping does not affect keyboard moves.")}));
    for (const QLabel* note : notes) {
        // Every note label must be as tall as its text needs at its width.
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "never cut";
    }
    EXPECT_LT(view.canvasPlace().height(), closedCanvas) << "the canvas gives the notes their room";
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-notes-open"));
}

TEST(RollWorkspaceView, EnablingFollowsBusyGestureEmptinessSelectionAndHistory)
{
    // One row per state of the model; the expected toolbar flags follow the order written above
    // them.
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
    // Busy disables every listed control and the artwork rows; an arrange gesture keeps the
    // toolbar apart from the width field but locks the rows; a selected id missing from the layout
    // behaves like no selection.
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
            // A fresh random id is never one of the layout's item ids.
            selection = QUuid::createUuid();
        }
        placeRoll(model, theCase.artworks ? layout : RollLayout(), {}, selection);
        if (theCase.history) {
            // Two width changes and an undo leave a step to undo and one to redo.
            model.changeRollWidth(50);
            model.changeRollWidth(45);
            model.undoRollEdit();
            ASSERT_TRUE(model.rollUndoAvailable() && model.rollRedoAvailable()) << theCase.name;
        }
        if (theCase.gesture) {
            model.beginArrangeGesture();
        }
        // The hold lives in an optional declared in the loop body, so the model stays busy through
        // every check of this case and is released when the case ends.
        std::optional<BusyHold> busy;
        if (theCase.busy) {
            busy.emplace(model.holdBusy());
        }
        settle();
        const RollWorkspaceView& view = workspace.view();
        // This array follows the same order as the toolbar flags in Case.
        const QWidget* toolbar[] = {&view.rotateButton(), &view.autoPackButton(), &view.undoButton(),
                                    &view.redoButton(), &view.layoutFileButton(), &view.canvasWidthField(),
                                    &view.batchButton()};
        for (std::size_t index = 0; index < std::size(toolbar); ++index) {
            EXPECT_EQ(toolbar[index]->isEnabled(), theCase.toolbar[index]) << theCase.name << " control " << index;
        }
        // Zoom, fit width and snapping are enabled in every case, even while busy.
        for (const QWidget* always : std::initializer_list<const QWidget*>{
                 &view.zoomOutButton(), &view.zoomInButton(), &view.fitWidthButton(), &view.snapBox()}) {
            EXPECT_TRUE(always->isEnabled()) << theCase.name;
        }
        if (theCase.artworks) {
            EXPECT_EQ(view.artworkList().view().isEnabled(), theCase.rows) << theCase.name;
        }
        // The gap field depends only on being busy; the summary's arrange button also needs
        // artworks.
        EXPECT_EQ(view.summary().gapField().isEnabled(), !theCase.busy) << theCase.name;
        EXPECT_EQ(view.summary().arrangeButton().isEnabled(), theCase.artworks && !theCase.busy) << theCase.name;
    }
}

TEST(RollWorkspaceView, BothArrangeButtonsWaitForThePackedLayout)
{
    // The Shell takes ownership of the runner; the reference kept here is used to finish its tasks
    // later.
    auto runner = std::make_unique<testing::ManualRunner>();
    testing::ManualRunner& manual = *runner;
    Shell shell(std::move(runner));
    // C shelved below the others, so that packing moves it.
    RollLayout layout = appendedLayout({20, 15, 10});
    // Moving C to x 0 and y 40 leaves a layout that packing changes, so that a finished pack can
    // be told apart from the original.
    layout.items[2].xInches = 0;
    layout.items[2].yInches = 40;
    VaskelWindow& window = shell.window(testing::quietTask());
    ASSERT_TRUE(showActive(window));
    const RollWorkspaceView& view = window.content().rollWorkspace();
    for (QPushButton* arrange : {&view.autoPackButton(), &view.summary().arrangeButton()}) {
        SCOPED_TRACE(arrange->text().toStdString());
        // Each button starts from the same unpacked layout.
        placeRoll(shell.model, layout);
        settle();
        ASSERT_TRUE(arrange->isEnabled());
        arrange->click();
        settle();
        EXPECT_FALSE(view.autoPackButton().isEnabled());
        EXPECT_FALSE(view.summary().arrangeButton().isEnabled());
        // Right after the click both arrange buttons are off and the layout is untouched; only
        // finishAll brings the packed layout and re-enables them.
        EXPECT_EQ(shell.model.rollLayout(), layout);
        manual.finishAll();
        settle();
        EXPECT_TRUE(view.autoPackButton().isEnabled());
        EXPECT_TRUE(view.summary().arrangeButton().isEnabled());
        EXPECT_NE(shell.model.rollLayout(), layout);
    }
}

TEST(RollWorkspaceView, ZoomStepsAreUnroundedAndStopAtTheirLimits)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    // Zoom in multiplies by 1.25 from the initial 100%. After four clicks the zoom is exactly
    // 625/256 = 2.44140625, which binary floating point represents exactly. A fifth click would
    // reach 3.0517578125, so it stops at the 3.0 maximum.
    for (int step = 0; step < 4; ++step) {
        QTest::mouseClick(&view.zoomInButton(), Qt::LeftButton);
    }
    EXPECT_EQ(model.rollZoom(), 1.25 * 1.25 * 1.25 * 1.25);
    QTest::mouseClick(&view.zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(model.rollZoom(), 3.0);
    settle();
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("300%"));

    // From 0.25 the first zoom-out reaches the 0.2 floor, and the second leaves it there.
    model.setRollZoom(0.25);
    for (int step = 0; step < 2; ++step) {
        QTest::mouseClick(&view.zoomOutButton(), Qt::LeftButton);
        EXPECT_EQ(model.rollZoom(), 0.2) << step;
    }
    settle();
    EXPECT_EQ(view.zoomPercent().text(), QStringLiteral("20%"));
    // In this empty workspace, fit width goes back to 1.0.
    QTest::mouseClick(&view.fitWidthButton(), Qt::LeftButton);
    EXPECT_EQ(model.rollZoom(), 1.0);

    struct Case { double zoom; const char* text; };
    const ScopedDefaultLocale german("de_DE");
    // The percent is rounded, not truncated: 0.8 to the 7th is 0.2097152, which shows as 21%, and
    // 1.5625 shows as 156%. The half-way 62.5 shows as 62%. Under the German locale no decimal
    // separator appears.
    for (const Case& theCase : {Case{1.25 * 1.25, "156%"}, Case{std::pow(0.8, 7), "21%"}, Case{1.0, "100%"},
                                Case{0.625, "62%"}, Case{0.2, "20%"}}) {
        EXPECT_EQ(RollWorkspaceView::zoomText(theCase.zoom), QString::fromLatin1(theCase.text)) << theCase.zoom;
    }

    // A click on the box turns snapping off in the model, and a change in the model rechecks the
    // box after a settle, so the two stay in step both ways.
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
    // This layout is what the single undo step must hold afterwards.
    const RollLayout before = model.rollLayout();
    workspace.enterCanvasWidth(QStringLiteral("44.5"));
    EXPECT_EQ(model.rollLayout().widthInches, 44.5);
    ASSERT_EQ(model.rollUndo().size(), 1U);
    EXPECT_EQ(model.rollUndo().back(), before);
    EXPECT_EQ(model.rollLayout().items.size(), 3U);
    // The widths sum to 45 inches, more than 44.5, so the artworks cannot all stay in one row and
    // the roll's length changes.
    EXPECT_NE(model.rollLayout().lengthInches(), before.lengthInches()) << "the artworks no longer fit side by side";
    EXPECT_EQ(view.canvasWidthField().edit().text(), QStringLiteral("44.5"));
    // Only the first four characters are compared, the width as the title shows it.
    EXPECT_EQ(view.sizeTitle().text().left(4), QStringLiteral("44.5"));
    saveScreenshot(workspace.shell.window(), QStringLiteral("roll-workspace-width-after"));
}

TEST_P(RollWorkspace, ARefusedCanvasWidthShowsTheModelsMessageAndChangesNothing)
{
    Workspace workspace;
    VaskelModel& model = workspace.shell.model;
    RollWorkspaceView& view = workspace.view();
    placeThreeArtworks(model);
    // Persisting first gives a saved file whose bytes must stay the same after each refused entry.
    model.persistRollLayout();
    ASSERT_TRUE(model.rollDocumentURL().has_value());
    const QByteArray saved = readFileBytes(*model.rollDocumentURL());
    const RollLayout before = model.rollLayout();
    settle();
    // "5" is not greater than 5 inches, so the model refuses it. "abc" and "1,000" are stopped
    // before they reach the model. In every case the field goes back to 60 and no undo step is
    // recorded.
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
    // English texts with German number formatting, so titles show a decimal comma.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale german("de_DE");
    struct Case { const char* fixture; const char* title; const char* count; bool advisory; };
    const Case cases[] = {
        {"long-roll", "60 in wide × 1200 in long", "6 artworks", true},
        {"roll-44.5-inch", "44,5 in wide × ", "3 artworks", false},
        {"three-artworks", "60 in wide × ", "3 artworks", false},
    };
    for (const Case& theCase : cases) {
        Shell shell(*ScreenshotFixture::named(theCase.fixture));
        ASSERT_TRUE(showActive(shell.window()));
        settle();
        const RollWorkspaceView& view = shell.window().content().rollWorkspace();
        EXPECT_TRUE(view.sizeTitle().text().startsWith(QString::fromUtf8(theCase.title))) << theCase.fixture;
        EXPECT_EQ(view.artworkCount().text(), QString::fromLatin1(theCase.count)) << theCase.fixture;
        EXPECT_EQ(view.summary().advisory().isVisible(), theCase.advisory) << theCase.fixture;
        EXPECT_EQ(view.artworkList().rows().selectedRow(), 0) << theCase.fixture;
    }
}

TEST(RollWorkspaceView, WidthIsWrittenInTheUsersLocale)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const ScopedDefaultLocale german("de_DE");
    Workspace workspace;
    placeRoll(workspace.shell.model, appendedLayout({20}, 42.5));
    settle();
    EXPECT_TRUE(workspace.view().sizeTitle().text().startsWith(QStringLiteral("42,5 in wide ×")));
    // The field shows the width in the locale's form and parses "44,5" typed the same way back to
    // 44.5.
    EXPECT_EQ(workspace.view().canvasWidthField().edit().text(), QStringLiteral("42,5"));
    workspace.enterCanvasWidth(QStringLiteral("44,5"));
    EXPECT_EQ(workspace.shell.model.rollLayout().widthInches, 44.5);
}

// Three nudges of the selected artwork; `back` returns it to its start.
void nudgeThreeTimes(VaskelModel& model, bool back)
{
    // Right, down, right leaves the artwork moved. With `back`, right, down, up, left returns it
    // to where it started.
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
    // A series that moved the artwork becomes one undo step; a series that ends at its start adds
    // none.
    for (const Case& theCase : {Case{"moved", false, 1}, Case{"back at the start", true, 0}}) {
        Workspace workspace;
        VaskelModel& model = workspace.shell.model;
        placeThreeArtworks(model);
        settle();
        nudgeThreeTimes(model, theCase.back);
        // While a keyboard series is open, the model keeps the layout from before it.
        ASSERT_TRUE(model.rollKeyboardInitialLayout().has_value());
        // Opening batch sizing closes the open series first, then presents the sheet.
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
    workspace.view().show();
    nudgeThreeTimes(model, false);
    // A tab change closes the second series too, adding a second undo step.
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
    // The menu holds exactly two entries, save and then open, whose "&" marks their mnemonics.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Save Layout…"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Open Layout…"));
    FileCommands& commands = workspace.shell.window().commands();
    // Spies on the window's own file actions count that each menu entry triggers its action
    // exactly once.
    QSignalSpy save(&commands.saveLayout(), &QAction::triggered);
    QSignalSpy open(&commands.openLayout(), &QAction::triggered);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(open.count(), 1);
    // The button itself has no keyboard shortcut.
    EXPECT_TRUE(workspace.view().layoutFileButton().shortcut().isEmpty());
}

TEST(RollWorkspaceView, SidebarStartsAtItsIdealWidthWithinItsLimits)
{
    Workspace workspace;
    RollWorkspaceView& view = workspace.view();
    // Wider only where its widest control (the media name, a picker's longest entry) needs it.
    const QWidget& content = *view.sidebar().widget();
    // The space needed is the content's minimum width plus a vertical scroll bar. The width and
    // both limits are each raised to at least that, so when the need is below the ideal width the
    // sidebar opens at the ideal width.
    const int needed = content.minimumSizeHint().width() + view.sidebar().verticalScrollBar()->sizeHint().width();
    EXPECT_EQ(view.sidebar().width(), std::max(RollWorkspaceView::sidebarIdealWidth, needed));
    EXPECT_EQ(view.sidebar().minimumWidth(), std::max(RollWorkspaceView::sidebarMinimumWidth, needed));
    EXPECT_EQ(view.sidebar().maximumWidth(), std::max(RollWorkspaceView::sidebarMaximumWidth, needed));
    EXPECT_LE(content.minimumSizeHint().width(), view.sidebar().viewport()->width()) << "nothing in it is cut";
    // Neither pane can be collapsed, and the work column keeps its own minimum width.
    EXPECT_FALSE(view.splitter().childrenCollapsible());
    EXPECT_GE(view.splitter().widget(0)->minimumWidth(), RollWorkspaceView::workColumnMinimumWidth);
    for (const QWidget* button : std::initializer_list<const QWidget*>{&view.rotateButton(), &view.zoomInButton(),
                                                                       &view.layoutFileButton(), &view.snapBox()}) {
        // These controls lack click focus, so clicking one leaves focus, and any unfinished entry,
        // in an inch field.
        EXPECT_NE(button->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus) << "a click leaves an inch field's draft";
    }
}

} // namespace
} // namespace vaskel
