// The program's print dialog, a window-modal dialog over the main window in which the operator
// confirms one job before it is sent. It shows the exact queue, the physical page size at 100 %
// and one copy as fixed rows with the safety notes' summary beside them, the queue's driver
// options (each preset at its reported default, for this job only) and the safety notes; Print
// accepts, Cancel, Escape and closing reject. A request the model refuses adds the queue's longest
// page to the fixed rows and its reason beside the buttons, and leaves only Cancel. Nothing it
// shows can change the queue, the size, the scale or the copies, and nothing is written to the
// queue or to any options file.
#pragma once

#include "app/model/print_dialogs.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace vaskel {

class NativePrintSafetyAccessory;

class NativePrintDialog : public QDialog {
public:
    // The dialog for `request` over `window`; shown with open().
    explicit NativePrintDialog(const PrintDialogRequest& request, QWidget* window = nullptr);

    QLabel& queueValue() const { return *queue_; }
    QLabel& paperSizeValue() const { return *paperSize_; }
    QLabel& copiesValue() const { return *copies_; }
    // The longest page the queue takes and why Print is refused; null without a refusal.
    QLabel* longestPageValue() const { return longestPage_; }
    QLabel* refusalNote() const { return refusal_; }
    // The summary's rows as shown: name and description.
    const std::vector<std::pair<QLabel*, QLabel*>>& summaryRows() const { return summaryRows_; }
    // One picker per driver option, in the request's order; none when the driver reported none,
    // and the note saying so shows instead.
    const std::vector<QComboBox*>& optionPickers() const { return pickers_; }
    QLabel& noOptionsNote() const { return *noOptions_; }
    NativePrintSafetyAccessory& safetyPanel() const { return *safety_; }
    QPushButton& printButton() const { return *print_; }
    QPushButton& cancelButton() const { return *cancel_; }

    // The options whose picker shows another choice than the option's reported default (any
    // choice, for an option reported without one), in the request's order.
    JobOptions changedOptions() const;

private:
    QWidget* buildFixedRows(const PrintDialogRequest& request);
    QWidget* buildSummary(const PrintDialogRequest& request);
    QWidget* buildDriverOptions(const PrintDialogRequest& request);
    QWidget* buildSafetySection(const PrintDialogRequest& request);

    std::vector<DriverOption> options_;
    QLabel* queue_ = nullptr;
    QLabel* paperSize_ = nullptr;
    QLabel* copies_ = nullptr;
    QLabel* longestPage_ = nullptr;
    QLabel* refusal_ = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> summaryRows_;
    std::vector<QComboBox*> pickers_;
    QLabel* noOptions_ = nullptr;
    NativePrintSafetyAccessory* safety_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace vaskel
