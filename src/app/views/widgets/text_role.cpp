/*
 * Applies a TextRole by copying the widget's font and palette, changing only the pixel size,
 * weight and foreground colours, and setting them back. All other font attributes and palette
 * roles stay as the widget had them.
 */
#include "app/views/widgets/text_role.h"

#include <QPalette>
#include <QWidget>

namespace vaskel {

void applyTextRole(QWidget& widget, const TextRole& role)
{
    QFont font = widget.font();
    font.setPixelSize(role.pixelSize);
    font.setWeight(role.weight);
    widget.setFont(font);

    QPalette palette = widget.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto colourRole : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, colourRole, role.colour.color());
        }
    }
    widget.setPalette(palette);
}

} // namespace vaskel
