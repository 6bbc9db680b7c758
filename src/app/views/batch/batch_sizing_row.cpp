/*
 * Lays out one row left to right: the fixed-width check box, a vertically centred text column with
 * the numbered title and an initially empty warning label, then the width and height fields. The
 * constructor ends by calling display, so a new row and a refreshed row are drawn by the same
 * code.
 */
#include "app/views/batch/batch_sizing_row.h"

#include "app/views/batch/batch_size_field.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/plain_text.h"
#include "localization/vaskel_language.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vaskel {
namespace {

// Floor on the text column's height, applied whether or not the message line shows.
constexpr int minimumTextHeight = 44;

// Writes only on a real difference, because setText on a line edit moves the cursor to the end and
// clears its undo history, which would disturb a field being typed in.
void setFieldText(BatchSizeField& field, const QString& text)
{
    if (field.text() != text) {
        field.setText(text);
    }
}

} // namespace

BatchSizingRow::BatchSizingRow(const BatchSizeDraft& row, std::size_t index, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    checkBox_ = new QCheckBox(this);
    checkBox_->setFixedWidth(checkBoxWidth);
    // index is 0-based, so index 2 is announced as "Select artwork 3".
    checkBox_->setAccessibleName(localizedText("选择第 %1 幅", "Select artwork %1").arg(index + 1));
    layout->addWidget(checkBox_, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(this);
    texts->setMinimumHeight(minimumTextHeight);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(2);
    // Equal stretches above and below centre the title and message within the minimum height.
    textColumn->addStretch(1);
    title_ = new LineLimitedLabel(2, TextRoles::compact, texts);
    // Index 2 with the title "Dawn" shows "3. Dawn".
    title_->setText(QString::number(index + 1) + QStringLiteral(". ") + row.item.title);
    textColumn->addWidget(title_);
    issue_ = wrappedLabel(TextRoles::warning, {}, texts);
    textColumn->addWidget(issue_);
    textColumn->addStretch(1);
    layout->addWidget(texts, 1);

    width_ = new BatchSizeField(row.id(), index, BatchDimension::width, this);
    height_ = new BatchSizeField(row.id(), index, BatchDimension::height, this);
    layout->addWidget(width_, 0, Qt::AlignVCenter);
    layout->addWidget(height_, 0, Qt::AlignVCenter);
    display(row);
}

void BatchSizingRow::display(const BatchSizeDraft& row)
{
    {
        // Blocks toggled, which the sheet connects to setRowEnabled, so showing the state does not
        // write back into it.
        const QSignalBlocker quiet(checkBox_);
        checkBox_->setChecked(row.enabled);
    }
    // No issue clears the label as well as hiding it, so stale text cannot reappear.
    setLabelText(*issue_, row.sizingIssue.value_or(QString()));
    issue_->setVisible(row.sizingIssue.has_value());
    setFieldText(*width_, row.widthText);
    setFieldText(*height_, row.heightText);
    width_->setEnabled(row.enabled);
    height_->setEnabled(row.enabled);
}

} // namespace vaskel
