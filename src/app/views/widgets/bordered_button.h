// The window's command button: bordered, large (at least 32 pixels high, with room beside its
// text), text with an optional painted symbol. Clicking it does not take the keyboard focus from a
// field being edited.
#pragma once

#include "app/views/widgets/symbols.h"

#include <QPushButton>

#include <optional>

namespace vaskel {

class BorderedButton : public QPushButton {
public:
    explicit BorderedButton(const QString& text, std::optional<Symbol> symbol = std::nullopt, QWidget* parent = nullptr);

    // The least height of a large control.
    static constexpr int largeHeight = 32;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace vaskel
