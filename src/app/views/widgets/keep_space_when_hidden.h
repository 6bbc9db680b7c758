// A widget that comes and goes without moving what lies around it: its layout keeps its space
// while it is hidden, so nothing shifts under the operator's pointer.
#pragma once

#include <QSizePolicy>
#include <QWidget>

namespace vaskel {

inline void keepSpaceWhenHidden(QWidget& widget)
{
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}

} // namespace vaskel
