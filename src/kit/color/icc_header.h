// The colour-space words of an ICC profile header, read as the 32-bit numbers they are. The
// colour engine's signature enum holds only the spaces it knows, and a word of 0x80000000 or above
// is no value of that enum at all, so a word becomes a signature only after it has matched one.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

#include <lcms2.h>

namespace vaskel::ICCHeader {

// Where the header keeps the data colour space and the profile connection space (for a device
// link, its second colour space).
constexpr qsizetype dataColorSpaceOffset = 16;
constexpr qsizetype connectionSpaceOffset = 20;

// The unsigned number of `size` bytes (at most 8) at `offset` of `bytes`, most significant byte
// first, as a profile stores every number; the caller has found those bytes inside `bytes`.
std::uint64_t bigEndian(QByteArrayView bytes, std::uint64_t offset, std::uint64_t size);

// The engine's signature for the word at `offset` (one of the two above); nothing when the profile
// is too short to hold it or the word names no colour space the engine knows.
std::optional<cmsColorSpaceSignature> colorSpace(QByteArrayView profile, qsizetype offset);

// The number of components of the profile's data colour space; nothing when colorSpace finds none
// or the engine knows no component count for it.
std::optional<int> componentCount(QByteArrayView profile);

} // namespace vaskel::ICCHeader
