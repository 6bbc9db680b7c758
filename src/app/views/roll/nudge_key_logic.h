// What the roll workspace's keyboard view does with keys, focus and its window, without the
// widget: every arrow-key press or repeat is one nudge step (Shift for the large one), and a
// series of steps ends once, when the last held arrow key is released, or earlier when anything
// else happens: the input is disabled, another key or an arrow with Ctrl, Alt or Meta is pressed,
// Ctrl, Alt or Meta goes down, the keyboard focus moves, the view moves to another window, its
// window is deactivated or closed, or the view stops. Shift alone ends nothing.
//
// Focus requests: every new counter value above 0 asks the view to take the focus. The request is
// carried out after the current update, once the input is enabled; it is dropped when the window
// is not the active one, a modal dialog or popup is up, the window is deactivated or closed, a
// value below 1 arrives, or the view stops, and also when it was made while the input was disabled
// and meanwhile the operator is typing in another text field. A request made while the input was
// enabled takes the focus even from a text field.
//
// Key releases that the platform marks as auto-repeat are not releases: X11 and Wayland deliver a
// held key as release and press pairs, which would otherwise end the series at every repeat.
#pragma once

#include "kit/layout/roll_nudge_direction.h"

#include <Qt>

#include <functional>
#include <optional>
#include <set>

namespace vaskel {

class NudgeKeyLogic {
public:
    // What the logic reads of and asks of the view that hosts it.
    class Host {
    public:
        virtual ~Host() = default;
        // The view lies in a window.
        virtual bool inWindow() const = 0;
        // Its window is the application's active window and no modal dialog or popup is up.
        virtual bool windowTakesKeys() const = 0;
        // The view has the keyboard focus.
        virtual bool viewHasFocus() const = 0;
        // Arrow keys pressed now are the view's: it has the focus, or the widget that has it
        // leaves arrow keys alone, or none has it.
        virtual bool keysReachView() const = 0;
        // Another widget that takes typed text has the focus.
        virtual bool textEntryFocused() const = 0;
        virtual void takeFocus() = 0;
        // Calls applyPendingFocusRequest() once the current update has finished, unless the view
        // has gone by then.
        virtual void scheduleFocusRequest() = 0;
    };

    using MoveHandler = std::function<void(RollNudgeDirection, bool accelerated)>;
    using EndHandler = std::function<void()>;

    explicit NudgeKeyLogic(Host& host) : host_(host) {}

    // Takes the screen's current wishes: the focus request counter, whether arrow keys may nudge,
    // and what a step and the end of a series call. Disabling ends an open series.
    void sync(int focusRequest, bool isEnabled, MoveHandler onMove, EndHandler onEnd);
    void applyPendingFocusRequest();

    // Whether the view handles keys now: enabled, the keys reach it, in the active window, nothing
    // modal up.
    bool canHandleKeyboard() const;

    // A key press (auto-repeated ones included); true when it was a nudge step and is consumed,
    // false when it goes on to the rest of the window.
    bool keyPress(int key, Qt::KeyboardModifiers modifiers);
    // A key release; true when it is consumed (an arrow key pressed through this view), false
    // when it goes on.
    bool keyRelease(int key, bool autoRepeat);
    void focusLost();
    // The view lies in another window now, or in none.
    void windowChanged();
    // The window was deactivated or is closing: the pending request goes, the series ends.
    void windowResigned();
    // Makes the logic inert until the next sync: no pending request, input off, series ended.
    void stop();

    bool inputEnabled() const { return inputEnabled_; }
    const std::optional<int>& pendingFocusRequest() const { return pendingFocusRequest_; }
    // Whether arrow keys are held that began a series.
    bool seriesOpen() const { return !pressedArrowKeys_.empty(); }

private:
    void finishNudge();

    Host& host_;
    bool inputEnabled_ = false;
    int lastFocusRequest_ = 0;
    std::optional<int> pendingFocusRequest_;
    bool pendingFocusWasDeferred_ = false;
    std::set<int> pressedArrowKeys_;
    MoveHandler moveHandler_ = [](RollNudgeDirection, bool) {};
    EndHandler endHandler_ = [] {};
};

} // namespace vaskel
