/*
 * Builds the profile copy the colour engine opens. Its tag table keeps only the tags listed in
 * readTags, and each is checked before it is kept: it must be of a type the engine reads it as and
 * structurally sound. A table, or any tag, that runs past the declared size makes the whole
 * profile refused. signatures() gives the same list of tags to the code that reads them.
 */
#include "kit/color/icc_read_tags.h"

#include "kit/color/icc_header.h"
#include "kit/color/icc_tag_structure.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace vaskel::ICCReadTags {
namespace {

constexpr std::uint64_t tagCountOffset = 128;
constexpr std::uint64_t tagTableStart = tagCountOffset + 4;
constexpr std::uint64_t tagEntrySize = 12;
// A table of more tags is refused, which also keeps the table size far from overflow.
constexpr std::uint64_t largestTagCount = 100;

// A tag the program reads and the types the engine reads it as (0 fills the list, and is no type).
struct ReadTag {
    cmsTagSignature signature;
    std::array<std::uint32_t, 3> types;
};

constexpr std::array<std::uint32_t, 3> lutAtoBTypes{cmsSigLut8Type, cmsSigLut16Type, cmsSigLutAtoBType};
constexpr std::array<std::uint32_t, 3> lutBtoATypes{cmsSigLut8Type, cmsSigLut16Type, cmsSigLutBtoAType};
constexpr std::array<std::uint32_t, 3> xyzTypes{cmsSigXYZType, ICCTagStructure::brokenXYZType, 0};
constexpr std::array<std::uint32_t, 3> curveTypes{cmsSigCurveType, cmsSigParametricCurveType, ICCTagStructure::brokenCurveType};

// A tag not listed here is dropped from the copy's table, so the engine cannot reach it.
constexpr std::array readTags{
    ReadTag{cmsSigProfileDescriptionTag, {cmsSigTextDescriptionType, cmsSigMultiLocalizedUnicodeType, cmsSigTextType}},
    ReadTag{cmsSigAToB0Tag, lutAtoBTypes},
    ReadTag{cmsSigAToB1Tag, lutAtoBTypes},
    ReadTag{cmsSigAToB2Tag, lutAtoBTypes},
    ReadTag{cmsSigBToA0Tag, lutBtoATypes},
    ReadTag{cmsSigBToA1Tag, lutBtoATypes},
    ReadTag{cmsSigBToA2Tag, lutBtoATypes},
    ReadTag{cmsSigRedColorantTag, xyzTypes},
    ReadTag{cmsSigGreenColorantTag, xyzTypes},
    ReadTag{cmsSigBlueColorantTag, xyzTypes},
    ReadTag{cmsSigMediaWhitePointTag, xyzTypes},
    ReadTag{cmsSigRedTRCTag, curveTypes},
    ReadTag{cmsSigGreenTRCTag, curveTypes},
    ReadTag{cmsSigBlueTRCTag, curveTypes},
    ReadTag{cmsSigGrayTRCTag, {cmsSigCurveType, cmsSigParametricCurveType, 0}},
    ReadTag{cmsSigChromaticAdaptationTag, {cmsSigS15Fixed16ArrayType, 0, 0}},
};

// The signatures alone, made at compile time from readTags in the same order.
constexpr auto readSignatures = [] {
    std::array<cmsTagSignature, readTags.size()> signatures{};
    std::ranges::transform(readTags, signatures.begin(), &ReadTag::signature);
    return signatures;
}();

std::uint64_t number(QByteArrayView data, std::uint64_t offset)
{
    return ICCHeader::bigEndian(data, offset, 4);
}

bool readable(const ReadTag& read, QByteArrayView tag, std::uint64_t offset)
{
    // The type is checked first, then ICCTagStructure::sound, which is given the tag's offset in
    // the profile.
    return tag.size() >= 4 && std::ranges::find(read.types, std::uint32_t(number(tag, 0))) != read.types.end()
        && ICCTagStructure::sound(tag, offset);
}

} // namespace

std::span<const cmsTagSignature> signatures()
{
    return readSignatures;
}

std::optional<QByteArray> engineCopy(const QByteArray& data, std::uint32_t declaredSize)
{
    // The count is read at byte 128, so data must hold at least 132 bytes. declaredSize must not
    // exceed data's length, because tags are sliced from data after being checked only against it.
    const std::uint64_t count = number(data, tagCountOffset);
    // Example: 10 tags need a table ending at 132 + 120 = 252, which must lie within the declared
    // size.
    if (count > largestTagCount || tagTableStart + count * tagEntrySize > declaredSize) {
        return std::nullopt;
    }
    const std::uint64_t tableEnd = tagTableStart + count * tagEntrySize;
    QByteArray copy = data;
    std::uint32_t kept = 0;
    for (std::uint64_t entry = tagTableStart; entry < tableEnd; entry += tagEntrySize) {
        const std::uint64_t offset = number(data, entry + 4);
        const std::uint64_t size = number(data, entry + 8);
        // Offset and size are each below 2^32, so their sum cannot overflow. Every entry, read or
        // not, must end within the declared size.
        if (offset + size > declaredSize) {
            return std::nullopt;
        }
        // Compared as numbers: a private signature is no value of the engine's signature enum.
        const auto read = std::ranges::find(readTags, std::uint32_t(number(data, entry)),
                                            [](const ReadTag& tag) { return std::uint32_t(tag.signature); });
        if (read == readTags.end()) {
            continue;
        }
        // The copy rewrites the tag count and table: a tag read from those bytes would not be
        // the tag that was checked.
        const bool overlapsTable = offset < tableEnd && offset + size > tagCountOffset;
        // Example: a tag at offset 100 of 40 bytes reaches into bytes 128 to 139 and is refused.
        if (overlapsTable || !readable(*read, QByteArrayView(data).sliced(qsizetype(offset), qsizetype(size)), offset)) {
            return std::nullopt;
        }
        // Kept entries are packed at the table's start in their original order, read from data and
        // not from the copy. Entries past the new count stay in the bytes but are not counted.
        copy.replace(qsizetype(tagTableStart + kept * tagEntrySize), qsizetype(tagEntrySize), data.constData() + entry,
                     qsizetype(tagEntrySize));
        ++kept;
    }
    // The count is written big-endian, as a profile stores every number.
    qToBigEndian(kept, copy.data() + tagCountOffset);
    return copy;
}

} // namespace vaskel::ICCReadTags
