// Small roll artworks for the kit's tests.
#pragma once

#include "kit/layout/roll_layout.h"

namespace vaskel::testing {

// An artwork of `pixelWidth` × `pixelHeight` pixels at 100 ppi, printed at its natural width,
// with its trim frame at (x, y).
inline RollArtwork artwork(const char* title, std::int64_t pixelWidth, std::int64_t pixelHeight, double x = 0, double y = 0)
{
    return RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath(std::string("/art/") + title), std::nullopt,
                             pixelWidth, pixelHeight, double(pixelWidth) / 100, double(pixelHeight) / 100,
                             std::nullopt, x, y, 0);
}

inline RollLayout layout(std::vector<RollArtwork> items, double widthInches = RollLayout::rollWidthInches)
{
    RollLayout roll;
    roll.items = std::move(items);
    roll.widthInches = widthInches;
    return roll;
}

} // namespace vaskel::testing
