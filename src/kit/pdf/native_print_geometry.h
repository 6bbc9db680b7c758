// The physical page a roll PDF prints on: its size in points and the /UserUnit that scales the
// file's own media box to it. A geometry exists only for a page that the 60-inch roll printer can
// take and on whose size both readings of the file agree.
#pragma once

#include "kit/layout/print_units.h"
#include "kit/layout/rect.h"

#include <optional>

namespace vaskel {

// The tolerance, in points, of every comparison between the two readings of a PDF and between a
// page and the size a job expects: true when `a` and `b` differ by a finite amount of at most
// 0.01 point.
bool withinPointTolerance(double a, double b);

enum class PaperOrientation : unsigned char { portrait, landscape };

class NativePrintGeometry {
public:
    // The geometry of a page whose first reading gave `mediaBounds` (in the file's own units) and
    // `userUnit`, and whose second reading gave `secondReadingBounds`, which may be in the file's
    // units or already multiplied by the user unit. Checks, in this order, throwing VaskelError
    // with the first failure's message in the current language:
    // 1. all coordinates finite, both rectangles of positive width and height, 0 < userUnit
    //    ≤ 75000 ("The PDF page dimensions or UserUnit are invalid. ...");
    // 2. W = userUnit × media width and H = userUnit × media height finite, 0 < W ≤ 4320.01 (60
    //    inches plus the tolerance) and H > 0, the length otherwise unlimited ("The PDF page is
    //    wider than 60 inches ...");
    // 3. the second reading within the tolerance of W × H or of the media box's own size ("The
    //    system reported inconsistent PDF page geometry. ...");
    // 4. each expected size that is given finite, above 0 and, times 72, within the tolerance of
    //    W, then of H ("The saved PDF dimensions do not match the job record. ...").
    NativePrintGeometry(const Rect& mediaBounds, double userUnit, const Rect& secondReadingBounds,
                        std::optional<double> expectedWidthInches, std::optional<double> expectedHeightInches);

    // W × H: the size the page prints at, in points.
    const Size& physicalSizePoints() const { return physicalSizePoints_; }
    // The page's own /UserUnit; 1 when it has none.
    double userUnit() const { return userUnit_; }

    double widthInches() const { return physicalSizePoints_.width / PrintUnits::pointsPerInch; }
    double heightInches() const { return physicalSizePoints_.height / PrintUnits::pointsPerInch; }
    // Landscape when the page is shorter than it is wide; a square page is portrait.
    PaperOrientation paperOrientation() const;

    friend bool operator==(const NativePrintGeometry&, const NativePrintGeometry&) = default;

private:
    Size physicalSizePoints_;
    double userUnit_;
};

} // namespace vaskel
