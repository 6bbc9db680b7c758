/*
 * A titled combo box that reports only the operator's choices. valueChosen is tied to activated,
 * and setEntries blocks the combo box's signals while it refills and reselects, so filling it from
 * the model emits nothing.
 */
#include "app/views/output/titled_picker.h"

#include "app/views/widgets/plain_text.h"
#include "app/views/widgets/wheel_focus_guard.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vaskel {

TitledPicker::TitledPicker(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title_ = plainLabel(TextRoles::panelBody, title, this);
    column->addWidget(title_);
    comboBox_ = new QComboBox(this);
    applyTextRole(*comboBox_, TextRoles::panelBody);
    // Never narrower than its longest entry: the side panel widens instead.
    comboBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    WheelFocusGuard::install(*comboBox_);
    column->addWidget(comboBox_);
    connect(comboBox_, &QComboBox::activated, this, [this](int index) { emit valueChosen(comboBox_->itemData(index).toString()); });
}

std::vector<TitledPicker::Entry> TitledPicker::entries() const
{
    std::vector<Entry> shown;
    for (int index = 0; index < comboBox_->count(); ++index) {
        shown.emplace_back(comboBox_->itemText(index), comboBox_->itemData(index).toString());
    }
    return shown;
}

void TitledPicker::setEntries(const std::vector<Entry>& entries, const QString& selected)
{
    const QSignalBlocker blocker(comboBox_);
    // The new entries are compared with what the combo box already shows, so an unchanged list is
    // not cleared and refilled on every sync.
    if (entries != this->entries()) {
        comboBox_->clear();
        for (const auto& [text, value] : entries) {
            comboBox_->addItem(text, value);
        }
    }
    // findData returns the first entry with this value, or -1 when no entry has it, which leaves
    // nothing chosen.
    comboBox_->setCurrentIndex(comboBox_->findData(selected));
}

} // namespace vaskel
