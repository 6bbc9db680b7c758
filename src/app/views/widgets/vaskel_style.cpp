/*
 * Wraps a Fusion style in a QProxyStyle and overrides only drawPrimitive. Fusion paints every
 * primitive first. Then, for a check box indicator without keyboard focus, a 1-pixel rectangle is
 * drawn over Fusion's outline.
 */
#include "app/views/widgets/vaskel_style.h"

#include "app/views/widgets/vaskel_theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace vaskel {

VaskelStyle::VaskelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void VaskelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Fusion's own outline stays where it marks the keyboard focus.
    const bool focusOutline = option->state.testFlag(State_HasFocus) && option->state.testFlag(State_KeyboardFocusChange);
    // Any other element, or a box that shows keyboard focus, keeps Fusion's drawing alone.
    if (element != PE_IndicatorCheckBox || focusOutline) {
        return;
    }
    // save and restore return the painter to the caller's state after the outline is drawn.
    painter->save();
    // With antialiasing off and the rectangle shrunk by one, the 1-pixel pen lands on whole pixels
    // inside the option's rectangle.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    const bool enabled = option->state.testFlag(State_Enabled);
    painter->setPen(enabled ? VaskelTheme::muted.color() : VaskelTheme::disabledText());
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace vaskel
