/*
 * Tests keyboard nudging of the selected roll artwork. A click on the canvas gives the focus to a
 * 1×1 key view, and arrow keys move the selection. A run of presses is held open in the model and
 * closes as one undo step and one autosave write when the last arrow key is released, when Control
 * is pressed or when the window deactivates. The tests also check that a deferred focus request
 * leaves a text field alone, that busy state and modal dialogs block the keys, and that the
 * footer's nudge line clears when the layout or selection changes some other way.
 */
#include "canvas_screen.h"
#include "roll_view_fixture.h"
#include "view_harness.h"

#include "app/views/batch_sizing_presenter.h"
#include "app/views/batch_sizing_sheet.h"
#include "app/views/content_view.h"
#include "app/views/line_limited_label.h"
#include "app/views/roll_canvas_widget.h"
#include "app/views/roll_inch_field.h"
#include "app/views/roll_keyboard_input.h"
#include "app/views/roll_workspace_view.h"
#include "app/views/status_footer.h"
#include "app/views/vaskel_window.h"

#include "qstring_printer.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vaskel {
namespace {

using testing::CanvasScreen;
using testing::Pointer;
using testing::appendedLayout;
using testing::placeRoll;
using testing::settle;

// The roll workspace with A, B and C side by side, B clicked on the canvas, so that the keyboard
// view has the focus.
class RollKeyboard : public ::testing::Test {
protected:
    // Three artworks 20, 15 and 10 inches wide are placed, then B gets a zero-distance drag, which
    // selects it without moving it. settle() runs after each step so the views catch up, and
    // takeWrites() clears the count so each test sees only its own autosaves.
    RollKeyboard()
    {
        placeRoll(model(), appendedLayout({20, 15, 10}));
        settle();
        Pointer(screen_.canvas()).drag(screen_.drawn(b()).layer.topLeft() + QPointF(20, 20), {0, 0});
        settle();
        screen_.takeWrites();
    }

    VaskelModel& model() { return screen_.shell.model; }
    // Item 1 is B, the middle one of the three placed in the constructor.
    QUuid b() { return model().rollLayout().items.at(1).id; }
    double x() { return model().rollLayout().items.at(1).xInches; }

    // A key event to the focused widget, as the window system delivers it.
    static void key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false)
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // The event is built by hand so that the test can set the autoRepeat flag a held key
        // carries.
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
    EXPECT_EQ(screen_.keys().size(), QSize(1, 1));
}

TEST_F(RollKeyboard, ARightKeyHeldWithRepeatPairsIsOneUndoStepAndOneWrite)
{
    const double start = x();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    // The first press and two repeat pairs make three plain steps. The 0.03 inch expected below
    // shows that each step moves 0.01 inch.
    for (int repeat = 0; repeat < 2; ++repeat) {
        key(QEvent::KeyRelease, Qt::Key_Right, {}, true);
        key(QEvent::KeyPress, Qt::Key_Right, {}, true);
    }
    EXPECT_DOUBLE_EQ(x(), start + 0.03);
    // While the key is still down the series stays open and has no undo step yet.
    EXPECT_EQ(model().rollUndo().size(), 0U);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    EXPECT_EQ(screen_.takeWrites(), 1);

    // A Shift click adds 0.13 − 0.03 = 0.10 inch, ten plain steps, and its press and release form
    // a second undo step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(x(), start + 0.13);
    EXPECT_EQ(model().rollUndo().size(), 2U);
}

TEST_F(RollKeyboard, ReleasingRightWhileDownIsHeldEndsNothing)
{
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    // The initial layout is kept as long as any arrow key is still down, so releasing only Right
    // leaves the series open.
    EXPECT_TRUE(model().rollKeyboardInitialLayout());
    EXPECT_EQ(model().rollUndo().size(), 0U);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_FALSE(model().rollKeyboardInitialLayout());
    EXPECT_EQ(model().rollUndo().size(), 1U);
}

TEST_F(RollKeyboard, ControlOrTheWindowsDeactivationEndsASeries)
{
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Right);
    // Pressing Control closes the open series at once, so the later release of Right adds no
    // second step.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(model().rollUndo().size(), 1U);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(model().rollUndo().size(), 1U);

    // Left starts a new series, and the deactivation alone closes it.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Left);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&screen_.shell.window(), &deactivate);
    EXPECT_EQ(model().rollUndo().size(), 2U);
}

TEST_F(RollKeyboard, ADeferredFocusRequestLeavesAFocusedTextFieldAlone)
{
    // Without a selection the keys are off; the request waits while the operator types.
    QLineEdit& width = screen_.view().canvasWidthField().edit();
    // The request is raised with no selection, so the keys are off and the request waits.
    model().setSelectedArtworkID(std::nullopt);
    model().setRollKeyboardFocusRequest(model().rollKeyboardFocusRequest() + 1);
    settle();
    EXPECT_FALSE(screen_.keys().logic().inputEnabled());
    width.setFocus(Qt::MouseFocusReason);
    model().setSelectedArtworkID(b());
    settle();
    EXPECT_TRUE(screen_.keys().logic().inputEnabled());
    EXPECT_EQ(QApplication::focusWidget(), &width);
    // When the keys come back on, the waiting request is dropped instead of taking the focus from
    // the field the operator clicked into.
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
        // The hold lasts until the end of this block, and the key click comes while it is in
        // force.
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
    model().setBatchSizingPresented(false);
    settle();

    // Any modal dialog stops the keys too, whatever the model's flags say.
    QDialog dialog(&screen_.shell.window());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    settle();
    // This dialog leaves inputEnabled true, yet the Right click below still moves nothing.
    ASSERT_TRUE(screen_.keys().logic().inputEnabled());
    QTest::keyClick(&screen_.keys(), Qt::Key_Right);
    EXPECT_EQ(x(), start);
    dialog.close();
    // No undo step after all three phases confirms that none of the blocked clicks started a
    // series.
    EXPECT_EQ(model().rollUndo().size(), 0U);
}

class NudgePositionLine : public testing::LanguageTest {};
VASKEL_PER_LANGUAGE(NudgePositionLine);

// Each case builds its own screen and selects B, so no case sees state left by another. After one
// Right click the footer shows the nudge line, and each kind of change must empty it.
TEST_P(NudgePositionLine, LeavesTheFooterOnceTheLayoutOrTheSelectionChangesOtherwise)
{
    struct Case {
        const char* name;
        std::function<void(CanvasScreen&)> change;
    };
    const Case cases[] = {
        {"undo", [](CanvasScreen& screen) { QTest::mouseClick(&screen.view().undoButton(), Qt::LeftButton); }},
        {"rotate", [](CanvasScreen& screen) { QTest::mouseClick(&screen.view().rotateButton(), Qt::LeftButton); }},
        {"another artwork", [](CanvasScreen& screen) {
             // Item 0 is A, so this zero-distance drag moves the selection from B to A.
             const QUuid a = screen.shell.model.rollLayout().items.at(0).id;
             Pointer(screen.canvas()).drag(screen.drawn(a).layer.topLeft() + QPointF(20, 20), {0, 0});
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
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

        testCase.change(screen);
        settle();
        EXPECT_EQ(footer.text(), QString());
    }
}

} // namespace
} // namespace vaskel
