// What the marker segments before a JPEG's first scan say about its image: the frame (size,
// precision, coding and components) and the JFIF and Adobe segments from which a decoder decides
// what its components are. libjpeg's reading comes from jpegHeader() of the decoders; a reader
// that walks the markers itself (with JpegMarkerWalker) can compare its reading with libjpeg's, so
// that a file the two read differently is never treated as the one or the other.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {

struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bits per sample.
    int precision = 0;
    // Progressive rather than sequential; arithmetic rather than Huffman coding.
    bool progressive = false;
    bool arithmetic = false;
    // The identifiers of the frame's components, in the frame's order.
    std::vector<int> componentIDs;
    // Whether an APP0 segment of at least 14 bytes begins with "JFIF" and a zero byte.
    bool jfif = false;
    // The transform byte of the last APP14 segment of at least 12 bytes that begins with "Adobe".
    std::optional<std::uint8_t> adobeTransform;

    friend bool operator==(const JpegHeader&, const JpegHeader&) = default;
};

} // namespace vaskel
