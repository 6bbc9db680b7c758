// The tags of an ICC profile that the program has the colour engine read, and the copy of a
// profile the engine is given. The engine reads a tag when it is asked for it, and while it makes
// a transform also tags the program has no use for (colorant tables, floating-point tables), and
// several of its readers trust what a forged tag declares. So the engine only ever sees a profile
// whose tag table lists the tags below, each of which has been checked against its own size first.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

#include <lcms2.h>

namespace vaskel::ICCReadTags {

// The tags the program reads: the description ('desc'), the lookup tables ('A2B0' to 'A2B2',
// 'B2A0' to 'B2A2'), the colorants and the white point ('rXYZ', 'gXYZ', 'bXYZ', 'wtpt'), the tone
// curves ('rTRC', 'gTRC', 'bTRC', 'kTRC') and the chromatic adaptation ('chad').
std::span<const cmsTagSignature> signatures();

// The bytes of the profile `data`, whose header declares `declaredSize` bytes (at least 132, at
// most the data's length), with a tag table that lists only the tags the program reads, in their
// order, for the colour engine to open; every byte a kept tag holds is the same in the copy. Nothing
// when the table is not sound: more than 100 tags, a table past the declared size, a tag that does
// not lie within it, or a tag the program reads that overlaps the tag count or the table (the
// format puts tag data after them), is of a type the engine does not read it as or whose
// structure does not fit in it (ICCTagStructure::sound()). Every other tag is judged by its place
// alone.
std::optional<QByteArray> engineCopy(const QByteArray& data, std::uint32_t declaredSize);

} // namespace vaskel::ICCReadTags
