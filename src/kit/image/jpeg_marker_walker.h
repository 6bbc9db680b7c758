// The marker segments of a JPEG file, one after the other from just after its start-of-image
// marker, as libjpeg reads them: a marker is one or more FF bytes and the marker byte; TEM (01) and
// the restart markers (D0 to D7) stand alone, and every other marker is followed by a big-endian
// length that counts itself and the segment's payload. Every reader of the program that looks at a
// JPEG's markers walks them with this one walker, so that none of them takes for a length what the
// decoder takes for a marker. Every read is bounds-checked, and no value from the file can make an
// offset wrap.
#pragma once

#include "base/byte_source.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vaskel {

class JpegMarkerWalker {
public:
    enum class End {
        // next() has not yet returned nothing.
        walking,
        // At the first start of scan (DA), or at an end of image (D9).
        startOfScan,
        endOfImage,
        // Where the bytes end between two segments.
        endOfBytes,
        // Where a marker should begin and the byte is not FF, where the bytes end inside a marker or
        // its length, or at a segment whose length is below 2 or runs past the end of the bytes.
        damaged,
    };

    struct Segment {
        std::uint8_t marker = 0;
        // Where the payload lies in the bytes: after the length; empty for a marker that stands alone.
        std::uint64_t payloadOffset = 0;
        std::uint64_t payloadLength = 0;
    };

    // Whether `marker` stands alone, without a length.
    static bool standsAlone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

    // Walks the bytes `reader` reads from offset 2, past the start-of-image marker that the caller
    // has found (or, like the profile reader, does not need).
    explicit JpegMarkerWalker(ByteSourceReader& reader);

    // The next segment; nothing once the walk has ended (end() says how). Throws what
    // ByteSource::read() throws.
    std::optional<Segment> next();
    // The payload of a segment that next() gave, valid until the reader reads again. Throws what
    // ByteSource::read() throws.
    std::span<const std::uint8_t> payload(const Segment& segment);

    End end() const { return end_; }
    // The offset of the byte where the walk ended: the marker byte of the start of scan, of the end
    // of image or of the damaged segment, the byte that is not FF, or the size of the bytes where
    // they end.
    std::uint64_t endOffset() const { return endOffset_; }

private:
    std::nullopt_t stop(End end, std::uint64_t offset);

    ByteSourceReader& reader_;
    std::uint64_t offset_ = 2;
    End end_ = End::walking;
    std::uint64_t endOffset_ = 0;
};

} // namespace vaskel
