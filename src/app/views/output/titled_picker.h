// A picker of the side panels: its title above a drop-down list of entries, each a text for the
// operator and a value for the model, never narrower than its longest entry. Only the operator's
// choice is reported (valueChosen, also for the entry already shown); filling it from the model
// never is. It takes the mouse wheel only while it has the keyboard focus.
#pragma once

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QComboBox;
class QLabel;

namespace vaskel {

class TitledPicker : public QWidget {
    Q_OBJECT

public:
    // Text and value of one entry.
    using Entry = std::pair<QString, QString>;

    explicit TitledPicker(const QString& title, QWidget* parent = nullptr);

    QLabel& title() const { return *title_; }
    QComboBox& comboBox() const { return *comboBox_; }

    // Shows `entries` (rebuilt only when they differ from those shown) with the first whose value
    // is `selected` chosen, or none.
    void setEntries(const std::vector<Entry>& entries, const QString& selected);
    // The entries shown, in order.
    std::vector<Entry> entries() const;

signals:
    void valueChosen(const QString& value);

private:
    QLabel* title_;
    QComboBox* comboBox_;
};

} // namespace vaskel
