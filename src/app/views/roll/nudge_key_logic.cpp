/*
 * Turns arrow key presses into nudge moves and closes each series with a single end call. It also
 * carries the model's focus requests over to the host view. sync refreshes the handlers and the
 * enabled flag on each update and notes any new request number, which the host later carries out
 * through applyPendingFocusRequest. pressedArrowKeys_ tracks the held arrows, and finishNudge ends
 * a series on focus or window loss, on disabling, or on any other key.
 */
#include "app/views/roll/nudge_key_logic.h"

#include <utility>

namespace vaskel {

namespace {

// Shift is not among these, so Shift with an arrow still nudges and passes its flag on.
constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

std::optional<RollNudgeDirection> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return RollNudgeDirection::left;
    case Qt::Key_Right:
        return RollNudgeDirection::right;
    case Qt::Key_Up:
        return RollNudgeDirection::up;
    case Qt::Key_Down:
        return RollNudgeDirection::down;
    default:
        return std::nullopt;
    }
}

} // namespace

void NudgeKeyLogic::sync(int focusRequest, bool isEnabled, MoveHandler onMove, EndHandler onEnd)
{
    moveHandler_ = std::move(onMove);
    endHandler_ = std::move(onEnd);
    // Turning the input off ends a running series.
    const bool wasEnabled = std::exchange(inputEnabled_, isEnabled);
    if (wasEnabled && !isEnabled) {
        finishNudge();
    }
    if (focusRequest != lastFocusRequest_) {
        lastFocusRequest_ = focusRequest;
        // A number below 1 clears the pending request. A new positive one is kept, along with
        // whether the input was off when it came.
        if (focusRequest < 1) {
            pendingFocusRequest_.reset();
        } else {
            pendingFocusRequest_ = focusRequest;
            pendingFocusWasDeferred_ = !isEnabled;
        }
    }
    // Also a request made while the input was off is carried out by the first update that
    // enables it.
    if (pendingFocusRequest_ && inputEnabled_) {
        host_.scheduleFocusRequest();
    }
}

void NudgeKeyLogic::applyPendingFocusRequest()
{
    if (!inputEnabled_ || !pendingFocusRequest_ || !host_.inWindow()) {
        return;
    }
    // A window that takes no keys drops the request, and so does a deferred request while a text
    // entry holds the focus, which then keeps it.
    if (!host_.windowTakesKeys() || (pendingFocusWasDeferred_ && host_.textEntryFocused())) {
        pendingFocusRequest_.reset();
        return;
    }
    pendingFocusRequest_.reset();
    pendingFocusWasDeferred_ = false;
    if (!host_.viewHasFocus()) {
        host_.takeFocus();
    }
}

bool NudgeKeyLogic::canHandleKeyboard() const
{
    return inputEnabled_ && host_.inWindow() && host_.keysReachView() && host_.windowTakesKeys();
}

bool NudgeKeyLogic::keyPress(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Shift) {
        return false;
    }
    const auto direction = arrowDirection(key);
    if (direction && !(modifiers & commandModifiers) && canHandleKeyboard()) {
        // Held arrows form one series, which ends when the last of them is released.
        pressedArrowKeys_.insert(key);
        moveHandler_(*direction, modifiers.testFlag(Qt::ShiftModifier));
        return true;
    }
    // Any other key, Ctrl, Alt and Meta among them, goes on to the window and ends the series.
    finishNudge();
    return false;
}

bool NudgeKeyLogic::keyRelease(int key, bool autoRepeat)
{
    if (!pressedArrowKeys_.contains(key)) {
        return false;
    }
    // Auto-repeat releases of a held arrow are consumed without ending the series.
    if (autoRepeat) {
        return true;
    }
    pressedArrowKeys_.erase(key);
    if (pressedArrowKeys_.empty()) {
        endHandler_();
    }
    return true;
}

void NudgeKeyLogic::focusLost()
{
    finishNudge();
}

void NudgeKeyLogic::windowChanged()
{
    finishNudge();
    if (pendingFocusRequest_ && inputEnabled_) {
        host_.scheduleFocusRequest();
    }
}

void NudgeKeyLogic::windowResigned()
{
    pendingFocusRequest_.reset();
    finishNudge();
}

void NudgeKeyLogic::stop()
{
    pendingFocusRequest_.reset();
    inputEnabled_ = false;
    finishNudge();
}

void NudgeKeyLogic::finishNudge()
{
    if (pressedArrowKeys_.empty()) {
        return;
    }
    pressedArrowKeys_.clear();
    endHandler_();
}

} // namespace vaskel
