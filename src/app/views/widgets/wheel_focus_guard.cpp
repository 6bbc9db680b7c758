#include "app/views/widgets/wheel_focus_guard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace vaskel {

void WheelFocusGuard::install(QWidget& control)
{
    new WheelFocusGuard(control);
}

WheelFocusGuard::WheelFocusGuard(QWidget& control) : QObject(&control)
{
    // Qt gives a control with wheel focus the focus before the wheel event reaches it.
    if (control.focusPolicy() == Qt::WheelFocus) {
        control.setFocusPolicy(Qt::StrongFocus);
    }
    control.installEventFilter(this);
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::Wheel || control == nullptr || control->hasFocus()) {
        return false;
    }
    for (QWidget* outer = control->parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(outer)) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent forwarded(area->viewport()->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted());
            QCoreApplication::sendEvent(area->viewport(), &forwarded);
            return true;
        }
    }
    // Nothing around it scrolls: the event goes on to the parents as one the control did not take.
    event->ignore();
    return true;
}

} // namespace vaskel
