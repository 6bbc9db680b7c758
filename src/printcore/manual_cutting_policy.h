// Unattended automatic submission would need proof that the printer's cutter is off, and driver
// option names cannot give that proof. This policy lists the options that may control cutting
// and always refuses.
#pragma once

#include "printcore/printer_snapshot.h"

#include <QString>

#include <optional>
#include <vector>

namespace vaskel {

struct ManualCuttingAssessment {
    // Always false.
    bool isAllowed = false;
    // The operator message in the current language; never empty.
    QString blockingReason;
    // The options that may control cutting, in the queue's order.
    std::vector<DriverOption> candidateOptions;

    friend bool operator==(const ManualCuttingAssessment&, const ManualCuttingAssessment&) = default;
};

namespace ManualCuttingPolicy {

// An option is a candidate when its keyword, a space and its label, lower-cased and reduced to
// Unicode letters and numbers, contains "cutter", "cutting", "autocut", "cutmode", "cutmethod",
// "cutmedia" or "cutpolicy"; its choices are not looked at ("A4_CUT" is cut-sheet paper). The
// reason says that no printer is selected, or lists the candidates' keywords, or says that none
// was found; each ends saying that unattended automatic submission is locked.
ManualCuttingAssessment evaluate(const std::optional<PrinterSnapshot>& printer);

} // namespace ManualCuttingPolicy

} // namespace vaskel
