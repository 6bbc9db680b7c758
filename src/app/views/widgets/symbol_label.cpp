/*
 * Builds a row widget with a symbol pixmap aligned to the top and a wrapped plain-text label that
 * takes the remaining width.
 */
#include "app/views/widgets/symbol_label.h"

#include "app/views/widgets/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vaskel {

QWidget* symbolLabel(Symbol symbol, const TextRole& role, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(line);
    // The pixmap is rendered at the row's device pixel ratio and is two pixels larger than the
    // text, in the role's colour.
    icon->setPixmap(symbolPixmap(symbol, role.pixelSize + 2, role.colour.color(), line->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(wrappedLabel(role, text, line), 1);
    return line;
}

} // namespace vaskel
