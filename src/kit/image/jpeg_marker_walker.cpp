/*
 * Walks a JPEG's marker segments one at a time through a ByteSourceReader. Each call to next()
 * skips fill bytes, reads the marker and, for a segment with a length, returns the offset and
 * length of its payload. The walk ends for good at the start of scan, at the end of image, at the
 * end of the bytes or at damage, and stop() records which of these happened and where.
 */
#include "kit/image/jpeg_marker_walker.h"

namespace vaskel {

JpegMarkerWalker::JpegMarkerWalker(ByteSourceReader& reader) : reader_(reader)
{
}

std::optional<JpegMarkerWalker::Segment> JpegMarkerWalker::next()
{
    // Once the walk has ended, every later call returns nothing.
    if (end_ != End::walking) {
        return std::nullopt;
    }
    const auto byte = [this](std::uint64_t at) -> std::optional<std::uint8_t> {
        const auto bytes = reader_.bytes(at, 1);
        return bytes ? std::optional((*bytes)[0]) : std::nullopt;
    };
    if (offset_ >= reader_.size()) {
        return stop(End::endOfBytes, reader_.size());
    }
    // The next segment must start exactly at offset_; stray bytes between segments count as
    // damage, not something to scan past.
    if (byte(offset_) != 0xFF) {
        return stop(End::damaged, offset_);
    }
    std::uint64_t at = offset_;
    // Runs of 0xFF fill bytes are skipped; a run that reaches the end leaves no marker byte and
    // counts as damage.
    while (byte(at) == 0xFF) {
        ++at;
    }
    const std::optional<std::uint8_t> marker = byte(at);
    if (!marker) {
        return stop(End::damaged, at);
    }
    if (*marker == 0xDA || *marker == 0xD9) {
        return stop(*marker == 0xDA ? End::startOfScan : End::endOfImage, at);
    }
    // A standalone marker has no length field, so its payload is empty and starts just after the
    // marker byte.
    if (standsAlone(*marker)) {
        offset_ = at + 1;
        return Segment{*marker, offset_, 0};
    }
    const auto length = reader_.bytes(at + 1, 2);
    // The big-endian length counts its own two bytes: 00 10 gives 16, so the 14-byte payload
    // starts at at + 3.
    const std::uint64_t segment = length ? std::uint64_t((*length)[0]) << 8 | (*length)[1] : 0;
    // `at` lies before the end, so the subtraction cannot wrap.
    if (!length || segment < 2 || segment > reader_.size() - at - 1) {
        return stop(End::damaged, at);
    }
    offset_ = at + 1 + segment;
    return Segment{*marker, at + 3, segment - 2};
}

std::span<const std::uint8_t> JpegMarkerWalker::payload(const Segment& segment)
{
    return reader_.bytes(segment.payloadOffset, segment.payloadLength).value_or(std::span<const std::uint8_t>());
}

std::nullopt_t JpegMarkerWalker::stop(End end, std::uint64_t offset)
{
    end_ = end;
    endOffset_ = offset;
    return std::nullopt;
}

} // namespace vaskel
