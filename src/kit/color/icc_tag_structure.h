// The structure of the ICC tag types the colour engine is given, measured against the tag that
// holds them. Some of the engine's readers take the memory a tag declares before they find its
// data missing, or size a buffer with arithmetic that wraps; a tag is only given to the engine
// once every count, offset and length its type declares is known to lie within it.
#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace vaskel::ICCTagStructure {

// The type signatures some writers put in place of 'XYZ ' and 'curv', read as those by the engine.
inline constexpr std::uint32_t brokenXYZType = 0x17A505B8;
inline constexpr std::uint32_t brokenCurveType = 0x9478EE00;

// Whether `tag` (a tag's data, from its type signature to its declared size, found `tagOffset`
// bytes into its profile) is of one of these types, with every part its type declares within it:
// - 'XYZ ' (or brokenXYZType): one XYZ number at least.
// - 'sf32', 'text': the 8-byte type header (the engine reads as many numbers or characters as
//   the tag holds).
// - 'curv' (or brokenCurveType): the entry count and the entries, 2 bytes each (one 8.8 gamma for
//   a count of 1, none for 0).
// - 'para': a function type of 0 to 4 and its 1, 3, 4, 5 or 7 parameters of 4 bytes.
// - 'desc': the ASCII count and as many bytes (the Unicode and ScriptCode parts after them, which
//   the engine skips, are not looked at).
// - 'mluc': the record count, a record size of 12, the records, and each record's text starting
//   at or after the records' end and ending within the tag.
// - 'mft1', 'mft2': the 48- or 52-byte header, the input tables, the colour lookup table of
//   (grid points)^(inputs) × outputs values and the output tables, at 1 byte a value for lut8 and
//   2 bytes for lut16 (whose header gives the input and output table lengths; lut8 tables have
//   256 entries).
// - 'mAB ', 'mBA ': the 32-byte header with 1 to 15 inputs and outputs, and each element whose
//   offset it gives: a set of curves ('curv' or 'para', one per channel of that place in the
//   chain, each after the padding that brings the one before it to a multiple of 4 bytes into the
//   profile), the 3 × 3 matrix with its 3 offsets, and the colour lookup table: its 20-byte header
//   (16 grid point counts, a precision of 1 or 2 bytes) and the product of the grid points of the
//   tag's inputs × outputs values of that precision.
// All sizes are worked out without overflow. Tags of every other type are not sound.
bool sound(QByteArrayView tag, std::uint64_t tagOffset);

} // namespace vaskel::ICCTagStructure
