// The print queue tab (tab 1): the local queue of staged roll PDFs, newest first, one
// StagedJobCard each, or a note on how to stage one while there is none; below it, read-only, the
// unfinished jobs the printing system reported for the selected printer at its last reading, as
// lines the operator can select and copy (their text is the printing system's, shown literally).
// The tab keeps no state of its own: every card and line follows the model.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace vaskel {

class StagedJobCard;

class PrintQueueTab : public QWidget {
public:
    explicit PrintQueueTab(VaskelModel& model, QWidget* parent = nullptr);

    // Shown only while the queue is empty.
    QWidget& emptyNote() const { return *emptyNote_; }
    // One per staged job, in the model's order.
    const std::vector<StagedJobCard*>& cards() const { return cards_; }
    // Shown only without a selected printer.
    QLabel& noPrinterLabel() const { return *noPrinter_; }
    // Shown only when the selected printer reported no unfinished jobs.
    QLabel& noJobsLabel() const { return *noJobs_; }
    // One per unfinished job of the selected printer, in the order read.
    const std::vector<QLabel*>& systemLines() const { return systemLines_; }

private:
    void sync();

    VaskelModel& model_;
    QWidget* emptyNote_;
    QVBoxLayout* cardLayout_;
    std::vector<StagedJobCard*> cards_;
    QLabel* noPrinter_;
    QLabel* noJobs_;
    QVBoxLayout* systemLayout_;
    std::vector<QLabel*> systemLines_;
    ViewSync sync_;
};

} // namespace vaskel
