/*
 * Configures the field's font, width, alignment, placeholder, accessible name and tooltip from its
 * row and dimension. It turns Return or Enter into the submitted signal instead of passing the key
 * on.
 */
#include "app/views/batch/batch_size_field.h"

#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/text_role.h"
#include "localization/vaskel_language.h"

#include <QKeyEvent>

namespace vaskel {
namespace {

constexpr int verticalPadding = 12;

QString accessibleFieldName(std::size_t index, BatchDimension dimension)
{
    // The row index is 0-based, so index 0 reads as "Artwork 1".
    return localizedText("第 %1 幅%2（英寸）", "Artwork %1, %2, inches")
        .arg(QString::number(index + 1), batchDimensionLabel(dimension));
}

} // namespace

BatchSizeField::BatchSizeField(const QUuid& id, std::size_t index, BatchDimension dimension, QWidget* parent)
    : UnderlinedLineEdit(verticalPadding, parent), fieldID_{id, dimension}
{
    applyTextRole(*this, TextRoles::body);
    setFixedWidth(fieldWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setPlaceholderText(batchDimensionLabel(dimension));
    setAccessibleName(accessibleFieldName(index, dimension));
    setToolTip(plainToolTip(localizedText("宽高同时按 0.25 英寸取最接近的等比尺寸；有效跳幅由原图比例决定。",
                                          "Both dimensions use the nearest proportional 0.25-inch size. The original "
                                          "aspect ratio determines the valid size increments.")));
}

void BatchSizeField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting and returning without calling the base class keeps the key from reaching the
        // sheet's default button.
        event->accept();
        // Emitted before the focus is cleared, so directly connected slots run while the field
        // still holds the focus.
        emit submitted();
        clearFocus();
        return;
    }
    // Every other key keeps the line edit's normal editing behaviour.
    UnderlinedLineEdit::keyPressEvent(event);
}

} // namespace vaskel
