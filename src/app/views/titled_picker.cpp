/*
 * A titled combo box whose entries pair shown text with a value string, with the value kept as
 * item data. Only user choices emit valueChosen with that value. setEntries rebuilds the items
 * only when they differ from the current ones, then selects by value with signals blocked, so
 * updates driven by the model do not echo back. The closed box paints the current text elided to
 * its edit field.
 */
#include "app/views/titled_picker.h"

#include "app/views/plain_text.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace vaskel {

namespace {

// Long entries are elided rather than widening the side panel.
constexpr int minimumCharacters = 12;

// Shows the chosen entry ending in "…" when the box is narrower than its text; the list that
// opens shows every entry whole.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The frame and arrow are drawn first with the full text, then the label is drawn again
        // with text cut to the edit field's width.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

TitledPicker::TitledPicker(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title_ = plainLabel(TextRoles::panelBody, title, this);
    column->addWidget(title_);
    comboBox_ = new ElidingComboBox(this);
    applyTextRole(*comboBox_, TextRoles::panelBody);
    // The width hint is based on 12 characters rather than the longest entry, so a long entry is
    // elided instead of widening the panel.
    comboBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox_->setMinimumContentsLength(minimumCharacters);
    column->addWidget(comboBox_);
    // activated comes only from user interaction, not from setCurrentIndex.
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
    // Equal lists are left as they are, so a refresh with the same entries only updates the
    // selection.
    if (entries != this->entries()) {
        comboBox_->clear();
        for (const auto& [text, value] : entries) {
            comboBox_->addItem(text, value);
        }
    }
    // A value that no entry holds gives index -1, which leaves the box with no current entry.
    comboBox_->setCurrentIndex(comboBox_->findData(selected));
}

} // namespace vaskel
