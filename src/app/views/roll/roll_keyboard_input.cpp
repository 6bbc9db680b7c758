/*
 * Connects NudgeKeyLogic to Qt: the view puts event filters on its current window and on the
 * widget focused in that window, and hands the logic the key presses and releases those objects
 * receive first. It also passes on window changes, deactivation and focus moves. It answers the
 * logic's questions about activation, focus and whether arrow keys reach it. A consumed key stops
 * at the filter, so the focused widget never sees it. The view follows its window through
 * parent-change and show events, and follows the focus through the application's focusChanged
 * signal.
 */
#include "app/views/roll/roll_keyboard_input.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace vaskel {

namespace {

// Widgets the operator types into. Buttons are not among them: they take the focus when clicked.
bool takesTypedText(const QWidget* widget)
{
    // A non-editable combo box takes no typed text, though usesArrowKeys still counts it as using
    // the arrow keys.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Widgets whose own keys the arrow keys are.
bool usesArrowKeys(const QWidget* widget)
{
    // A lone push button or check box leaves the arrow keys to the view; only a grouped or
    // auto-exclusive button keeps them.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // Arrow keys move between the buttons of a group, as between radio buttons and segments.
        return button->autoExclusive() || button->group();
    }
    return takesTypedText(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QTabBar*>(widget) || qobject_cast<const QMenu*>(widget)
        || qobject_cast<const QMenuBar*>(widget);
}

} // namespace

RollKeyboardInput::RollKeyboardInput(QWidget* parent) : QWidget(parent), logic_(*this)
{
    // One pixel that ignores the mouse and never takes focus by click or Tab; lower() puts it
    // under its siblings.
    setFixedSize(1, 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    lower();
    observeWindow();
    // Every focus change in the application moves the watched widget and ends an open series
    // through focusMoved.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

RollKeyboardInput::~RollKeyboardInput()
{
    // Stopping the logic here ends an open series while the view still exists.
    logic_.stop();
}

void RollKeyboardInput::sync(int focusRequest, bool isEnabled, NudgeKeyLogic::MoveHandler onMove,
                             NudgeKeyLogic::EndHandler onEnd)
{
    logic_.sync(focusRequest, isEnabled, std::move(onMove), std::move(onEnd));
}

bool RollKeyboardInput::event(QEvent* event)
{
    // The base class handles the event first; re-observing afterwards leaves the normal handling
    // unchanged.
    const bool handled = QWidget::event(event);
    // Only the widget whose parent changed hears of it; a view whose ancestor moved learns of its
    // new window when it is shown there.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && currentWindow() != observedWindow_) {
        observeWindow();
        logic_.windowChanged();
    }
    return handled;
}

bool RollKeyboardInput::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so neither the watched widget nor its window handles it.
    if ((watched == observedFocus_ || watched == observedWindow_) && takesKey(watched, event)) {
        return true;
    }
    if (watched == observedWindow_) {
        switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::Close:
        case QEvent::Hide:
            logic_.windowResigned();
            break;
        case QEvent::ActivationChange:
            // ActivationChange also arrives when the window becomes active, so only the inactive
            // case counts as resigning.
            if (!observedWindow_->isActiveWindow()) {
                logic_.windowResigned();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool RollKeyboardInput::takesKey(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    // The window hears a key first only when no widget has the focus; later it hears what its
    // children let through.
    const QWidget* focused = QApplication::focusWidget();
    // The filter sits on both the focused widget and the window, so a key the widget lets through
    // reaches the window too; only the first receiver passes it on, so the logic sees each key
    // once.
    if (receiver != (focused ? static_cast<const QObject*>(focused) : observedWindow_.data())) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        // A release carries its auto-repeat flag, so the logic can tell a held key's repeats from
        // the real release.
        return logic_.keyRelease(key->key(), key->isAutoRepeat());
    }
    return logic_.keyPress(key->key(), key->modifiers());
}

void RollKeyboardInput::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here directly once takeFocus has given the view itself the focus.
    if (logic_.keyPress(event->key(), event->modifiers())) {
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void RollKeyboardInput::keyReleaseEvent(QKeyEvent* event)
{
    if (logic_.keyRelease(event->key(), event->isAutoRepeat())) {
        event->accept();
    } else {
        QWidget::keyReleaseEvent(event);
    }
}

void RollKeyboardInput::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden view hears no more key releases.
    logic_.focusLost();
}

QWidget* RollKeyboardInput::currentWindow() const
{
    // Without a parent the view is a window of its own, which it never is in earnest.
    return parentWidget() ? window() : nullptr;
}

bool RollKeyboardInput::inWindow() const
{
    return currentWindow() != nullptr;
}

bool RollKeyboardInput::windowTakesKeys() const
{
    const QWidget* own = currentWindow();
    // The window must be the one Qt considers active, with no modal dialog or popup in front of
    // it.
    return own && own->isActiveWindow() && QApplication::activeWindow() == own && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget();
}

bool RollKeyboardInput::viewHasFocus() const
{
    return QWidget::hasFocus();
}

bool RollKeyboardInput::keysReachView() const
{
    if (!isVisible()) {
        return false;
    }
    const QWidget* focused = QApplication::focusWidget();
    // The view must be visible; focus may be nowhere, on the view, or on a widget of the same
    // window that has no use for the arrow keys.
    return !focused || focused == this || (focused->window() == currentWindow() && !usesArrowKeys(focused));
}

bool RollKeyboardInput::textEntryFocused() const
{
    const QWidget* focused = QApplication::focusWidget();
    // The view itself never counts as a text entry.
    return focused && focused != this && takesTypedText(focused);
}

void RollKeyboardInput::takeFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void RollKeyboardInput::scheduleFocusRequest()
{
    // A zero-length single shot applies the pending request after the current event has been
    // handled, not inside it.
    QTimer::singleShot(0, this, [this] { logic_.applyPendingFocusRequest(); });
}

void RollKeyboardInput::focusMoved(QWidget* now)
{
    if (observedFocus_) {
        observedFocus_->removeEventFilter(this);
    }
    // The previous filter is removed first, so at most one focused widget is watched; the view
    // itself and widgets of other windows are never watched.
    observedFocus_ = now && now != this && now->window() == currentWindow() ? now : nullptr;
    if (observedFocus_) {
        observedFocus_->installEventFilter(this);
    }
    logic_.focusLost();
}

void RollKeyboardInput::observeWindow()
{
    if (observedWindow_) {
        observedWindow_->removeEventFilter(this);
    }
    // The pointer is null when the view has no parent, and then no window is watched.
    observedWindow_ = currentWindow();
    if (observedWindow_) {
        observedWindow_->installEventFilter(this);
    }
}

} // namespace vaskel
