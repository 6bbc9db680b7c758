/*
 * Builds the push button with an optional 18-pixel symbol and a 32-pixel minimum height, owned by
 * `parent` when one is given.
 */
#include "app/views/bordered_button.h"

namespace vaskel {

namespace {

constexpr int symbolSize = 18;
constexpr int minimumHeight = 32;

} // namespace

QPushButton* borderedButton(const QString& text, std::optional<Symbol> symbol, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    if (symbol) {
        button->setIcon(symbolIcon(*symbol, symbolSize));
        button->setIconSize(QSize(symbolSize, symbolSize));
    }
    button->setMinimumHeight(minimumHeight);
    // Tab focus only, so a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace vaskel
