// The roll canvas: its width and the artworks placed on it, in item order. The order decides the
// sequence of checks and messages and is the identity order of the packing.
#pragma once

#include "roll_artwork.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {

struct RollLayout {
    static constexpr std::int64_t currentSchemaVersion = 1;
    // The widest roll, and the width of a new canvas.
    static constexpr double rollWidthInches = 60;
    static constexpr double defaultGapInches = 0;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::vector<RollArtwork> items;
    // Valid when finite and 5 < W ≤ 60.
    double widthInches = rollWidthInches;

    friend bool operator==(const RollLayout&, const RollLayout&) = default;

    // The roll length the artworks need: the largest trim-frame bottom edge, 0 without items, NaN
    // as soon as one bottom edge is not finite.
    double lengthInches() const;

    // The roll width rule alone.
    std::optional<QString> widthValidationError() const;
    // Version 1, the roll width, distinct identities, then every artwork in item order; an
    // artwork's message is prefixed with its title and a full-width colon "：".
    std::optional<QString> structureValidationError() const;
    // Everything that must hold before the roll is rendered: the structure, at least one artwork,
    // a finite positive length, and no two trim frames overlapping by more than the tolerance (the
    // first overlapping pair in item order is named).
    std::optional<QString> exportValidationError() const;

    // Throws VaskelError unless the gap between trim frames is finite and non-negative.
    static void validateGap(double gapInches);

    // "schemaVersion" and "items" are required; an absent "widthInches" reads as 60, a present one
    // must be a number. Throws CodingError with the roll-width message when the width is invalid;
    // the items are not checked.
    static RollLayout fromJson(const JsonObject& object);
    // Throws CodingError with the roll-width message when the width is invalid, so no file holds
    // such a layout.
    nlohmann::json toJson() const;
};

} // namespace vaskel
