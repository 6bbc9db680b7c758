// The invisible key view behind the roll workspace: one pixel square, under everything else,
// transparent for the mouse and never reached by Tab. The screen hands it the model's focus
// request counter, whether arrow keys may nudge, and what a step and the end of a series call;
// NudgeKeyLogic decides what keys, focus and window changes do. The view takes the focus only when
// asked; the keys it does not handle go on to the window.
#pragma once

#include "app/views/nudge_key_logic.h"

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
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool inWindow() const override;
    bool windowTakesKeys() const override;
    bool viewHasFocus() const override;
    bool textEntryFocused() const override;
    void takeFocus() override;
    void scheduleFocusRequest() override;
    QWidget* currentWindow() const;
    // Follows the window the view lies in now.
    void observeWindow();

    NudgeKeyLogic logic_;
    QPointer<QWidget> observedWindow_;
};

} // namespace vaskel
