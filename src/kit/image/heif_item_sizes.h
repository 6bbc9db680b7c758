// The sizes a HEIF file's image items declare, checked against what a decoder would allocate for
// them. libheif allocates a derived image's canvas at the size its grid or overlay data states,
// and the HEVC decoder a picture at the size its sequence parameter set states; neither is
// checked against the item's own declared size (its ispe property) before the memory is spent,
// so a few hundred bytes can cost gigabytes. Read from the file's own boxes, bounds-checked: no
// read leaves the bytes and no value from the file can make an offset wrap.
#pragma once

#include "base/byte_source.h"

namespace vaskel {

// Whether every grid and overlay item of the file states an output size equal to its ispe, and
// every HEVC item's parameter sets state a coded size no larger than its ispe rounded up to 64
// pixels (the largest coding block). False as well when such an item has no readable ispe, its
// grid or overlay data cannot be read, or its HEVC configuration cannot be parsed; true for a
// file without such items or without a readable 'meta' box (libheif refuses those itself).
// Only the 'meta' box and the first bytes of grid and overlay items are read. Throws what
// ByteSource::read() throws.
bool heifItemSizesAreDeclared(const ByteSource& file);

} // namespace vaskel
