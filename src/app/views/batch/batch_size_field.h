// One width or height field of a batch sizing row: the underlined field at 16 pixels, 100 wide,
// its text at the trailing edge, the dimension's label as placeholder, the sizing rule as tooltip
// and "Artwork 3, Artwork width, inches" for accessibility. It knows which row and dimension it
// edits, so the sheet can tell which size field holds the focus.
//
// Return commits the field and takes the focus off it, and goes no further: the sheet's default
// button must not apply a preview because a field that was merely focused saw Return.
#pragma once

#include "app/model/batch_size_draft.h"
#include "app/views/widgets/underlined_line_edit.h"

#include <cstddef>

namespace vaskel {

class BatchSizeField : public UnderlinedLineEdit {
    Q_OBJECT

public:
    // The field of `dimension` in the row at `index` (0-based), whose artwork is `id`.
    BatchSizeField(const QUuid& id, std::size_t index, BatchDimension dimension, QWidget* parent = nullptr);

    const BatchFieldID& fieldID() const { return fieldID_; }

    static constexpr int fieldWidth = 100;

signals:
    // Return or Enter was pressed; the field has let go of the focus.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    BatchFieldID fieldID_;
};

} // namespace vaskel
