/*
 * Measures the tables that lut8, lut16, lutAtoB and lutBtoA tags declare against the tag's bytes,
 * with every sum and product done in a Size that remembers overflow, so a tag whose declared
 * tables would run past it is refused. fitInTag chooses the measure by the tag's type signature.
 */
#include "kit/color/icc_lookup_tables.h"

#include "kit/color/icc_header.h"

#include <cstdint>

namespace vaskel::ICCLookupTables {
namespace {

constexpr qsizetype lutHeaderSize = 48;
constexpr std::uint64_t lut8TableEntries = 256;
constexpr qsizetype lutABHeaderSize = 32;
constexpr std::uint64_t clutHeaderSize = 20;
constexpr std::uint64_t largestClutInputs = 16;

// Sums and products of sizes; one past 64 bits, far past any tag, stays past it.
class Size {
public:
    explicit Size(std::uint64_t bytes) : bytes_(bytes) {}

    Size& operator+=(Size other)
    {
        // Once any operand or step has overflowed, the flag stays set and fitsIn is false,
        // whatever bytes_ holds.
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

private:
    std::uint64_t bytes_;
    bool overflowed_ = false;
};

bool lutFits(QByteArrayView tag, std::uint64_t valueBytes)
{
    // lut16 adds two 2-byte table lengths, at bytes 48 and 50, to the 48-byte header.
    const qsizetype headerSize = valueBytes == 1 ? lutHeaderSize : lutHeaderSize + 4;
    if (tag.size() < headerSize) {
        return false;
    }
    const std::uint64_t inputs = ICCHeader::bigEndian(tag, 8, 1);
    const std::uint64_t outputs = ICCHeader::bigEndian(tag, 9, 1);
    const std::uint64_t gridPoints = ICCHeader::bigEndian(tag, 10, 1);
    const std::uint64_t inputEntries = valueBytes == 1 ? lut8TableEntries : ICCHeader::bigEndian(tag, lutHeaderSize, 2);
    const std::uint64_t outputEntries = valueBytes == 1 ? lut8TableEntries : ICCHeader::bigEndian(tag, lutHeaderSize + 2, 2);
    // Example: lut8 with 3 inputs, 3 outputs and 17 grid points: 3 × 17³ = 14739 table values,
    // plus 3 × 256 input and 3 × 256 output entries, 16275 values, or 16323 bytes with the header.
    Size clutValues(outputs);
    // Up to 255 multiplications; an overflow at any one makes the whole size fail.
    for (std::uint64_t input = 0; input < inputs; ++input) {
        clutValues *= Size(gridPoints);
    }
    const Size values = Size(inputs) * Size(inputEntries) + clutValues + Size(outputs) * Size(outputEntries);
    return (Size(std::uint64_t(headerSize)) + values * Size(valueBytes)).fitsIn(tag);
}

bool lutABFits(QByteArrayView tag)
{
    if (tag.size() < lutABHeaderSize) {
        return false;
    }
    const std::uint64_t inputs = ICCHeader::bigEndian(tag, 8, 1);
    const std::uint64_t clutOffset = ICCHeader::bigEndian(tag, 24, 4);
    // A zero offset means the tag has no colour lookup table, so nothing more is measured.
    if (clutOffset == 0) {
        return true;
    }
    // The table header has 16 grid-point bytes, and all 20 header bytes must be inside the tag
    // before the precision and grid counts are read from it.
    if (inputs > largestClutInputs || !(Size(clutOffset) + Size(clutHeaderSize)).fitsIn(tag)) {
        return false;
    }
    const std::uint64_t precision = ICCHeader::bigEndian(tag, clutOffset + largestClutInputs, 1);
    if (precision != 1 && precision != 2) {
        return false;
    }
    // Starts from the output count at byte 9. A grid count of zero makes the table empty, so it
    // fits.
    Size values(ICCHeader::bigEndian(tag, 9, 1));
    for (std::uint64_t input = 0; input < inputs; ++input) {
        values *= Size(ICCHeader::bigEndian(tag, clutOffset + input, 1));
    }
    return (Size(clutOffset) + Size(clutHeaderSize) + values * Size(precision)).fitsIn(tag);
}

} // namespace

bool fitInTag(QByteArrayView tag)
{
    if (tag.startsWith("mft1")) {
        return lutFits(tag, 1);
    }
    if (tag.startsWith("mft2")) {
        return lutFits(tag, 2);
    }
    if (tag.startsWith("mAB ") || tag.startsWith("mBA ")) {
        return lutABFits(tag);
    }
    // A tag shorter than four bytes matches no signature and fits as well.
    return true;
}

} // namespace vaskel::ICCLookupTables
