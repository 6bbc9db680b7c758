// One artwork's row in the batch sizing sheet: its check box, "3. title" on at most two lines with
// the row's sizing message below it, and its width and height fields. The row only shows; the
// sheet connects its controls to the sizing state and hands it the row to show after each change.
#pragma once

#include "app/model/batch_size_draft.h"

#include <QWidget>

#include <cstddef>

class QCheckBox;
class QLabel;

namespace vaskel {

class BatchSizeField;
class LineLimitedLabel;

class BatchSizingRow : public QWidget {
public:
    // The row at `index` (0-based) as it opens.
    BatchSizingRow(const BatchSizeDraft& row, std::size_t index, QWidget* parent = nullptr);

    // Shows `row`: its check mark, its message, and each field's text where it differs (the
    // operator's own typing is the row's text already, so it is never rewritten). Unchecked rows
    // have their fields disabled.
    void display(const BatchSizeDraft& row);

    QCheckBox& checkBox() const { return *checkBox_; }
    LineLimitedLabel& title() const { return *title_; }
    QLabel& issue() const { return *issue_; }
    BatchSizeField& field(BatchDimension dimension) const
    {
        return dimension == BatchDimension::width ? *width_ : *height_;
    }

    static constexpr int checkBoxWidth = 20;

private:
    QCheckBox* checkBox_;
    LineLimitedLabel* title_;
    QLabel* issue_;
    BatchSizeField* width_;
    BatchSizeField* height_;
};

} // namespace vaskel
