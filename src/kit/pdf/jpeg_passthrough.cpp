#include "kit/pdf/jpeg_passthrough.h"

#include <array>
#include <cstdint>

namespace vaskel {
namespace {

constexpr std::uint8_t startOfImage = 0xD8;
constexpr std::uint8_t endOfImage = 0xD9;
constexpr std::uint8_t startOfScan = 0xDA;
constexpr std::uint8_t baseline = 0xC0;
constexpr std::uint8_t progressive = 0xC2;
constexpr std::uint8_t app0 = 0xE0;
constexpr std::uint8_t app14 = 0xEE;

// The frame and the markers that decide how the decoder reads the components.
struct Header {
    std::uint8_t frameType = 0;
    std::uint8_t precision = 0;
    std::array<std::uint8_t, 4> componentIDs{};
    int components = 0;
    bool jfif = false;
    bool adobe = false;
    std::uint8_t adobeTransform = 0;
};

bool isFrameMarker(std::uint8_t marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<Header> readHeader(QByteArrayView data)
{
    const auto byte = [&data](qsizetype at) { return std::uint8_t(data[at]); };
    if (data.size() < 4 || byte(0) != 0xFF || byte(1) != startOfImage) {
        return std::nullopt;
    }
    Header header;
    bool sawFrame = false;
    qsizetype at = 2;
    for (;;) {
        if (at >= data.size() || byte(at) != 0xFF) {
            return std::nullopt;
        }
        // Any number of fill bytes may precede a marker.
        while (at < data.size() && byte(at) == 0xFF) {
            ++at;
        }
        if (at + 2 >= data.size()) {
            return std::nullopt;
        }
        const std::uint8_t marker = byte(at);
        if (marker == startOfScan) {
            return sawFrame ? std::optional(header) : std::nullopt;
        }
        if (marker == endOfImage || marker == startOfImage || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) {
            return std::nullopt;
        }
        const qsizetype length = qsizetype(byte(at + 1)) << 8 | byte(at + 2);
        const qsizetype payload = at + 3;
        if (length < 2 || payload + length - 2 > data.size()) {
            return std::nullopt;
        }
        const QByteArrayView segment = data.sliced(payload, length - 2);
        if (marker == app0 && segment.size() >= 14 && segment.startsWith(QByteArrayView("JFIF\0", 5))) {
            header.jfif = true;
        } else if (marker == app14 && segment.size() >= 12 && segment.startsWith(QByteArrayView("Adobe", 5))) {
            header.adobe = true;
            header.adobeTransform = std::uint8_t(segment[11]);
        } else if (isFrameMarker(marker)) {
            if (sawFrame || segment.size() < 6) {
                return std::nullopt;
            }
            sawFrame = true;
            header.frameType = marker;
            header.precision = std::uint8_t(segment[0]);
            header.components = std::uint8_t(segment[5]);
            if (header.components < 1 || header.components > 4 || segment.size() < 6 + 3 * header.components) {
                return std::nullopt;
            }
            for (int component = 0; component < header.components; ++component) {
                header.componentIDs[std::size_t(component)] = std::uint8_t(segment[6 + 3 * component]);
            }
        }
        at = payload + length - 2;
    }
}

} // namespace

std::optional<JpegPassthrough> jpegPassthrough(QByteArrayView data)
{
    const std::optional<Header> header = readHeader(data);
    if (!header || (header->frameType != baseline && header->frameType != progressive) || header->precision != 8) {
        return std::nullopt;
    }
    // The decoder's reading of the components; a file that it reads one way and a PDF reader
    // another (an Adobe transform that contradicts a JFIF marker) is decoded and compressed instead.
    switch (header->components) {
    case 1:
        return JpegPassthrough{RasterColorModel::gray, false, false};
    case 3: {
        if (header->adobe && header->adobeTransform > 1) {
            return std::nullopt;
        }
        if (header->jfif) {
            return header->adobe && header->adobeTransform == 0 ? std::nullopt
                                                                : std::optional(JpegPassthrough{RasterColorModel::rgb, false, true});
        }
        if (header->adobe) {
            return JpegPassthrough{RasterColorModel::rgb, false, header->adobeTransform == 1};
        }
        const auto& ids = header->componentIDs;
        const bool namedRGB = ids[0] == 'R' && ids[1] == 'G' && ids[2] == 'B';
        return JpegPassthrough{RasterColorModel::rgb, false, !namedRGB};
    }
    case 4:
        if (header->adobe && header->adobeTransform != 0 && header->adobeTransform != 2) {
            return std::nullopt;
        }
        return JpegPassthrough{RasterColorModel::cmyk, header->adobe, header->adobe && header->adobeTransform == 2};
    default:
        return std::nullopt;
    }
}

} // namespace vaskel
