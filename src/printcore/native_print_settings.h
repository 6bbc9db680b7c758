// What the program's print dialog shows and the print system is given for one roll PDF: the exact
// queue, the page at its physical size, 100 % scale, one copy of page 1, and the driver options
// the operator chose for this job only. The settings are checked when they are made and again
// after the operator confirms, so that nothing the dialog did can shrink or redirect the print.
#pragma once

#include "kit/pdf/native_print_geometry.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {

struct NativePrintSettings {
    // The queue as the scheduler names it; empty when no printer was given.
    QString queueName;
    PaperOrientation orientation = PaperOrientation::portrait;
    // W × H in points, whatever the orientation.
    Size paperSizePoints;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double scalingFactor = 1;
    int copies = 1;
    int firstPage = 1;
    int lastPage = 1;
    // The queue's driver options ("Resolution", "600dpi") the operator chose, in order; they apply
    // to this job only and never outweigh the page size, scaling, orientation, page and copy the
    // submission forces.
    std::vector<std::pair<std::string, std::string>> jobOptions;

    friend bool operator==(const NativePrintSettings&, const NativePrintSettings&) = default;
};

namespace NativePrintFactory {

// New settings for `geometry` on `queueName` (none: no queue): its orientation, its physical size,
// margins 0, scale 1, one copy of page 1 to 1, no job options.
NativePrintSettings makePrintInfo(const NativePrintGeometry& geometry, const std::optional<QString>& queueName);

// Passes when `settings` still describe the print of `geometry` on `queueName`. Throws VaskelError
// in the current language: "The native print session did not retain the specified queue. ..."
// unless the settings name that queue, equal byte for byte and not empty; then "The print system
// did not retain the physical page size and 100% scale. ..." unless the paper is W × H within
// 0.01 point, the scale 1 within 10⁻⁶ and the orientation landscape exactly when H < W.
void verify(const NativePrintSettings& settings, const NativePrintGeometry& geometry, const QString& queueName);

} // namespace NativePrintFactory

} // namespace vaskel
