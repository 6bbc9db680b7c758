#include "app/views/widgets/bordered_button.h"

namespace vaskel {

namespace {

constexpr int symbolSize = 18;
// Fusion leaves the text close to the bevel; a large control has room beside it.
constexpr int extraWidth = 16;

} // namespace

BorderedButton::BorderedButton(const QString& text, std::optional<Symbol> symbol, QWidget* parent)
    : QPushButton(text, parent)
{
    if (symbol) {
        setIcon(symbolIcon(*symbol, symbolSize));
        setIconSize(QSize(symbolSize, symbolSize));
    }
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
}

QSize BorderedButton::sizeHint() const
{
    const QSize size = QPushButton::sizeHint();
    return {size.width() + extraWidth, std::max(size.height(), largeHeight)};
}

QSize BorderedButton::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace vaskel
