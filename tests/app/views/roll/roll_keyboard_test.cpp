/*
 * Tests keyboard nudging of roll artworks and keyboard reach through the window. RollKeyboard
 * places three artworks and clicks B on the canvas, which puts the focus on a hidden key view. Its
 * tests cover how held, repeated and combined arrow keys form one undo step per series, what ends
 * a series, when a deferred focus request takes effect, and when keys are ignored. KeyboardReach,
 * run once per language, walks the window with Tab, the artwork list, Ctrl+O and Alt+F.
 * NudgePositionLine checks that the footer's nudge message clears when the layout or the selection
 * changes by other means.
 */
#include "canvas_screen.h"
#include "roll_view_fixture.h"
#include "view_harness.h"

#include "app/views/batch/batch_sizing_presenter.h"
#include "app/views/batch/batch_sizing_sheet.h"
#include "app/views/roll/artwork_list.h"
#include "app/views/roll/artwork_list_model.h"
#include "app/views/roll/artwork_list_view.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_keyboard_input.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/content_view.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/status_footer.h"
#include "app/views/window/vaskel_window.h"
#include "app/views/window/window_header.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace vaskel {
namespace {

using testing::CanvasScreen;
using testing::LanguageTest;
using testing::Pointer;
using testing::appendedLayout;
using testing::placeRoll;
using testing::settle;

// The roll workspace with A, B and C side by side, B clicked on the canvas, so that the keyboard
// view has the focus.
class RollKeyboard : public ::testing::Test {
protected:
    RollKeyboard()
    {
        // The three artworks are 20, 15 and 10 inches wide; item 1 is B.
        placeRoll(model(), appendedLayout({20, 15, 10}));
        settle();
        // A drag with zero offset acts as a click 20 pixels inside B's drawn layer. It selects B
        // and gives the key view the focus.
        Pointer(screen_.canvas()).drag(screen_.drawn(b()).layer.topLeft() + QPointF(20, 20), {0, 0});
        settle();
        // Discards the autosave writes from placing and selecting, so each test counts only its
        // own writes.
        screen_.takeWrites();
    }

    VaskelModel& model() { return screen_.shell.model; }
    QUuid b() { return model().rollLayout().items.at(1).id; }
    double x() { return model().rollLayout().items.at(1).xInches; }

    // A key event to the focused widget, as the window system delivers it.
    static void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false)
    {
        // The event goes straight to the current focus widget. Unlike the QTest helpers used
        // elsewhere, this lets a test mark presses and releases as auto-repeat. The ASSERT returns
        // early if nothing has the focus.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(focused, &event);
    }

    CanvasScreen screen_;
};

TEST_F(RollKeyboard, AClickOnTheCanvasGivesTheKeyViewTheFocus)
{
    EXPECT_EQ(model().selectedArtworkID(), b());
    EXPECT_EQ(QApplication::focusWidget(), &screen_.keys());
    EXPECT_TRUE(screen_.keys().logic().inputEnabled());
    // The key view takes the focus yet stays a 1×1 widget.
    EXPECT_EQ(screen_.keys().size(), QSize(1, 1));
}

TEST_F(RollKeyboard, ARightKeyHeldWithRepeatPairsIsOneUndoStepAndOneWrite)
{
    const double start = x();
    // One real press, then two auto-repeat release/press pairs, gives three presses in all. Each
    // press nudges 0.01 inch, so B ends at start + 0.03. The repeat releases leave the series
    // open, so the undo stack stays empty.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    for (int repeat = 0; repeat < 2; ++repeat) {
        key(QEvent::KeyRelease, Qt::Key_Right, {}, true);
        key(QEvent::KeyPress, Qt::Key_Right, {}, true);
    }
    EXPECT_DOUBLE_EQ(x(), start + 0.03);
    EXPECT_EQ(model().rollUndo().size(), 0U);
    // Only the final, non-repeat release ends the series, leaving one undo step and one autosave
    // write.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(screen_.takeWrites(), 1);

    // A Shift press nudges 0.1 inch, giving 0.03 + 0.1 = 0.13. Being a separate press and release,
    // it is a second undo step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(x(), start + 0.13);
    EXPECT_EQ(model().rollUndo().size(), 2U);
}

TEST_F(RollKeyboard, ReleasingRightWhileDownIsHeldEndsNothing)
{
    // With Down still held, releasing Right keeps the series open. The initial layout stays
    // recorded until the last arrow is released.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(model().rollKeyboardInitialLayout());
    EXPECT_EQ(model().rollUndo().size(), 0U);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_FALSE(model().rollKeyboardInitialLayout());
    EXPECT_EQ(model().rollUndo().size(), 1U);
}

TEST_F(RollKeyboard, ControlOrTheWindowsDeactivationEndsASeries)
{
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    // Pressing Control ends the Right series at once, so the undo step exists before any key is
    // released. The releases that follow add nothing.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(model().rollUndo().size(), 1U);

    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Left);
    // Deactivating the window ends the open Left series, which adds the second undo step.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&screen_.shell.window(), &deactivate);
    EXPECT_EQ(model().rollUndo().size(), 2U);
}

TEST_F(RollKeyboard, ADeferredFocusRequestLeavesAFocusedTextFieldAlone)
{
    // Without a selection the keys are off; the request waits while the operator types.
    QLineEdit& width = screen_.view().canvasWidthField().edit();
    // The focus request is a counter the model exposes; the test bumps it by one. With no
    // selection the keys are disabled, so the request waits while the width field takes the focus.
    VaskelModelTestAccess::setSelectedArtworkID(model(), std::nullopt);
    model().setRollKeyboardFocusRequest(model().rollKeyboardFocusRequest() + 1);
    settle();
    EXPECT_FALSE(screen_.keys().logic().inputEnabled());
    width.setFocus(Qt::MouseFocusReason);
    // Restoring the selection enables the keys, but the pending request is dropped instead of
    // pulling the focus out of the field.
    VaskelModelTestAccess::setSelectedArtworkID(model(), b());
    settle();
    EXPECT_TRUE(screen_.keys().logic().inputEnabled());
    EXPECT_EQ(QApplication::focusWidget(), &width);
    EXPECT_FALSE(screen_.keys().logic().pendingFocusRequest());

    // A request while the keys are enabled takes the focus from the field.
    model().setRollKeyboardFocusRequest(model().rollKeyboardFocusRequest() + 1);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), &screen_.keys());
}

TEST_F(RollKeyboard, KeysDoNothingWhileBusyOrWithTheBatchDialogOpen)
{
    const double start = x();
    {
        // The hold keeps the model busy for the inner scope only. A Right key sent straight to the
        // key view must leave B's x unchanged.
        const BusyHold busy = model().holdBusy();
        settle();
        QTest::keyClick(&screen_.keys(), Qt::Key_Right);
        EXPECT_EQ(x(), start);
    }
    settle();

    // The batch sheet, a window-modal dialog, over the window.
    QTest::mouseClick(&screen_.view().batchButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(screen_.shell.window().batchSizing().sheet(), nullptr);
    EXPECT_TRUE(screen_.shell.window().batchSizing().sheet()->isVisible());
    EXPECT_FALSE(screen_.keys().logic().inputEnabled());
    QTest::keyClick(&screen_.keys(), Qt::Key_Right);
    EXPECT_EQ(x(), start);
    // Closing the sheet goes through the model flag, then `settle` lets the view follow.
    model().setBatchSizingPresented(false);
    settle();

    // Any modal dialog stops the keys too, whatever the model's flags say.
    QDialog dialog(&screen_.shell.window());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    settle();
    ASSERT_TRUE(screen_.keys().logic().inputEnabled());
    QTest::keyClick(&screen_.keys(), Qt::Key_Right);
    EXPECT_EQ(x(), start);
    dialog.close();
    // No key in this test reached the layout, so no undo step exists.
    EXPECT_EQ(model().rollUndo().size(), 0U);
}

// The roll workspace with A, B and C side by side and A selected, reached from the keyboard alone.
class KeyboardReach : public LanguageTest {
protected:
    KeyboardReach()
    {
        // The layout is placed with no previews and A selected. No click follows, so the focus
        // starts wherever the window put it.
        placeRoll(model(), layout_, {}, layout_.items[0].id);
        settle();
        screen_.takeWrites();
    }

    VaskelModel& model() { return screen_.shell.model; }
    ArtworkListView& list() { return screen_.view().artworkList().view(); }
    double x(std::size_t index) { return model().rollLayout().items.at(index).xInches; }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Tab from the focused widget until `target` has the focus; false when it never does.
    static bool tabTo(const QWidget& target)
    {
        // The loop stops after 200 Tabs, so a focus chain that never reaches `target` returns
        // false instead of cycling forever.
        for (int step = 0; step < 200 && focused() != &target; ++step) {
            QTest::keyClick(focused(), Qt::Key_Tab);
        }
        return focused() == &target;
    }

    const RollLayout layout_ = appendedLayout({20, 15, 10});
    CanvasScreen screen_;
};

VASKEL_PER_LANGUAGE(KeyboardReach);

TEST_P(KeyboardReach, TabReachesTheCanvasWhoseArrowKeysNudge)
{
    // Starting from the snap box, one Tab must land on the canvas.
    screen_.view().snapBox().setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), &screen_.canvas()) << "the canvas follows the zoom row";
    settle();
    const QRect shown = screen_.canvas().visibleRegion().boundingRect();
    const QImage framed = screen_.canvas().grab(shown).toImage();
    // Row 1 at mid width of the canvas's visible part must be the accent colour, which is the
    // focus frame.
    EXPECT_EQ(framed.pixelColor(framed.width() / 2, 1), VaskelTheme::accent.color()) << "a frame shows where the keys go";
    testing::saveScreenshot(screen_.shell.window(), QStringLiteral("roll-canvas-keyboard-focus"));
    const double start = x(0);
    // Shift+Right on the canvas nudges A by 0.1 inch as one undo step, and the canvas keeps the
    // focus.
    QTest::keyClick(focused(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(x(0), start + 0.1);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(focused(), &screen_.canvas());
    ASSERT_TRUE(tabTo(list())) << "the list comes after the canvas";
}

TEST_P(KeyboardReach, TheListMovesTheSelectionAndTabReachesTheCurrentRowsCross)
{
    ASSERT_TRUE(tabTo(list()));
    // A is selected, so the list's current row is 0.
    EXPECT_EQ(list().currentIndex().row(), 0);
    // Down in the list selects B, and that selection alone causes one autosave.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model().selectedArtworkID(), layout_.items[1].id);
    EXPECT_EQ(screen_.takeWrites(), 1) << "a selection is autosaved";
    // Down to C, then Up back to B: the selection ends on B, the layout is unchanged and no
    // keyboard focus request is made.
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Up);
    settle();
    EXPECT_EQ(model().selectedArtworkID(), layout_.items[1].id);
    EXPECT_EQ(focused(), &list()) << "the keys stay with the list";
    EXPECT_EQ(model().rollLayout(), layout_) << "the list's arrows nudge nothing";
    EXPECT_EQ(model().rollKeyboardFocusRequest(), 0);
    testing::saveScreenshot(screen_.view().artworkList(), QStringLiteral("artwork-list-keyboard"));

    // Tab goes to the current row's ×, Shift+Tab back.
    QToolButton& remove = list().removeButton();
    // Tab from the list goes to the one real remove button, placed over row 1's × and named after
    // B's title. Backtab returns to the list.
    QTest::keyClick(&list(), Qt::Key_Tab);
    ASSERT_EQ(focused(), &remove);
    EXPECT_EQ(remove.geometry(), list().rowParts(1).remove);
    EXPECT_EQ(remove.accessibleName(), text("移除并自动补位：", "Remove and repack: ") + layout_.items[1].title);
    QTest::keyClick(&remove, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), &list());
    QTest::keyClick(&list(), Qt::Key_Tab);
    // Space on the button removes B. C then becomes item 1, and the removal is one undo step.
    QTest::keyClick(&remove, Qt::Key_Space);
    settle();
    ASSERT_EQ(model().rollLayout().items.size(), 2U);
    EXPECT_EQ(model().rollLayout().items[1].id, layout_.items[2].id) << "B is removed";
    EXPECT_EQ(model().rollUndo().size(), 1U);
}

TEST_P(KeyboardReach, ReturnOrSpaceInTheListChoosesTheRowAndHandsTheArrowsToTheRoll)
{
    // In the first round Down moves from A to B, so Return chooses row 1. In the second round Down
    // moves from B to C, so Space chooses row 2.
    for (const Qt::Key choose : {Qt::Key_Return, Qt::Key_Space}) {
        list().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&list(), Qt::Key_Down);
        const std::size_t chosen = choose == Qt::Key_Return ? 1 : 2;
        QTest::keyClick(&list(), choose);
        settle();
        // Choosing hands the focus to the key view, where Left nudges the chosen artwork by −0.01
        // inch.
        EXPECT_EQ(focused(), &screen_.keys()) << choose;
        const double start = x(chosen);
        QTest::keyClick(focused(), Qt::Key_Left);
        EXPECT_DOUBLE_EQ(x(chosen), start - 0.01) << choose;
    }
    // Each of the two choices raised the focus request by one.
    EXPECT_EQ(model().rollKeyboardFocusRequest(), 2);
}

TEST_P(KeyboardReach, ArrowKeysNudgeAnArtworkAddedWithCtrlOWhereverTheFocusIsUnlessItTypes)
{
    // A 300×200 PNG is written to a temporary folder, and its path is queued as the file dialog's
    // answer. Ctrl+O then imports it without a real dialog.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Added.png"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file, "PNG"));
    VaskelWindow& window = screen_.shell.window();
    WindowHeader& header = window.content().header();
    header.addArtworksButton().setFocus(Qt::TabFocusReason);
    screen_.shell.fileDialogs.answers.push_back({file});
    QTest::keyClick(focused(), Qt::Key_O, Qt::ControlModifier);
    settle();
    // The import appends a fourth artwork and selects it, while the focus stays on the add button.
    ASSERT_EQ(model().rollLayout().items.size(), 4U);
    ASSERT_EQ(model().selectedArtworkID(), model().rollLayout().items[3].id);
    EXPECT_EQ(focused(), &header.addArtworksButton());

    // On a button, with nothing focused, on the canvas: the arrows nudge.
    const double start = x(3);
    // Each of the three Right presses nudges 0.01 inch: from the button, with no focused widget
    // (sent to the window), and from the canvas.
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x(3), start + 0.01);
    focused()->clearFocus();
    ASSERT_EQ(focused(), nullptr);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x(3), start + 0.02);
    screen_.canvas().setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x(3), start + 0.03);
    // Four undo steps: the import, then one per single-key series.
    EXPECT_EQ(model().rollUndo().size(), 4U) << "the import, then one step per series";

    // A text field keeps them.
    QLineEdit& width = screen_.view().canvasWidthField().edit();
    width.setFocus(Qt::TabFocusReason);
    width.setCursorPosition(0);
    // In a text field Right moves the cursor from 0 to 1 and nudges nothing.
    QTest::keyClick(&width, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x(3), start + 0.03);
    EXPECT_EQ(width.cursorPosition(), 1);

    // Another tab: the roll is out of sight and its artworks stay where they are.
    header.addArtworksButton().setFocus(Qt::TabFocusReason);
    // After switching to tab 1, Right from the add button leaves the artwork at start + 0.03.
    model().setTab(1);
    settle();
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(x(3), start + 0.03);
}

TEST_P(KeyboardReach, AltFOpensTheFileMenuAndItsLettersPickTheEntries)
{
    VaskelWindow& window = screen_.shell.window();
    // The spy counts triggers of the Open layout action.
    QSignalSpy open(&window.commands().openLayout(), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    settle();
    // Alt+F must open the menu bar's first menu as the active popup. O then triggers Open once and
    // closes the popup.
    QMenu* file = window.menuBar()->actions().at(0)->menu();
    ASSERT_EQ(QApplication::activePopupWidget(), file);
    testing::saveScreenshot(*file, QStringLiteral("file-menu-mnemonics"));
    QTest::keyClick(file, Qt::Key_O);
    settle();
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

class NudgePositionLine : public testing::LanguageTest {};
VASKEL_PER_LANGUAGE(NudgePositionLine);

TEST_P(NudgePositionLine, LeavesTheFooterOnceTheLayoutOrTheSelectionChangesOtherwise)
{
    // Each case names one change made after a nudge, applied to the screen.
    struct Case {
        const char* name;
        std::function<void(CanvasScreen&)> change;
    };
    const Case cases[] = {
        {"undo", [](CanvasScreen& screen) { QTest::mouseClick(&screen.view().undoButton(), Qt::LeftButton); }},
        {"rotate", [](CanvasScreen& screen) { QTest::mouseClick(&screen.view().rotateButton(), Qt::LeftButton); }},
        {"another artwork", [](CanvasScreen& screen) {
             const QUuid a = screen.shell.model.rollLayout().items.at(0).id;
             Pointer(screen.canvas()).drag(screen.drawn(a).layer.topLeft() + QPointF(20, 20), {0, 0});
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case builds its own screen, selects B by a click, and nudges it once. That shows
        // the footer's keyboard adjustment message.
        CanvasScreen screen;
        placeRoll(screen.shell.model, appendedLayout({20, 15, 10}));
        settle();
        const QUuid b = screen.shell.model.rollLayout().items.at(1).id;
        Pointer(screen.canvas()).drag(screen.drawn(b).layer.topLeft() + QPointF(20, 20), {0, 0});
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        settle();
        const LineLimitedLabel& footer = screen.shell.window().content().footer().message();
        ASSERT_TRUE(footer.text().startsWith(text("键盘微调：", "Keyboard adjustment: "))) << footer.text().toStdString();

        // Undo, rotate or clicking A must each clear the footer message entirely.
        testCase.change(screen);
        settle();
        EXPECT_EQ(footer.text(), QString());
    }
}

} // namespace
} // namespace vaskel
