// The rule for the mouse wheel over pickers, steppers and number fields: such a control takes the
// wheel only while it has the keyboard focus, which a click or Tab gives it and the wheel never
// does. Otherwise the wheel scrolls the nearest scroll area around the control, as it does over
// any text, so that scrolling a panel never changes a setting on the way.
#pragma once

#include <QObject>

class QWidget;

namespace vaskel {

class WheelFocusGuard : public QObject {
public:
    // Puts `control` under the rule for as long as it lives.
    static void install(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelFocusGuard(QWidget& control);
};

} // namespace vaskel
