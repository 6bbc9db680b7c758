// A canvas-saving proposal of the batch sizing sheet: the roll at the requested sizes, packed by
// the optimizer, beside the length the conventional packing of the same sizes needs.
#pragma once

#include "kit/layout/roll_layout.h"

#include <QString>

namespace vaskel {

struct BatchArrangementPreview {
    // Every artwork at its requested or kept size, packed with no gap between trim frames.
    RollLayout layout;
    // Inches of roll the conventional packing of the same sized artworks needs.
    double conventionalLength = 0;

    friend bool operator==(const BatchArrangementPreview&, const BatchArrangementPreview&) = default;

    // Percent of the roll area (width × length) covered by the trim frames, and by the artworks
    // without their borders. Always within 0 … 100: a figure that is no number (an empty roll)
    // reads 0, one above 100 (overlapping frames) reads 100.
    double utilization() const;
    double imageUtilization() const;
    // Inches of roll the proposal saves against the conventional packing; never negative, 0 when
    // the difference is no number.
    double savedLength() const;
};

// A length or other figure of the preview in the user's locale with zero to six fraction digits
// and no grouping ("1.5", "1,5" in German, "2", "1500").
QString batchNumber(double value);

} // namespace vaskel
