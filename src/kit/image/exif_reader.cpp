#include "kit/image/exif_reader.h"

#include "kit/image/embedded_icc.h"

#include <bit>
#include <climits>
#include <initializer_list>

namespace vaskel {
namespace {

constexpr std::uint64_t orientationTag = 0x0112;
constexpr std::uint64_t xResolutionTag = 0x011A;
constexpr std::uint64_t yResolutionTag = 0x011B;
constexpr std::uint64_t resolutionUnitTag = 0x0128;
constexpr std::uint64_t exifIFDPointerTag = 0x8769;
constexpr std::uint64_t colorSpaceTag = 0xA001;

enum FieldType : std::uint64_t {
    typeByte = 1,
    typeShort = 3,
    typeLong = 4,
    typeRational = 5,
    typeSByte = 6,
    typeSShort = 8,
    typeSLong = 9,
    typeSRational = 10,
    typeFloat = 11,
    typeDouble = 12,
    typeIFD = 13,
    typeLong8 = 16,
    typeSLong8 = 17,
    typeIFD8 = 18,
};

// Cameras store integer fields in any of the integer types (one common maker writes the
// orientation as SLONG), so every one of them is read.
constexpr std::initializer_list<FieldType> integerTypes{typeByte,  typeShort, typeLong,  typeSByte,
                                                        typeSShort, typeSLong, typeLong8, typeSLong8};
constexpr std::initializer_list<FieldType> numberTypes{typeByte,   typeShort,     typeLong,  typeSByte,
                                                       typeSShort, typeSLong,     typeLong8, typeSLong8,
                                                       typeRational, typeSRational, typeFloat, typeDouble};

std::uint64_t typeSize(std::uint64_t type)
{
    switch (type) {
    case typeByte:
    case typeSByte:
        return 1;
    case typeShort:
    case typeSShort:
        return 2;
    case typeLong:
    case typeSLong:
    case typeFloat:
    case typeIFD:
        return 4;
    default:
        return 8;
    }
}

bool isSigned(std::uint64_t type)
{
    return type == typeSByte || type == typeSShort || type == typeSLong || type == typeSLong8 || type == typeSRational;
}

// The two's-complement number of `bytes` bytes held in the low bytes of `raw`.
std::int64_t signExtended(std::uint64_t raw, std::uint64_t bytes)
{
    const unsigned shift = unsigned(64 - 8 * bytes);
    return std::int64_t(raw << shift) >> shift;
}

// Classic TIFF has 2-byte entry counts and 4-byte value fields; BigTIFF 8-byte ones.
struct Structure {
    ByteSourceReader* data;
    bool little;
    std::uint64_t countSize;
    std::uint64_t fieldSize;
    // Where the header keeps the offset of IFD0.
    std::uint64_t firstDirectoryField;

    std::uint64_t size() const { return data->size(); }
    std::uint64_t entrySize() const { return 4 + 2 * fieldSize; }
    std::optional<std::uint64_t> uint(std::uint64_t offset, std::uint64_t length) const
    {
        return EmbeddedICC::uint(*data, offset, length, little);
    }
};

std::optional<Structure> structureOf(ByteSourceReader& data)
{
    const auto order = data.bytes(0, 2);
    const bool little = order && (*order)[0] == 'I' && (*order)[1] == 'I';
    if (!little && !(order && (*order)[0] == 'M' && (*order)[1] == 'M')) {
        return std::nullopt;
    }
    const Structure classic{&data, little, 2, 4, 4};
    const Structure big{&data, little, 8, 8, 8};
    const auto magic = classic.uint(2, 2);
    if (magic == 42u) {
        return classic;
    }
    if (magic == 43u && classic.uint(4, 2) == 8u && classic.uint(6, 2) == 0u) {
        return big;
    }
    return std::nullopt;
}

// Calls visit(tag, entryOffset) for each entry of the directory at `offset`; a directory whose
// entries do not all lie inside the data is not read at all.
template <typename Visit>
void forEachEntry(const Structure& structure, std::uint64_t offset, Visit visit)
{
    const auto count = structure.uint(offset, structure.countSize);
    if (!count) {
        return;
    }
    const std::uint64_t first = offset + structure.countSize;
    if (*count > (structure.size() - first) / structure.entrySize()) {
        return;
    }
    for (std::uint64_t index = 0; index < *count; ++index) {
        const std::uint64_t entry = first + index * structure.entrySize();
        visit(*structure.uint(entry, 2), entry);
    }
}

// Where the entry's values start, when its type is one of `types` and all its values lie inside
// the data (in the entry itself when they fit there).
std::optional<std::uint64_t> valuesOffset(const Structure& structure, std::uint64_t entry,
                                          std::initializer_list<FieldType> types)
{
    const std::uint64_t type = *structure.uint(entry + 2, 2);
    bool accepted = false;
    for (const FieldType candidate : types) {
        accepted = accepted || candidate == type;
    }
    const std::uint64_t count = *structure.uint(entry + 4, structure.fieldSize);
    const std::uint64_t size = typeSize(type);
    if (!accepted || count == 0 || count > UINT64_MAX / size) {
        return std::nullopt;
    }
    const std::uint64_t valueField = entry + 4 + structure.fieldSize;
    if (count * size <= structure.fieldSize) {
        return valueField;
    }
    const std::uint64_t offset = *structure.uint(valueField, structure.fieldSize);
    if (offset > structure.size() || count * size > structure.size() - offset) {
        return std::nullopt;
    }
    return offset;
}

std::uint64_t typeOf(const Structure& structure, std::uint64_t entry)
{
    return *structure.uint(entry + 2, 2);
}

std::optional<std::uint64_t> firstUnsigned(const Structure& structure, std::uint64_t entry,
                                           std::initializer_list<FieldType> types)
{
    const auto offset = valuesOffset(structure, entry, types);
    return offset ? structure.uint(*offset, typeSize(typeOf(structure, entry))) : std::nullopt;
}

// The first value of an integer field; nothing for other types or a value outside int.
std::optional<int> integer(const Structure& structure, std::uint64_t entry)
{
    const auto raw = firstUnsigned(structure, entry, integerTypes);
    if (!raw) {
        return std::nullopt;
    }
    const std::uint64_t type = typeOf(structure, entry);
    if (isSigned(type)) {
        const std::int64_t value = signExtended(*raw, typeSize(type));
        if (value < INT_MIN || value > INT_MAX) {
            return std::nullopt;
        }
        return int(value);
    }
    if (*raw > std::uint64_t(INT_MAX)) {
        return std::nullopt;
    }
    return int(*raw);
}

// The first value of a numeric field as a number (a rational with denominator 0 has none); the
// caller judges its sign and finiteness.
std::optional<double> number(const Structure& structure, std::uint64_t entry)
{
    const auto offset = valuesOffset(structure, entry, numberTypes);
    if (!offset) {
        return std::nullopt;
    }
    const std::uint64_t type = typeOf(structure, entry);
    switch (type) {
    case typeRational:
    case typeSRational: {
        const std::uint64_t numerator = *structure.uint(*offset, 4);
        const std::uint64_t denominator = *structure.uint(*offset + 4, 4);
        if (denominator == 0) {
            return std::nullopt;
        }
        if (type == typeSRational) {
            return double(signExtended(numerator, 4)) / double(signExtended(denominator, 4));
        }
        return double(numerator) / double(denominator);
    }
    case typeFloat:
        return double(std::bit_cast<float>(std::uint32_t(*structure.uint(*offset, 4))));
    case typeDouble:
        return std::bit_cast<double>(*structure.uint(*offset, 8));
    default: {
        const std::uint64_t raw = *structure.uint(*offset, typeSize(type));
        return isSigned(type) ? double(signExtended(raw, typeSize(type))) : double(raw);
    }
    }
}

} // namespace

ExifFields readExifFields(const ByteSource& tiffStructure)
{
    ExifFields fields;
    ByteSourceReader reader(tiffStructure);
    const auto structure = structureOf(reader);
    if (!structure) {
        return fields;
    }
    const auto ifd0 = structure->uint(structure->firstDirectoryField, structure->fieldSize);
    if (!ifd0) {
        return fields;
    }
    // Only IFD0 and the one Exif directory it points to are read, so no chain of offsets can loop.
    std::optional<std::uint64_t> exifIFD;
    const auto keepFirst = [](auto& field, auto value) {
        if (!field) {
            field = value;
        }
    };
    forEachEntry(*structure, *ifd0, [&](std::uint64_t tag, std::uint64_t entry) {
        switch (tag) {
        case orientationTag:
            keepFirst(fields.orientation, integer(*structure, entry));
            break;
        case xResolutionTag:
            keepFirst(fields.xResolution, number(*structure, entry));
            break;
        case yResolutionTag:
            keepFirst(fields.yResolution, number(*structure, entry));
            break;
        case resolutionUnitTag:
            keepFirst(fields.resolutionUnit, integer(*structure, entry));
            break;
        case exifIFDPointerTag:
            keepFirst(exifIFD, firstUnsigned(*structure, entry, {typeLong, typeIFD, typeLong8, typeIFD8}));
            break;
        default:
            break;
        }
    });
    if (exifIFD) {
        forEachEntry(*structure, *exifIFD, [&](std::uint64_t tag, std::uint64_t entry) {
            if (tag == colorSpaceTag) {
                keepFirst(fields.colorSpace, integer(*structure, entry));
            }
        });
    }
    return fields;
}

std::optional<double> exifDpi(const std::optional<double>& resolution, const std::optional<int>& unit)
{
    if (!resolution) {
        return std::nullopt;
    }
    if (!unit || *unit == 2) {
        return resolution;
    }
    if (*unit == 3) {
        return *resolution * 2.54;
    }
    return std::nullopt;
}

} // namespace vaskel
