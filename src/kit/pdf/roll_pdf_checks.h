// The roll renderer's last gates before it writes: the trim frames and artworks in page points,
// and the pixel size of each freshly decoded image against what was recorded at import.
#pragma once

#include "kit/layout/rect.h"
#include "kit/layout/roll_layout.h"

#include <cstdint>

namespace vaskel::RollPDFRenderer {

// `rect` (inches, y downwards from the top of the roll) in page points on a page of height
// `pageHeight` points (y upwards from the bottom edge). What is validated is exactly what is drawn.
Rect pageRectFromInches(const Rect& rect, double pageHeight);

// Checks every artwork of `layout`, in order, on the page `pageRect` (0, 0, W, L): finite frames,
// unique ids, positive sizes, pixel sizes ≥ 1 and quarter turns 0...3, the trim frame on the page
// (1e-5 point tolerance), four 180-point borders (to 1e-5), the artwork's aspect equal to its
// pixels' (to one part in a million) and no two trim frames overlapping by more than 1e-5 point
// in both directions. Throws VaskelError with the first failure's message in the current
// language. An empty layout passes.
void validateFrames(const RollLayout& layout, const Rect& pageRect);

// Passes when a decoded image of `width` × `height` pixels has exactly the artwork's recorded
// pixel size; otherwise throws VaskelError naming the artwork's title.
void requireDimensions(const RollArtwork& artwork, std::int64_t width, std::int64_t height);

} // namespace vaskel::RollPDFRenderer
