// HEIF files put together box by box, for tests of what a file's item structure declares: image
// items with their properties and data (all kept in the 'idat' box), the primary item and the
// items a derived image is made of.
#pragma once

#include "image_bytes.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vaskel::testing::heif {

inline QByteArray box(const char (&type)[5], const QByteArray& payload)
{
    return number(std::uint64_t(payload.size()) + 8, 4).append(type, 4).append(payload);
}

inline QByteArray fullBox(const char (&type)[5], std::uint8_t version, std::uint32_t flags, const QByteArray& payload)
{
    return box(type, number(std::uint64_t(version) << 24 | flags, 4).append(payload));
}

inline QByteArray spatialExtent(std::uint32_t width, std::uint32_t height)
{
    return fullBox("ispe", 0, 0, number(width, 4).append(number(height, 4)));
}

// A grid's data: one row of `columns` tiles making up width × height, in 32-bit fields.
inline QByteArray gridData(std::uint8_t columns, std::uint32_t width, std::uint32_t height)
{
    return QByteArray(1, '\0').append('\1').append('\0').append(char(columns - 1)).append(number(width, 4)).append(number(height, 4));
}

struct Item {
    std::uint16_t id;
    const char* type;
    QByteArray data;
    // Property boxes, each associated with this item only.
    std::vector<QByteArray> properties;
};

// An HEIC file of `items`, the first being primary, with `tiles` as the images it is derived from
// (empty for a coded primary image).
inline QByteArray file(const std::vector<Item>& items, const std::vector<std::uint16_t>& tiles = {})
{
    QByteArray itemInfo = number(items.size(), 2);
    QByteArray locations = QByteArray("\x44\x00", 2).append(number(items.size(), 2));
    QByteArray propertyBoxes;
    QByteArray associations = number(items.size(), 4);
    QByteArray itemData;
    int propertyCount = 0;
    for (const Item& item : items) {
        // Derived images' tiles are hidden (flag 1), as writers store them.
        const bool hidden = std::find(tiles.begin(), tiles.end(), item.id) != tiles.end();
        itemInfo.append(fullBox("infe", 2, hidden ? 1 : 0, number(item.id, 2).append(number(0, 2)).append(item.type, 4).append('\0')));
        locations.append(number(item.id, 2)).append(number(1, 2)).append(number(0, 2)).append(number(1, 2));
        locations.append(number(std::uint64_t(itemData.size()), 4)).append(number(std::uint64_t(item.data.size()), 4));
        itemData.append(item.data);
        associations.append(number(item.id, 2)).append(char(item.properties.size()));
        for (const QByteArray& property : item.properties) {
            propertyBoxes.append(property);
            associations.append(char(0x80 | ++propertyCount));
        }
    }
    QByteArray references;
    if (!tiles.empty()) {
        QByteArray derived = number(items.front().id, 2).append(number(tiles.size(), 2));
        for (const std::uint16_t tile : tiles) {
            derived.append(number(tile, 2));
        }
        references = fullBox("iref", 0, 0, box("dimg", derived));
    }
    const QByteArray meta = fullBox(
        "meta", 0, 0,
        fullBox("hdlr", 0, 0, number(0, 4).append("pict").append(QByteArray(13, '\0')))
            + fullBox("pitm", 0, 0, number(items.front().id, 2)) + fullBox("iloc", 1, 0, locations)
            + fullBox("iinf", 0, 0, itemInfo) + references
            + box("iprp", box("ipco", propertyBoxes) + fullBox("ipma", 0, 0, associations)) + box("idat", itemData));
    return box("ftyp", QByteArray("heic").append(number(0, 4)).append("mif1heic")) + meta;
}

// A 64 × 64 grey picture coded by x265: its HEVC configuration box and its data.
inline QByteArray codedConfiguration()
{
    return box("hvcC", QByteArray::fromHex("0103700000000000000000001ef000fcfdf8f800000f03200001001840010c01ffff03700000030090000003"
                                           "000003001eba0240210001002b42010103700000030090000003000003001ea020810596ea4929ae6e04040c"
                                           "08000003000800000300084022000100074401c172b02240"));
}
// The same configuration with the picture size in its sequence parameter set rewritten to
// 16000 × 16000 (the other fields as they were, the emulation prevention bytes redone).
inline QByteArray oversizedConfiguration()
{
    return box("hvcC", QByteArray::fromHex("0103700000000000000000001ef000fcfdf8f800000f03200001001840010c01ffff03700000030090000003"
                                           "000003001eba0240210001002e42010103700000030090000003000003001ea0007d02000fa0596ea4929ae6"
                                           "e04040c0800000030080000003008422000100074401c172b02240"));
}
inline QByteArray codedData()
{
    return QByteArray::fromHex("0000000c2801af1380e6cec3e120abae");
}

} // namespace vaskel::testing::heif
