// The invisible key view behind the roll workspace: one pixel square, under everything else,
// transparent for the mouse and never reached by Tab. The screen hands it the model's focus
// request counter, whether arrow keys may nudge, and what a step and the end of a series call;
// NudgeKeyLogic decides what keys, focus and window changes do. The view takes the focus only when
// asked.
//
// The arrow keys nudge wherever the focus is in the view's window, as long as the view is shown,
// unless the focused widget has its own use for them: typing, choosing in a list or a picker,
// switching tabs or segments, sliders and menus. A button, a check box, the canvas or no focused
// widget at all leave them to the view. Every other key goes on as usual.
#pragma once

#include "app/views/roll/nudge_key_logic.h"

#include <QPointer>
#include <QWidget>

namespace vaskel {

class RollKeyboardInput : public QWidget, private NudgeKeyLogic::Host {
public:
    explicit RollKeyboardInput(QWidget* parent = nullptr);
    // Ends an open series.
    ~RollKeyboardInput() override;

    void sync(int focusRequest, bool isEnabled, NudgeKeyLogic::MoveHandler onMove, NudgeKeyLogic::EndHandler onEnd);
    void stop() { logic_.stop(); }

    const NudgeKeyLogic& logic() const { return logic_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool inWindow() const override;
    bool windowTakesKeys() const override;
    bool viewHasFocus() const override;
    bool keysReachView() const override;
    bool textEntryFocused() const override;
    void takeFocus() override;
    void scheduleFocusRequest() override;
    QWidget* currentWindow() const;
    // Follows the window the view lies in now.
    void observeWindow();
    // Watches the keys of the widget that took the focus in the view's window.
    void focusMoved(QWidget* now);
    // Hands the logic a key `event` that reached `receiver` first; true when the logic consumed it.
    bool takesKey(QObject* receiver, QEvent* event);

    NudgeKeyLogic logic_;
    QPointer<QWidget> observedWindow_;
    QPointer<QWidget> observedFocus_;
};

} // namespace vaskel
