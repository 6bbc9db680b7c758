// The print dialog the model asks the operator through before a job is sent: it shows the job
// as it will print and lets the operator choose the queue's driver options for this job only.
// The views provide the program's dialog; tests answer with a fake.
#pragma once

#include "app/model/native_printing.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/rect.h"
#include "printcore/printer_snapshot.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vaskel {

// Why the operator may not choose Print for a job.
struct PrintRefusal {
    // The longest page the queue's driver takes, in points.
    double longestPagePoints = 0;
    // Names the page's length and that longest one.
    QString reason;
};

// What the dialog shows of one job.
struct PrintDialogRequest {
    // The job's title, the dialog's window title.
    QString title;
    // The exact queue the job goes to.
    QString queueName;
    // The physical page, printed at 100 %.
    Size paperSizePoints;
    // The colour workflow the PDF was made with.
    ColorWorkflow workflow;
    // The queue's driver options the operator may change for this job, each at its reported
    // default; never the page size or region, which the PDF fixes.
    std::vector<DriverOption> driverOptions;
    // Present when the queue cannot take the page: the dialog shows the queue's longest page and
    // the reason, and offers only Cancel.
    std::optional<PrintRefusal> refusal;
};

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;

    // Opens the dialog for `request` and returns at once, without a nested event loop. `decided`
    // is called once on the GUI thread when the operator has decided: with the driver options
    // changed from their shown defaults (only those, possibly none) for Print, with nothing for
    // Cancel or a closed dialog. A dialog destroyed with its window drops `decided` uncalled.
    virtual void open(PrintDialogRequest request, std::function<void(std::optional<JobOptions>)> decided) = 0;
};

} // namespace vaskel
