/*
 * Keeps a running CRC-32 of a file in byte order while a reader hands over the bytes it used.
 * add() first reads any gap since the last bytes taken, and finish() reads the rest to the end.
 */
#include "kit/image/file_checksum.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace vaskel {
namespace {

// Reads large enough to cost few system calls, small enough to stay in the caches.
constexpr std::size_t readBlock = std::size_t(1) << 20;

std::uint32_t extended(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    return std::uint32_t(crc32_z(crc, bytes.data(), bytes.size()));
}

} // namespace

// crc32_z with no data gives zlib's starting CRC value.
FileChecksum::FileChecksum(const ByteSource& file) : file_(file), crc_(std::uint32_t(crc32_z(0, nullptr, 0)))
{
}

void FileChecksum::add(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    readUpTo(offset);
    crc_ = extended(crc_, bytes);
    taken_ = offset + bytes.size();
}

std::uint32_t FileChecksum::finish()
{
    readUpTo(file_.size());
    return crc_;
}

void FileChecksum::readUpTo(std::uint64_t end)
{
    // Bytes past the file's end cannot be read.
    end = std::min(end, file_.size());
    if (taken_ >= end) {
        return;
    }
    // One buffer of at most 1 MiB is reused across the whole gap.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(std::min<std::uint64_t>(end - taken_, readBlock)));
    while (taken_ < end) {
        const auto wanted = std::size_t(std::min<std::uint64_t>(end - taken_, readBlock));
        const std::size_t count = file_.read(taken_, {block.get(), wanted});
        crc_ = extended(crc_, {block.get(), count});
        taken_ += count;
    }
}

} // namespace vaskel
