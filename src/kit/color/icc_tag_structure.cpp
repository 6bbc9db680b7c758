/*
 * Checks, for each tag type the colour engine reads, that every count, offset and length a tag
 * declares lies within the tag's own bytes. sound() reads the type signature and hands the tag to
 * a checker for that type. Curves go through curveEnd(), and a lutAtoB or lutBtoA chains
 * curvesFit() and clutFits() over the offsets in its header. Every sum and product of declared
 * numbers is built with Size, which remembers an overflow, so a result that wrapped never fits a
 * tag. Each checker reads a field only after a size check has shown that the field's bytes lie
 * within the tag.
 */
#include "kit/color/icc_tag_structure.h"

#include "kit/color/icc_header.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include <lcms2.h>

namespace vaskel::ICCTagStructure {
namespace {

// The 4-byte type signature and 4 reserved bytes that begin every tag type.
constexpr std::uint64_t typeHeaderSize = 8;
// Three numbers of 4 bytes each after the type header.
constexpr std::uint64_t xyzTagSize = typeHeaderSize + 12;
// The same length for both curve types: a 'curv' has a 4-byte count after the type header, and a
// 'para' has a 2-byte function type followed by 2 more bytes.
constexpr std::uint64_t curveHeaderSize = 12;
// Indexed by the 'para' function type. For example, function 2 has 4 parameters, so its end is 12
// + 16 = 28 bytes from the curve's start.
constexpr std::array<std::uint64_t, 5> parametersOfFunction{1, 3, 4, 5, 7};
constexpr std::uint64_t localizedTextHeaderSize = 16;
constexpr std::uint64_t localizedRecordSize = 12;
// Covers the type header, the channel and grid counts and the 3 × 3 matrix; a lut16 adds two
// 2-byte table lengths after these bytes.
constexpr std::uint64_t lutHeaderSize = 48;
constexpr std::uint64_t lut8TableEntries = 256;
constexpr std::uint64_t lutABHeaderSize = 32;
constexpr std::uint64_t largestLutABChannels = 15;
constexpr std::uint64_t matrixSize = 12 * 4;
constexpr std::uint64_t clutGridCounts = 16;
// The 16 grid counts, then the precision byte and its padding.
constexpr std::uint64_t clutHeaderSize = clutGridCounts + 4;

// Sums and products of sizes; one past 64 bits, far past any tag, stays past it.
class Size {
public:
    explicit Size(std::uint64_t bytes) : bytes_(bytes) {}

    Size& operator+=(Size other)
    {
        // Once set, the overflow flag stays set, so a later operation cannot hide it. For example,
        // Size(1 << 63) * Size(2) fails fitsIn() for every tag, whatever is added afterwards.
        overflowed_ = overflowed_ || other.overflowed_ || __builtin_add_overflow(bytes_, other.bytes_, &bytes_);
        return *this;
    }
    Size& operator*=(Size other)
    {
        overflowed_ = overflowed_ || other.overflowed_ || __builtin_mul_overflow(bytes_, other.bytes_, &bytes_);
        return *this;
    }
    friend Size operator+(Size a, Size b) { return a += b; }
    friend Size operator*(Size a, Size b) { return a *= b; }

    bool fitsIn(QByteArrayView tag) const { return !overflowed_ && bytes_ <= std::uint64_t(tag.size()); }
    // Only for a size that fitsIn() a tag.
    std::uint64_t bytes() const { return bytes_; }

private:
    std::uint64_t bytes_;
    bool overflowed_ = false;
};

// A number of the tag, whose bytes the caller has found within it.
std::uint64_t number(QByteArrayView tag, std::uint64_t offset, std::uint64_t size)
{
    return ICCHeader::bigEndian(tag, offset, size);
}

// The end of the curve at `offset`, of the 'curv' or 'para' type or of one of `otherCurveTypes`
// (read as 'curv'); nothing when it is of another type or does not lie within the tag.
std::optional<std::uint64_t> curveEnd(QByteArrayView tag, std::uint64_t offset,
                                      std::initializer_list<std::uint32_t> otherCurveTypes = {})
{
    // The 12 bytes holding the type and the count must lie in the tag before either is read.
    if (!(Size(offset) + Size(curveHeaderSize)).fitsIn(tag)) {
        return std::nullopt;
    }
    const auto type = std::uint32_t(number(tag, offset, 4));
    Size end(offset + curveHeaderSize);
    if (type == cmsSigParametricCurveType) {
        const std::uint64_t function = number(tag, offset + 8, 2);
        // Function types above 4 are refused, which also keeps the index inside
        // parametersOfFunction.
        if (function >= parametersOfFunction.size()) {
            return std::nullopt;
        }
        end += Size(4 * parametersOfFunction[function]);
    } else if (type == cmsSigCurveType || std::ranges::find(otherCurveTypes, type) != otherCurveTypes.end()) {
        // For example, a count of 256 at offset 0 ends at 12 + 512 = 524, so the tag needs at
        // least 524 bytes. A count of 0 ends right after the header.
        end += Size(2) * Size(number(tag, offset + 8, 4));
    } else {
        return std::nullopt;
    }
    // Returns the end rather than a yes or no, so that curvesFit() can start the next curve from
    // it.
    return end.fitsIn(tag) ? std::optional(end.bytes()) : std::nullopt;
}

// `count` curves from `offset` on, each but the first after the padding that brings the one before
// it to a multiple of 4 bytes into the profile, as the engine reads a lutAtoB's or lutBtoA's curves.
bool curvesFit(QByteArrayView tag, std::uint64_t tagOffset, std::uint64_t offset, std::uint64_t count)
{
    std::uint64_t at = offset;
    for (std::uint64_t curve = 0; curve < count; ++curve) {
        if (curve > 0) {
            // The padding is measured from the profile's start, not the tag's. For example, with
            // tagOffset 132 and a curve ending at 526, 658 % 4 = 2 and the next curve starts at
            // 528. The outer % 4 gives no padding when the position is already a multiple of 4.
            at += (4 - (tagOffset + at) % 4) % 4;
        }
        // Only 'curv' and 'para' are accepted here, because no broken type is passed.
        const std::optional<std::uint64_t> end = curveEnd(tag, at);
        if (!end) {
            return false;
        }
        at = *end;
    }
    return true;
}

bool textDescriptionFits(QByteArrayView tag)
{
    constexpr std::uint64_t asciiStart = typeHeaderSize + 4;
    // The tag must hold the ASCII count before it is read. The count and the start are then added
    // without overflow.
    return std::uint64_t(tag.size()) >= asciiStart
        && (Size(asciiStart) + Size(number(tag, typeHeaderSize, 4))).fitsIn(tag);
}

bool localizedTextFits(QByteArrayView tag)
{
    // The record count and record size must lie in the tag before they are read, and only 12-byte
    // records are accepted.
    if (std::uint64_t(tag.size()) < localizedTextHeaderSize || number(tag, 12, 4) != localizedRecordSize) {
        return false;
    }
    const std::uint64_t count = number(tag, 8, 4);
    // For example, 2 records end at 16 + 2 × 12 = 40.
    const Size recordsEnd = Size(localizedTextHeaderSize) + Size(count) * Size(localizedRecordSize);
    if (!recordsEnd.fitsIn(tag)) {
        return false;
    }
    // This loop runs only after recordsEnd fits, so every record's length and offset fields lie in
    // the tag.
    for (std::uint64_t record = localizedTextHeaderSize; record < recordsEnd.bytes(); record += localizedRecordSize) {
        const std::uint64_t length = number(tag, record + 4, 4);
        const std::uint64_t start = number(tag, record + 8, 4);
        // The text offset counts from the tag's start. Text that begins among the records, or
        // whose end runs past the tag, refuses the whole tag.
        if (start < recordsEnd.bytes() || !(Size(start) + Size(length)).fitsIn(tag)) {
            return false;
        }
    }
    return true;
}

bool lutFits(QByteArrayView tag, std::uint64_t valueBytes)
{
    // A lut16 header holds the input and output table lengths at bytes 48 to 51.
    const std::uint64_t headerSize = valueBytes == 1 ? lutHeaderSize : lutHeaderSize + 4;
    if (std::uint64_t(tag.size()) < headerSize) {
        return false;
    }
    const std::uint64_t inputs = number(tag, 8, 1);
    const std::uint64_t outputs = number(tag, 9, 1);
    const std::uint64_t gridPoints = number(tag, 10, 1);
    const std::uint64_t inputEntries = valueBytes == 1 ? lut8TableEntries : number(tag, lutHeaderSize, 2);
    const std::uint64_t outputEntries = valueBytes == 1 ? lut8TableEntries : number(tag, lutHeaderSize + 2, 2);
    // The table holds outputs × gridPoints^inputs values. For example, 3 inputs, 33 grid points
    // and 4 outputs give 4 × 35937 = 143748 values. A grid of 0 with any inputs gives none.
    Size clutValues(outputs);
    for (std::uint64_t input = 0; input < inputs; ++input) {
        clutValues *= Size(gridPoints);
    }
    const Size values = Size(inputs) * Size(inputEntries) + clutValues + Size(outputs) * Size(outputEntries);
    // For example, a lut16 with those 143748 table values needs 52 + 2 × (all values) bytes.
    return (Size(headerSize) + values * Size(valueBytes)).fitsIn(tag);
}

bool clutFits(QByteArrayView tag, std::uint64_t offset, std::uint64_t inputs, std::uint64_t outputs)
{
    // The whole 20-byte table header must lie in the tag before the precision and grid counts are
    // read.
    if (!(Size(offset) + Size(clutHeaderSize)).fitsIn(tag)) {
        return false;
    }
    const std::uint64_t precision = number(tag, offset + clutGridCounts, 1);
    if (precision != 1 && precision != 2) {
        return false;
    }
    Size values(outputs);
    for (std::uint64_t input = 0; input < inputs; ++input) {
        // The grid counts take one byte per input at the table's start. The caller allows at most
        // 15 inputs, so these reads stay within the 16 counts.
        values *= Size(number(tag, offset + input, 1));
    }
    // For example, 3 inputs with 17 grid points, 3 outputs and 2-byte precision need 20 + 3 × 4913
    // × 2 = 29498 bytes from the table's offset.
    return (Size(offset) + Size(clutHeaderSize) + values * Size(precision)).fitsIn(tag);
}

// A lutAtoB chains A curves (one per input), the table, M curves, the matrix and B curves (one per
// output); a lutBtoA the same elements the other way round.
bool lutABFits(QByteArrayView tag, std::uint64_t tagOffset, bool aToB)
{
    if (std::uint64_t(tag.size()) < lutABHeaderSize) {
        return false;
    }
    const std::uint64_t inputs = number(tag, 8, 1);
    const std::uint64_t outputs = number(tag, 9, 1);
    // Limiting inputs and outputs to 1–15 keeps each grid count within the table header's 16 and
    // bounds the loops over channels.
    if (inputs == 0 || inputs > largestLutABChannels || outputs == 0 || outputs > largestLutABChannels) {
        return false;
    }
    // Each element's offset counts from the tag's start, and 0 means the element is absent.
    const std::uint64_t bCurves = number(tag, 12, 4);
    const std::uint64_t matrix = number(tag, 16, 4);
    const std::uint64_t mCurves = number(tag, 20, 4);
    const std::uint64_t clut = number(tag, 24, 4);
    const std::uint64_t aCurves = number(tag, 28, 4);
    // In a lutAtoB the A curves follow the inputs and the M and B curves the outputs; a lutBtoA
    // swaps the two.
    const std::uint64_t aChannels = aToB ? inputs : outputs;
    const std::uint64_t bmChannels = aToB ? outputs : inputs;
    return (aCurves == 0 || curvesFit(tag, tagOffset, aCurves, aChannels))
        && (bCurves == 0 || curvesFit(tag, tagOffset, bCurves, bmChannels))
        && (mCurves == 0 || curvesFit(tag, tagOffset, mCurves, bmChannels))
        && (matrix == 0 || (Size(matrix) + Size(matrixSize)).fitsIn(tag))
        && (clut == 0 || clutFits(tag, clut, inputs, outputs));
}

} // namespace

bool sound(QByteArrayView tag, std::uint64_t tagOffset)
{
    // The type signature is read only when the tag holds the full 8-byte type header.
    if (std::uint64_t(tag.size()) < typeHeaderSize) {
        return false;
    }
    switch (std::uint32_t(number(tag, 0, 4))) {
    case cmsSigXYZType:
    case brokenXYZType:
        return std::uint64_t(tag.size()) >= xyzTagSize;
    case cmsSigS15Fixed16ArrayType:
    case cmsSigTextType:
        return true;
    case cmsSigCurveType:
    case cmsSigParametricCurveType:
    case brokenCurveType:
        // A brokenCurveType tag is checked as a 'curv' with an entry count.
        return curveEnd(tag, 0, {brokenCurveType}).has_value();
    case cmsSigTextDescriptionType:
        return textDescriptionFits(tag);
    case cmsSigMultiLocalizedUnicodeType:
        return localizedTextFits(tag);
    case cmsSigLut8Type:
        return lutFits(tag, 1);
    case cmsSigLut16Type:
        return lutFits(tag, 2);
    case cmsSigLutAtoBType:
        return lutABFits(tag, tagOffset, true);
    case cmsSigLutBtoAType:
        return lutABFits(tag, tagOffset, false);
    default:
        return false;
    }
}

} // namespace vaskel::ICCTagStructure
