#include "kit/image/heif_item_sizes.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vaskel {
namespace {

using FourCC = std::uint32_t;

constexpr FourCC fourCC(const char (&text)[5])
{
    return FourCC(std::uint8_t(text[0])) << 24 | FourCC(std::uint8_t(text[1])) << 16
        | FourCC(std::uint8_t(text[2])) << 8 | FourCC(std::uint8_t(text[3]));
}

// The most bytes of a grid's or overlay's data that are read: an overlay's version, flags, four
// fill values and two 32-bit sides.
constexpr std::uint64_t derivedHeaderBytes = 18;

// Big-endian reads that stop at the end of the bytes: once one fails, every later one fails too.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    std::uint64_t remaining() const { return std::uint64_t(bytes_.size()) - position_; }
    std::uint64_t position() const { return position_; }
    bool failed() const { return failed_; }

    // An unsigned number of `size` bytes (0 to 8; 0 gives 0).
    std::uint64_t number(std::uint64_t size)
    {
        if (failed_ || size > 8 || size > remaining()) {
            failed_ = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < size; ++i) {
            value = value << 8 | std::uint8_t(bytes_[qsizetype(position_ + i)]);
        }
        position_ += size;
        return value;
    }

    QByteArrayView bytes(std::uint64_t size)
    {
        if (failed_ || size > remaining()) {
            failed_ = true;
            return {};
        }
        const QByteArrayView taken = bytes_.sliced(qsizetype(position_), qsizetype(size));
        position_ += size;
        return taken;
    }

    QByteArrayView rest() { return bytes(remaining()); }

private:
    QByteArrayView bytes_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

struct Box {
    FourCC type;
    QByteArrayView payload;
};

struct BoxHeader {
    FourCC type;
    // The whole box's bytes, header included.
    std::uint64_t size;
    std::uint64_t headerBytes;
};

// The header of the box that starts at `reader`'s position, with `available` bytes from there to
// the end of what holds it; nothing when the box does not fit in them.
std::optional<BoxHeader> boxHeader(Reader& reader, std::uint64_t available)
{
    const std::uint64_t start = reader.position();
    std::uint64_t size = reader.number(4);
    const auto type = FourCC(reader.number(4));
    if (size == 1) {
        size = reader.number(8);
    } else if (size == 0) {
        size = available;
    }
    const std::uint64_t header = reader.position() - start;
    if (reader.failed() || size < header || size > available) {
        return std::nullopt;
    }
    return BoxHeader{type, size, header};
}

// The boxes laid end to end in `bytes`; one whose size does not fit ends the list.
std::vector<Box> boxes(QByteArrayView bytes)
{
    std::vector<Box> found;
    Reader reader(bytes);
    while (reader.remaining() >= 8) {
        const std::optional<BoxHeader> header = boxHeader(reader, reader.remaining());
        if (!header) {
            break;
        }
        found.push_back({header->type, reader.bytes(header->size - header->headerBytes)});
    }
    return found;
}

// The payload of the first top-level 'meta' box, read on its own: the boxes before it are passed
// over by their headers. Nothing when the boxes end, or one does not fit, before a 'meta' box.
std::optional<QByteArray> topLevelMeta(const ByteSource& file)
{
    for (std::uint64_t start = 0; file.size() - start >= 8;) {
        const QByteArray head = file.read(start, 16);
        Reader reader(head);
        const std::optional<BoxHeader> header = boxHeader(reader, file.size() - start);
        if (!header) {
            return std::nullopt;
        }
        if (header->type == fourCC("meta")) {
            return file.read(start + header->headerBytes, header->size - header->headerBytes);
        }
        start += header->size;
    }
    return std::nullopt;
}

// A full box's version; its flags go to `flags` when asked for.
std::uint64_t fullBoxVersion(Reader& reader, std::uint64_t* flags = nullptr)
{
    const std::uint64_t version = reader.number(1);
    const std::uint64_t readFlags = reader.number(3);
    if (flags) {
        *flags = readFlags;
    }
    return version;
}

struct Extent {
    std::uint64_t offset;
    // 0: to the end of the file or the 'idat' box.
    std::uint64_t length;
};

struct Item {
    FourCC type = 0;
    // One-based indices into the 'ipco' box.
    std::vector<std::uint64_t> properties;
    std::uint64_t constructionMethod = 0;
    std::uint64_t dataReference = 0;
    // Only as many as cover the first derivedHeaderBytes.
    std::vector<Extent> extents;
};

struct Meta {
    std::map<std::uint64_t, Item> items;
    std::vector<Box> properties;
    QByteArrayView itemData;
};

bool readItemTypes(QByteArrayView payload, Meta& meta)
{
    Reader reader(payload);
    reader.number(fullBoxVersion(reader) == 0 ? 2 : 4);
    for (const Box& entry : boxes(reader.rest())) {
        if (entry.type != fourCC("infe")) {
            continue;
        }
        Reader info(entry.payload);
        const std::uint64_t version = fullBoxVersion(info);
        if (version < 2) {
            continue;
        }
        const std::uint64_t id = info.number(version == 2 ? 2 : 4);
        info.number(2);
        const auto type = FourCC(info.number(4));
        if (info.failed()) {
            return false;
        }
        meta.items[id].type = type;
    }
    return !reader.failed();
}

bool readLocations(QByteArrayView payload, Meta& meta)
{
    Reader reader(payload);
    const std::uint64_t version = fullBoxVersion(reader);
    const std::uint64_t sizes = reader.number(1);
    const std::uint64_t offsetSize = sizes >> 4;
    const std::uint64_t lengthSize = sizes & 0xF;
    const std::uint64_t moreSizes = reader.number(1);
    const std::uint64_t baseOffsetSize = moreSizes >> 4;
    const bool indexed = version == 1 || version == 2;
    const std::uint64_t indexSize = indexed ? moreSizes & 0xF : 0;
    const std::uint64_t count = reader.number(version < 2 ? 2 : 4);
    for (std::uint64_t entry = 0; entry < count && !reader.failed(); ++entry) {
        Item& item = meta.items[reader.number(version < 2 ? 2 : 4)];
        item.constructionMethod = indexed ? reader.number(2) & 0xF : 0;
        item.dataReference = reader.number(2);
        const std::uint64_t base = reader.number(baseOffsetSize);
        const std::uint64_t extentCount = reader.number(2);
        // Only the first extents are ever read; the rest are passed over at once, since an
        // extent may take no bytes of the box at all.
        item.extents.clear();
        std::uint64_t covered = 0;
        std::uint64_t index = 0;
        for (; index < extentCount && covered < derivedHeaderBytes && !reader.failed(); ++index) {
            reader.number(indexSize);
            const std::uint64_t offset = reader.number(offsetSize);
            const std::uint64_t length = reader.number(lengthSize);
            std::uint64_t start = 0;
            if (__builtin_add_overflow(base, offset, &start)) {
                return false;
            }
            item.extents.push_back({start, length});
            covered = length == 0 ? derivedHeaderBytes : covered + std::min(length, derivedHeaderBytes);
        }
        reader.bytes((extentCount - index) * (indexSize + offsetSize + lengthSize));
    }
    return !reader.failed();
}

bool readPropertyAssociations(QByteArrayView payload, Meta& meta)
{
    Reader reader(payload);
    std::uint64_t flags = 0;
    const std::uint64_t version = fullBoxVersion(reader, &flags);
    const std::uint64_t count = reader.number(4);
    for (std::uint64_t entry = 0; entry < count && !reader.failed(); ++entry) {
        Item& item = meta.items[reader.number(version < 1 ? 2 : 4)];
        const std::uint64_t associations = reader.number(1);
        for (std::uint64_t index = 0; index < associations && !reader.failed(); ++index) {
            item.properties.push_back((flags & 1) != 0 ? reader.number(2) & 0x7FFF : reader.number(1) & 0x7F);
        }
    }
    return !reader.failed();
}

std::optional<Meta> readMeta(QByteArrayView payload)
{
    Reader reader(payload);
    fullBoxVersion(reader);
    Meta meta;
    bool read = !reader.failed();
    for (const Box& box : boxes(reader.rest())) {
        if (box.type == fourCC("iinf")) {
            read = read && readItemTypes(box.payload, meta);
        } else if (box.type == fourCC("iloc")) {
            read = read && readLocations(box.payload, meta);
        } else if (box.type == fourCC("idat")) {
            meta.itemData = box.payload;
        } else if (box.type == fourCC("iprp")) {
            for (const Box& child : boxes(box.payload)) {
                if (child.type == fourCC("ipco")) {
                    meta.properties = boxes(child.payload);
                } else if (child.type == fourCC("ipma")) {
                    read = read && readPropertyAssociations(child.payload, meta);
                }
            }
        }
    }
    return read ? std::optional(meta) : std::nullopt;
}

// The first derivedHeaderBytes of the item's data (fewer when the data is shorter); nothing when
// its extents lie outside the file or it lies in another file or in other items.
std::optional<QByteArray> itemHeader(const ByteSource& file, const Meta& meta, const Item& item)
{
    if (item.dataReference != 0 || item.constructionMethod > 1) {
        return std::nullopt;
    }
    const ByteSource itemData(meta.itemData);
    const ByteSource& source = item.constructionMethod == 0 ? file : itemData;
    QByteArray header;
    for (const Extent& extent : item.extents) {
        const std::uint64_t size = source.size();
        if (extent.offset > size || extent.length > size - extent.offset) {
            return std::nullopt;
        }
        const std::uint64_t length = extent.length == 0 ? size - extent.offset : extent.length;
        const std::uint64_t wanted = std::min(length, derivedHeaderBytes - std::uint64_t(header.size()));
        header.append(source.read(extent.offset, wanted));
        if (std::uint64_t(header.size()) == derivedHeaderBytes) {
            break;
        }
    }
    return header;
}

// The item's associated properties of `type`.
std::vector<QByteArrayView> properties(const Meta& meta, const Item& item, FourCC type)
{
    std::vector<QByteArrayView> found;
    for (const std::uint64_t index : item.properties) {
        if (index >= 1 && index <= meta.properties.size() && meta.properties[index - 1].type == type) {
            found.push_back(meta.properties[index - 1].payload);
        }
    }
    return found;
}

struct Size {
    std::uint64_t width;
    std::uint64_t height;

    friend bool operator==(const Size&, const Size&) = default;
};

std::optional<Size> declaredSize(const Meta& meta, const Item& item)
{
    const std::vector<QByteArrayView> spatialExtents = properties(meta, item, fourCC("ispe"));
    if (spatialExtents.empty()) {
        return std::nullopt;
    }
    Reader reader(spatialExtents.front());
    fullBoxVersion(reader);
    const Size size{reader.number(4), reader.number(4)};
    return reader.failed() ? std::nullopt : std::optional(size);
}

// The output size a grid's or overlay's data states.
std::optional<Size> derivedSize(QByteArrayView data, FourCC type)
{
    Reader reader(data);
    const std::uint64_t version = reader.number(1);
    const std::uint64_t flags = reader.number(1);
    // A grid's rows and columns; an overlay's four 16-bit fill values.
    reader.bytes(type == fourCC("grid") ? 2 : 8);
    const std::uint64_t sideBytes = (flags & 1) != 0 ? 4 : 2;
    const Size size{reader.number(sideBytes), reader.number(sideBytes)};
    return version != 0 || reader.failed() ? std::nullopt : std::optional(size);
}

// Bits of a NAL unit's payload with its emulation prevention bytes removed.
class BitReader {
public:
    explicit BitReader(QByteArrayView escaped)
    {
        int zeros = 0;
        for (const char byte : escaped) {
            if (zeros >= 2 && byte == 3) {
                zeros = 0;
                continue;
            }
            bytes_.append(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
    }

    bool failed() const { return failed_; }

    std::uint64_t bits(unsigned count)
    {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (position_ >= std::uint64_t(bytes_.size()) * 8) {
                failed_ = true;
                return 0;
            }
            const auto byte = std::uint8_t(bytes_[qsizetype(position_ / 8)]);
            value = value << 1 | ((byte >> (7 - position_ % 8)) & 1);
            ++position_;
        }
        return value;
    }

    // An Exp-Golomb coded unsigned number of at most 32 bits.
    std::uint64_t unsignedGolomb()
    {
        unsigned zeros = 0;
        while (!failed_ && bits(1) == 0) {
            if (++zeros > 32) {
                failed_ = true;
            }
        }
        return failed_ ? 0 : (std::uint64_t(1) << zeros) - 1 + bits(zeros);
    }

private:
    QByteArray bytes_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
};

// The picture size an HEVC sequence parameter set (NAL unit with its two-byte header) states.
std::optional<Size> codedSize(QByteArrayView sequenceParameterSet)
{
    BitReader reader(sequenceParameterSet.sliced(std::min<qsizetype>(2, sequenceParameterSet.size())));
    reader.bits(4);
    const unsigned subLayers = unsigned(reader.bits(3));
    reader.bits(1);
    // The general profile, tier and level, then what each sub-layer adds to them.
    reader.bits(96);
    std::vector<std::pair<bool, bool>> present;
    for (unsigned layer = 0; layer < subLayers; ++layer) {
        const bool profile = reader.bits(1) != 0;
        present.emplace_back(profile, reader.bits(1) != 0);
    }
    if (subLayers > 0) {
        reader.bits(2 * (8 - subLayers));
    }
    for (const auto& [profile, level] : present) {
        reader.bits(profile ? 88 : 0);
        reader.bits(level ? 8 : 0);
    }
    reader.unsignedGolomb();
    if (reader.unsignedGolomb() == 3) {
        reader.bits(1);
    }
    const std::uint64_t width = reader.unsignedGolomb();
    const std::uint64_t height = reader.unsignedGolomb();
    return reader.failed() ? std::nullopt : std::optional(Size{width, height});
}

// The sequence parameter sets of an HEVC configuration; nothing when it cannot be read.
std::optional<std::vector<QByteArrayView>> sequenceParameterSets(QByteArrayView configuration)
{
    constexpr unsigned sequenceParameterSetType = 33;
    Reader reader(configuration);
    reader.bytes(22);
    std::vector<QByteArrayView> found;
    const std::uint64_t arrays = reader.number(1);
    for (std::uint64_t array = 0; array < arrays && !reader.failed(); ++array) {
        reader.number(1);
        const std::uint64_t units = reader.number(2);
        for (std::uint64_t unit = 0; unit < units && !reader.failed(); ++unit) {
            const QByteArrayView nal = reader.bytes(reader.number(2));
            if (!nal.isEmpty() && (std::uint8_t(nal[0]) >> 1 & 0x3F) == sequenceParameterSetType) {
                found.push_back(nal);
            }
        }
    }
    return reader.failed() ? std::nullopt : std::optional(found);
}

bool codedWithin(const Meta& meta, const Item& item, const Size& declared)
{
    const auto roundedUp = [](std::uint64_t side) { return (side + 63) / 64 * 64; };
    for (const QByteArrayView configuration : properties(meta, item, fourCC("hvcC"))) {
        const auto parameterSets = sequenceParameterSets(configuration);
        if (!parameterSets) {
            return false;
        }
        for (const QByteArrayView parameterSet : *parameterSets) {
            const auto coded = codedSize(parameterSet);
            if (!coded || coded->width > roundedUp(declared.width) || coded->height > roundedUp(declared.height)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool heifItemSizesAreDeclared(const ByteSource& file)
{
    const std::optional<QByteArray> metaPayload = topLevelMeta(file);
    if (!metaPayload) {
        return true;
    }
    const std::optional<Meta> meta = readMeta(*metaPayload);
    if (!meta) {
        return false;
    }
    for (const auto& [id, item] : meta->items) {
        const bool derived = item.type == fourCC("grid") || item.type == fourCC("iovl");
        if (!derived && item.type != fourCC("hvc1")) {
            continue;
        }
        const auto declared = declaredSize(*meta, item);
        if (!declared) {
            return false;
        }
        if (derived) {
            const auto header = itemHeader(file, *meta, item);
            if (!header || derivedSize(*header, item.type) != declared) {
                return false;
            }
        } else if (!codedWithin(*meta, item, *declared)) {
            return false;
        }
    }
    return true;
}

} // namespace vaskel
