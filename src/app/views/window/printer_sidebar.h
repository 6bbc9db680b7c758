// The left column of the window: the print queues of the last successful reading, from which the
// operator picks the queue that printing and staging use, a read-only refresh on demand, notes for
// a running or failed refresh, an empty list and a queue that is not ready, what hardware status
// the program can show, and the way to the maker's monitor application. Until the first reading
// has ended it shows that it is reading, never an empty list. The reading line lies under the
// title, and the note of a failed refresh above the queues, each in a place kept while it is not
// shown, so that neither a refresh nor its failure moves anything below them. It keeps no state of
// its own and changes nothing in the printing system.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vaskel {

class PrinterRow;

class PrinterSidebar : public QWidget {
public:
    explicit PrinterSidebar(VaskelModel& model, QWidget* parent = nullptr);

    QPushButton& refreshButton() const { return *refresh_; }
    QWidget& readingLine() const { return *reading_; }
    QLabel& refreshFailedNote() const { return *refreshFailed_; }
    QLabel& emptyListNote() const { return *emptyList_; }
    // One per queue of the model, in the model's order.
    const std::vector<PrinterRow*>& rows() const { return rows_; }
    QWidget& notReadyLabel() const { return *notReady_; }
    QLabel& notReadyReason() const { return *notReadyReason_; }
    QPushButton& monitorButton() const { return *monitor_; }

private:
    void sync();
    // Keeps the row of every queue still listed, so that a re-sync never rebuilds the row under
    // the operator's pointer or focus.
    void syncRows();

    VaskelModel& model_;
    QPushButton* refresh_;
    QWidget* reading_;
    QLabel* refreshFailed_;
    QLabel* emptyList_;
    QWidget* rowBox_;
    QVBoxLayout* rowLayout_;
    std::vector<PrinterRow*> rows_;
    QWidget* notReady_;
    QLabel* notReadyReason_;
    QPushButton* monitor_;
    ViewSync sync_;
};

} // namespace vaskel
