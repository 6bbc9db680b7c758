// The window's command button: bordered, large (at least 32 pixels high), text with an optional
// painted symbol. Clicking it does not take the keyboard focus from a field being edited.
#pragma once

#include "app/views/symbols.h"

#include <QPushButton>

#include <optional>

namespace vaskel {

QPushButton* borderedButton(const QString& text, std::optional<Symbol> symbol = std::nullopt, QWidget* parent = nullptr);

} // namespace vaskel
