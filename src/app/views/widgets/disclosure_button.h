// A flat toggle that opens and closes a part of a view: its arrow points right while the part is
// closed and down while it is open, beside a short title. It starts closed; `toggled` reports the
// new state, to the view that shows or hides the part.
#pragma once

#include <QToolButton>

namespace vaskel {

struct TextRole;

class DisclosureButton : public QToolButton {
public:
    DisclosureButton(const QString& title, const TextRole& role, QWidget* parent = nullptr);
};

} // namespace vaskel
