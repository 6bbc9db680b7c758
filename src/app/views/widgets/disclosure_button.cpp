/*
 * A checkable, auto-raised tool button whose `toggled` signal swaps its arrow between right
 * (closed) and down (open), with the title shown beside it.
 */
#include "app/views/widgets/disclosure_button.h"

#include "app/views/widgets/text_role.h"

namespace vaskel {

DisclosureButton::DisclosureButton(const QString& title, const TextRole& role, QWidget* parent) : QToolButton(parent)
{
    applyTextRole(*this, role);
    setText(title);
    setCheckable(true);
    setAutoRaise(true);
    setArrowType(Qt::RightArrow);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only the arrow is changed here; showing or hiding the part is left to whoever connects to
    // `toggled`.
    connect(this, &QToolButton::toggled, this, [this](bool open) { setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
}

} // namespace vaskel
