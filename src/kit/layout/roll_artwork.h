// One artwork on the roll canvas, in inches. The artwork is printed with a 2.5-inch white border on
// every side; artwork plus border is the trim frame, which is what gets placed, packed and checked
// for overlap. x runs across the roll from its left edge, y along the roll from its start, and
// (xInches, yInches) is the top-left corner of the trim frame.
#pragma once

#include "base/file_url.h"
#include "base/json_decoding.h"
#include "kit/layout/rect.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace vaskel {

// Comparisons of inch positions and sizes on the roll allow this much, unless a rule says exact.
inline constexpr double rollInchTolerance = 1e-9;

struct RollArtwork {
    QUuid id;
    // The original image file.
    FileURL sourceURL;
    QString title;
    // Pixel size after the image's orientation is applied.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // Physical size of the original at its own resolution.
    double originalWidthInches = 0;
    double originalHeightInches = 0;
    // Printed width of the image, border excluded, in its current orientation. The printed height
    // always follows from it and the original's aspect ratio.
    double widthInches = 0;
    double xInches = 0;
    double yInches = 0;
    // 0 to 3; an odd count swaps the original's axes.
    std::int64_t rotationQuarterTurns = 0;

    friend bool operator==(const RollArtwork&, const RollArtwork&) = default;

    // Fills the optional fields: the title from the file name, the original size from the pixels
    // at 300 ppi, the printed width from the natural width. Nothing is validated.
    static RollArtwork make(const QUuid& id, const FileURL& sourceURL, const std::optional<QString>& title,
                            std::int64_t pixelWidth, std::int64_t pixelHeight,
                            std::optional<double> originalWidthInches, std::optional<double> originalHeightInches,
                            std::optional<double> widthInches, double xInches, double yInches,
                            std::int64_t rotationQuarterTurns);

    double naturalWidthInches() const;
    double naturalHeightInches() const;
    // widthInches × (naturalHeightInches ÷ naturalWidthInches), the quotient formed first; the
    // packing compares these numbers exactly, so every trim height is built this way.
    double heightInches() const;
    double scale() const;
    double scalePercent() const;
    // (x, y, width + 5, height + 5).
    Rect trimRectInches() const;
    // (x + 2.5, y + 2.5, width, height).
    Rect artworkRectInches() const;

    // Rules of the artwork alone: a local source file, positive pixels, positive finite originals,
    // a quarter-turn count 0...3, originals matching the pixel aspect ratio (relative 1e-10),
    // positive finite printed size, trim width within the widest roll.
    std::optional<QString> coreValidationError() const;
    // The roll width rule, the core rules, then the trim width within this roll.
    std::optional<QString> sizeValidationError(double rollWidthInches) const;
    // The size rules, then a non-negative position, the trim frame inside the roll, and enough
    // precision that the border still separates artwork and trim line.
    std::optional<QString> validationError(double rollWidthInches) const;
    // validationError on the widest roll.
    std::optional<QString> validationError() const;

    // All eleven keys are required; values are not checked.
    static RollArtwork fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

// "Roll width must be a valid value greater than 5 and no more than 60 inches …", in the current
// language, when the width is not finite or outside 5 < W ≤ 60.
std::optional<QString> rollWidthValidationError(double rollWidthInches);

// A roll width or other inch value as messages show it: up to three fraction digits, trailing
// zeros dropped, no grouping, in the user's region setting.
QString formatInchesForMessage(double inches);

} // namespace vaskel
