// The CRC-32 of a file's bytes from the first to the last, taken as a reader goes through them:
// it names the very bytes that reader was given, so that a file which shows the same checksum later
// holds them still (a change escapes it with a chance of one in 2^32).
#pragma once

#include "base/byte_source.h"

#include <cstdint>
#include <span>

namespace vaskel {

class FileChecksum {
public:
    // Nothing taken yet; `file` must outlive the checksum.
    explicit FileChecksum(const ByteSource& file);

    // Takes `bytes`, which the reader was given from `offset` on, at or after the end of the bytes
    // taken before (the reader goes forwards). What it skipped in between is read from the file and
    // taken first. Throws what ByteSource::read() throws.
    void add(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // The checksum of the whole file, once what lies after the last bytes taken has been read and
    // taken. Throws what ByteSource::read() throws.
    std::uint32_t finish();

private:
    // Reads and takes the bytes from the end of those taken up to `end`.
    void readUpTo(std::uint64_t end);

    const ByteSource& file_;
    std::uint32_t crc_;
    std::uint64_t taken_ = 0;
};

} // namespace vaskel
