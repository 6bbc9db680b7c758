// The colour lookup tables an ICC tag declares, measured against the tag that holds them. The
// colour engine takes the memory for a table as the tag declares it before it reads the table's
// data, so a tag of a few hundred bytes can make it take hundreds of megabytes; a tag whose tables
// do not fit in it is refused before the engine reads it.
#pragma once

#include <QByteArrayView>

namespace vaskel::ICCLookupTables {

// Whether every table `tag` (a tag's data, from its type signature to its declared size)
// declares lies within it. For lut8 ('mft1') and lut16 ('mft2'): the 48- or 52-byte header, the
// input tables, the colour lookup table of (grid points)^(inputs) × outputs values and the output
// tables, at 1 byte a value for lut8 and 2 bytes for lut16 (whose header gives the input and
// output table lengths; lut8 tables have 256 entries). For lutAtoB ('mAB ') and lutBtoA ('mBA '):
// the 32-byte header and, when it gives the colour lookup table's offset, that table's 20-byte
// header (16 grid point counts, the precision) and the product of the grid points of the tag's
// inputs × outputs values of the precision's 1 or 2 bytes; a table of more than 16 inputs or of
// another precision does not fit. Tags of every other type hold no such table and fit. All sizes
// are worked out without overflow.
bool fitInTag(QByteArrayView tag);

} // namespace vaskel::ICCLookupTables
