#include "kit/pdf/jpeg_passthrough.h"

#include "kit/image/image_decoders.h"
#include "kit/image/jpeg_header.h"
#include "kit/image/jpeg_marker_walker.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vaskel {
namespace {

constexpr std::uint8_t startOfImage = 0xD8;
constexpr std::uint8_t baseline = 0xC0;
constexpr std::uint8_t progressive = 0xC2;
constexpr std::uint8_t app0 = 0xE0;
constexpr std::uint8_t app14 = 0xEE;

bool isFrameMarker(std::uint8_t marker)
{
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool startsWith(std::span<const std::uint8_t> payload, std::string_view prefix)
{
    return payload.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), payload.begin(),
                                                         [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

// The header as the marker walk reads it, with the JFIF and Adobe segments recognised as libjpeg
// recognises them; nothing for damaged markers, a marker without a length (which readers read
// differently), a frame other than a baseline or progressive one, or not exactly one frame before
// the first scan.
std::optional<JpegHeader> walkedHeader(const ByteSource& file)
{
    ByteSourceReader reader(file);
    const auto start = reader.bytes(0, 2);
    if (!start || (*start)[0] != 0xFF || (*start)[1] != startOfImage) {
        return std::nullopt;
    }
    JpegMarkerWalker walker(reader);
    JpegHeader header;
    bool sawFrame = false;
    while (const std::optional<JpegMarkerWalker::Segment> segment = walker.next()) {
        const std::uint8_t marker = segment->marker;
        if (JpegMarkerWalker::standsAlone(marker)) {
            return std::nullopt;
        }
        const std::span<const std::uint8_t> payload = walker.payload(*segment);
        if (marker == app0 && payload.size() >= 14 && startsWith(payload, std::string_view("JFIF\0", 5))) {
            header.jfif = true;
        } else if (marker == app14 && payload.size() >= 12 && startsWith(payload, "Adobe")) {
            header.adobeTransform = payload[11];
        } else if (isFrameMarker(marker)) {
            // Precision, height, width and the component count, then three bytes per component.
            if (sawFrame || (marker != baseline && marker != progressive) || payload.size() < 6
                || payload.size() != 6 + 3 * std::size_t(payload[5])) {
                return std::nullopt;
            }
            sawFrame = true;
            header.precision = payload[0];
            header.height = std::uint32_t(payload[1]) << 8 | payload[2];
            header.width = std::uint32_t(payload[3]) << 8 | payload[4];
            header.progressive = marker == progressive;
            for (std::size_t component = 0; component < payload[5]; ++component) {
                header.componentIDs.push_back(payload[6 + 3 * component]);
            }
        }
    }
    if (walker.end() != JpegMarkerWalker::End::startOfScan || !sawFrame) {
        return std::nullopt;
    }
    return header;
}

} // namespace

std::optional<JpegPassthrough> jpegPassthrough(const ByteSource& file)
{
    const std::optional<JpegHeader> header = walkedHeader(file);
    // The program draws what libjpeg decodes, and a reader is told how to decode what the walk read.
    if (!header || header->precision != 8 || jpegHeader(file) != header) {
        return std::nullopt;
    }
    // The decoder's reading of the components; a file that it reads one way and a PDF reader
    // another (an Adobe transform that contradicts a JFIF marker) is decoded and compressed instead.
    const std::optional<std::uint8_t> adobe = header->adobeTransform;
    const std::vector<int>& ids = header->componentIDs;
    switch (ids.size()) {
    case 1:
        return JpegPassthrough{RasterColorModel::gray, false, false};
    case 3: {
        if (adobe > 1) {
            return std::nullopt;
        }
        if (header->jfif) {
            return adobe == 0 ? std::nullopt : std::optional(JpegPassthrough{RasterColorModel::rgb, false, true});
        }
        if (adobe) {
            return JpegPassthrough{RasterColorModel::rgb, false, adobe == 1};
        }
        const bool namedRGB = ids[0] == 'R' && ids[1] == 'G' && ids[2] == 'B';
        return JpegPassthrough{RasterColorModel::rgb, false, !namedRGB};
    }
    case 4:
        if (adobe && adobe != 0 && adobe != 2) {
            return std::nullopt;
        }
        return JpegPassthrough{RasterColorModel::cmyk, adobe.has_value(), adobe == 2};
    default:
        return std::nullopt;
    }
}

} // namespace vaskel
