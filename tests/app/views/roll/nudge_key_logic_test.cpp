/*
 * Tests NudgeKeyLogic, which turns arrow-key presses into nudge steps and closes each series of
 * steps with a single end call. A fake Host stands for the window, focus and text-entry state. A
 * request counter passed to sync, together with an enabled flag, drives the focus requests. Those
 * requests are scheduled through the host and carried out later by applyPendingFocusRequest, which
 * the Keys helper calls in place of the view's timer.
 */
#include "app/views/roll/nudge_key_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vaskel {
namespace {

// The window as the logic sees it, and what the logic asked of it.
class FakeHost : public NudgeKeyLogic::Host {
public:
    bool inWindow() const override { return window; }
    // Keys reach the window only when it exists and is active; an inactive window also stands for
    // a modal dialog being up.
    bool windowTakesKeys() const override { return window && active; }
    bool viewHasFocus() const override { return focused; }
    // Whether keys reach the view is tied to focus, so the "not focused" case also cuts off key
    // delivery.
    bool keysReachView() const override { return focused; }
    bool textEntryFocused() const override { return typing; }
    // Taking focus moves it away from any text field, which clears typing. The count lets tests
    // check that focus was taken at most once.
    void takeFocus() override
    {
        focused = true;
        typing = false;
        ++focusTaken;
    }
    // Only counts the requests; the test itself calls applyPendingFocusRequest to carry them out.
    void scheduleFocusRequest() override { ++scheduled; }

    bool window = true;
    bool active = true;
    bool focused = false;
    bool typing = false;
    int focusTaken = 0;
    int scheduled = 0;
};

// The logic over a fake window, with its steps and ends written down as "R", "R+" (Shift), "|".
struct Keys {
    // Starts enabled with request 0, which is taken to be no focus request, so no focus has been
    // taken yet.
    Keys() { sync(0, true); }

    void sync(int request, bool enabled)
    {
        logic.sync(
            request, enabled,
            [this](RollNudgeDirection direction, bool accelerated) {
                // The names are indexed by the direction's value, which the cases show is in the
                // order left, right, up, down.
                static const char* const names[] = {"L", "R", "U", "D"};
                calls += names[int(direction)];
                calls += accelerated ? "+ " : " ";
            },
            [this] { calls += "| "; });
    }
    // The focus request carried out after the update, as the view's timer would.
    void focus(int request)
    {
        // Syncs with a new counter, then carries out the request at once, which gives the view
        // focus before keys are sent.
        sync(request, true);
        logic.applyPendingFocusRequest();
    }

    FakeHost host;
    NudgeKeyLogic logic{host};
    std::string calls;
};

TEST(NudgeKeyLogic, ArrowKeysStepAndTheReleaseOfTheLastHeldOneEndsTheSeriesOnce)
{
    struct Case {
        const char* name;
        void (*keys)(NudgeKeyLogic&);
        const char* calls;
    };
    const Case cases[] = {
        {"press, repeats, release",
         [](NudgeKeyLogic& logic) {
             logic.keyPress(Qt::Key_Right, {});
             logic.keyPress(Qt::Key_Right, {});
             logic.keyPress(Qt::Key_Right, {});
             // Auto-repeat arrives as repeated presses, and each press makes one step. Only the
             // release of the last held arrow ends the series.
             logic.keyRelease(Qt::Key_Right, false);
         },
         "R R R | "},
        {"repeat delivered as release and press pairs",
         [](NudgeKeyLogic& logic) {
             logic.keyPress(Qt::Key_Right, {});
             for (int repeat = 0; repeat < 2; ++repeat) {
                 // Releases flagged as auto-repeat neither end the series nor stop the steps.
                 logic.keyRelease(Qt::Key_Right, true);
                 logic.keyPress(Qt::Key_Right, {});
             }
             logic.keyRelease(Qt::Key_Right, false);
         },
         "R R R | "},
        {"shift takes the large step and ends nothing",
         [](NudgeKeyLogic& logic) {
             logic.keyPress(Qt::Key_Left, {});
             // Pressing Shift alone makes no step. The arrow pressed with Shift makes an
             // accelerated step within the same series.
             logic.keyPress(Qt::Key_Shift, Qt::ShiftModifier);
             logic.keyPress(Qt::Key_Left, Qt::ShiftModifier);
             logic.keyRelease(Qt::Key_Left, false);
         },
         "L L+ | "},
        {"down held while right is released",
         [](NudgeKeyLogic& logic) {
             logic.keyPress(Qt::Key_Right, {});
             logic.keyPress(Qt::Key_Down, {});
             // Down is still held when Right is released, so the series stays open.
             logic.keyRelease(Qt::Key_Right, false);
             logic.keyPress(Qt::Key_Down, {});
             logic.keyRelease(Qt::Key_Down, false);
         },
         "R D D | "},
        {"keypad arrows are arrows",
         [](NudgeKeyLogic& logic) {
             logic.keyPress(Qt::Key_Up, Qt::KeypadModifier);
             logic.keyRelease(Qt::Key_Up, false);
         },
         "U | "},
    };
    // Each case starts with a fresh logic that has focus, and must end with no open series.
    for (const Case& theCase : cases) {
        Keys keys;
        keys.focus(1);
        theCase.keys(keys.logic);
        EXPECT_EQ(keys.calls, theCase.calls) << theCase.name;
        EXPECT_FALSE(keys.logic.seriesOpen()) << theCase.name;
    }
}

TEST(NudgeKeyLogic, EverythingElseEndsAnOpenSeriesOnceAndOnlyThen)
{
    struct Case {
        const char* name;
        void (*interrupt)(Keys&);
        // Whether the arrow's later release is still the logic's own.
        bool releaseConsumed;
    };
    const Case cases[] = {
        {"control key", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Control, Qt::ControlModifier)); }, false},
        {"alt key", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Alt, Qt::AltModifier)); }, false},
        {"meta key", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Meta, Qt::MetaModifier)); }, false},
        {"arrow with control", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Left, Qt::ControlModifier)); }, false},
        {"another key", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_A, {})); }, false},
        {"input disabled", [](Keys& keys) { keys.sync(1, false); }, false},
        {"focus lost", [](Keys& keys) { keys.logic.focusLost(); }, false},
        {"window changed", [](Keys& keys) { keys.logic.windowChanged(); }, false},
        {"window deactivated or closing", [](Keys& keys) { keys.logic.windowResigned(); }, false},
        {"stopped", [](Keys& keys) { keys.logic.stop(); }, false},
        {"shift", [](Keys& keys) { EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Shift, Qt::ShiftModifier)); }, true},
        {"enabled again", [](Keys& keys) { keys.sync(1, true); }, true},
    };
    for (const Case& theCase : cases) {
        Keys keys;
        keys.focus(1);
        ASSERT_TRUE(keys.logic.keyPress(Qt::Key_Right, {}));
        // Each interruption is applied twice to show the series is ended only the first time.
        theCase.interrupt(keys);
        theCase.interrupt(keys);
        // After an interruption that ends the series, the arrow's release is passed on. After
        // Shift or a same-counter re-sync, the series is still open, so the release is consumed
        // and ends it.
        const bool consumed = keys.logic.keyRelease(Qt::Key_Right, false);
        EXPECT_EQ(consumed, theCase.releaseConsumed) << theCase.name;
        // Whatever the path, exactly one step and one end are recorded.
        EXPECT_EQ(keys.calls, "R | ") << theCase.name << ": one end, at the interruption or at the release";
    }
}

TEST(NudgeKeyLogic, KeysGoOnWhenTheViewCannotHandleThem)
{
    struct Case {
        const char* name;
        bool enabled;
        bool focused;
        bool active;
        bool window;
    };
    for (const Case& theCase : {Case{"disabled", false, true, true, true}, Case{"not focused", true, false, true, true},
                                Case{"window in the background or a modal dialog up", true, true, false, true},
                                Case{"no window", true, true, true, false}}) {
        // focus is never called here, so the host state is set by hand to isolate each failing
        // condition.
        Keys keys;
        keys.sync(0, theCase.enabled);
        keys.host.focused = theCase.focused;
        keys.host.active = theCase.active;
        keys.host.window = theCase.window;
        EXPECT_FALSE(keys.logic.canHandleKeyboard()) << theCase.name;
        EXPECT_FALSE(keys.logic.keyPress(Qt::Key_Right, {})) << theCase.name;
        // The release is passed on too, because the press was never taken.
        EXPECT_FALSE(keys.logic.keyRelease(Qt::Key_Right, false)) << theCase.name << ": pressed before, passed on";
        EXPECT_EQ(keys.calls, "") << theCase.name;
    }
}

TEST(NudgeKeyLogic, FocusRequestsAreCarriedOutAfterTheUpdateOrDropped)
{
    struct Case {
        const char* name;
        // The request while the input is enabled, or made while disabled and carried out by the
        // update that enables it.
        bool deferred;
        bool typing;
        bool active;
        bool focusTaken;
    };
    for (const Case& theCase : {Case{"enabled", false, false, true, true}, Case{"deferred", true, false, true, true},
                                Case{"enabled, from a text field", false, true, true, true},
                                Case{"deferred, operator typing", true, true, true, false},
                                Case{"window not active or a modal dialog up", false, false, false, false}}) {
        Keys keys;
        // A request made while disabled schedules nothing; it is kept until an update enables the
        // input.
        if (theCase.deferred) {
            keys.sync(1, false);
            EXPECT_EQ(keys.host.scheduled, 0) << theCase.name;
        }
        keys.host.typing = theCase.typing;
        keys.host.active = theCase.active;
        // Re-syncing with the same counter after a disabled sync still counts as the enabling
        // update, so it schedules the request once.
        keys.sync(1, true);
        EXPECT_EQ(keys.host.scheduled, 1) << theCase.name;
        EXPECT_EQ(keys.logic.pendingFocusRequest(), 1) << theCase.name;
        // Focus is taken unless the window is inactive, or a deferred request meets a text field
        // in use. An immediate request takes focus even from a text field.
        keys.logic.applyPendingFocusRequest();
        EXPECT_EQ(keys.host.focusTaken, theCase.focusTaken ? 1 : 0) << theCase.name;
        EXPECT_FALSE(keys.logic.pendingFocusRequest()) << theCase.name << ": carried out or dropped, never retried";
        // A counter that has already been seen does not schedule a second request.
        keys.sync(1, true);
        EXPECT_EQ(keys.host.scheduled, 1) << theCase.name << ": the same counter asks nothing";
    }
}

TEST(NudgeKeyLogic, APendingRequestWaitsForAWindowAndTheInputAndGoesWithStop)
{
    Keys keys;
    // Without a window, applying the request leaves it pending instead of dropping it.
    keys.host.window = false;
    keys.sync(1, true);
    keys.logic.applyPendingFocusRequest();
    EXPECT_EQ(keys.logic.pendingFocusRequest(), 1) << "without a window the request stays";
    keys.host.window = true;
    // A window change schedules the still-pending request again, which makes the second scheduled
    // request.
    keys.logic.windowChanged();
    EXPECT_EQ(keys.host.scheduled, 2);
    keys.logic.applyPendingFocusRequest();
    EXPECT_EQ(keys.host.focusTaken, 1);

    // A new counter while the view already has focus is carried out without calling takeFocus
    // again.
    keys.sync(2, true);
    keys.logic.applyPendingFocusRequest();
    EXPECT_EQ(keys.host.focusTaken, 1) << "already focused";

    int request = 10;
    // The unary plus turns each capture-less lambda into a function pointer, so the list has one
    // element type. A zero counter, the window resigning, and stop each drop a pending request.
    for (const auto drop : {+[](Keys& keys) { keys.sync(0, true); }, +[](Keys& keys) { keys.logic.windowResigned(); },
                            +[](Keys& keys) { keys.logic.stop(); }}) {
        keys.sync(++request, true);
        ASSERT_TRUE(keys.logic.pendingFocusRequest());
        drop(keys);
        EXPECT_FALSE(keys.logic.pendingFocusRequest());
    }
    // stop also leaves the input disabled.
    EXPECT_FALSE(keys.logic.inputEnabled()) << "stopped";
}

} // namespace
} // namespace vaskel
