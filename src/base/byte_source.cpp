/*
 * ByteSource reads either shared in-memory bytes or a file descriptor shared by all its copies.
 * Its size is fixed when it is made, and reads past that size return fewer bytes rather than
 * failing. ByteSourceReader sits on top and serves small pieces from one cached block, reloading
 * the block whenever a piece falls outside it. Pieces larger than a block go through a separate
 * buffer. Offsets are unsigned 64-bit values checked against size() before any memory is touched.
 */
#include "base/byte_source.h"

#include "base/file_bytes.h"
#include "base/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <unistd.h>

namespace vaskel {
namespace {

// Reads large enough to cost few system calls, small enough to stay in the caches.
constexpr std::size_t readerBlock = std::size_t(64) << 10;

} // namespace

ByteSource::ByteSource(QByteArray bytes) : bytes_(std::move(bytes)), size_(std::uint64_t(bytes_.size()))
{
}

// fromRawData wraps the view's memory without copying it. That is why the viewed bytes must
// outlive the source.
ByteSource::ByteSource(QByteArrayView bytes) : ByteSource(QByteArray::fromRawData(bytes.data(), bytes.size()))
{
}

ByteSource::ByteSource(std::shared_ptr<const FileDescriptor> file, std::uint64_t size, std::filesystem::path path)
    : file_(std::move(file)), size_(size), path_(std::move(path))
{
}

std::optional<ByteSource> ByteSource::openRegularFile(const std::filesystem::path& path)
{
    std::optional<OpenedFile> opened = openRegularFileForReading(path);
    if (!opened) {
        return std::nullopt;
    }
    // The descriptor is held by a shared_ptr, so it stays open as long as any copy of the source
    // holds it.
    return ByteSource(std::make_shared<const FileDescriptor>(std::move(opened->descriptor)), opened->size, path);
}

std::size_t ByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // An empty span may carry no buffer at all, which memcpy must never be given.
    if (offset >= size_ || out.empty()) {
        return 0;
    }
    // count is what fits in out and lies before size_. With size_ 100, offset 90 and a 64-byte
    // span, 10 bytes are copied.
    const auto count = std::size_t(std::min<std::uint64_t>(out.size(), size_ - offset));
    if (!file_) {
        std::memcpy(out.data(), bytes_.constData() + offset, count);
        return count;
    }
    std::size_t done = 0;
    while (done < count) {
        // pread takes its own offset and moves no shared file position, so several threads can
        // read one descriptor at once. Short reads loop until count bytes have arrived.
        const ssize_t got = ::pread(file_->get(), out.data() + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Nothing more where the file had bytes when it was opened: it has been shortened.
            const int error = got < 0 ? errno : EIO;
            throw std::filesystem::filesystem_error("Cannot read the file", path_, std::error_code(error, std::generic_category()));
        }
        done += std::size_t(got);
    }
    return count;
}

QByteArray ByteSource::read(std::uint64_t offset, std::uint64_t length) const
{
    // available is clamped to what lies before size_. A length a qsizetype cannot hold is reported
    // as bad_alloc before anything is allocated.
    const std::uint64_t available = offset >= size_ ? 0 : std::min(length, size_ - offset);
    if (available > std::uint64_t(std::numeric_limits<qsizetype>::max())) {
        throw std::bad_alloc();
    }
    // Qt::Uninitialized skips zeroing, since the read that follows fills every byte or throws.
    QByteArray bytes(qsizetype(available), Qt::Uninitialized);
    read(offset, {reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(available)});
    return bytes;
}

ByteSourceReader::ByteSourceReader(const ByteSource& source) : source_(source)
{
}

std::optional<std::span<const std::uint8_t>> ByteSourceReader::bytes(std::uint64_t offset, std::uint64_t length)
{
    // After offset is known not to exceed the size, length is compared with size minus offset. So
    // offset 10 with length 2^64 − 5 on a 100-byte source is refused rather than wrapping.
    if (offset > source_.size() || length > source_.size() - offset) {
        return std::nullopt;
    }
    // Pieces over a block bypass the cache. large_ is overwritten by the next large piece, so its
    // span is valid only until then.
    if (length > readerBlock) {
        large_ = source_.read(offset, length);
        return std::span(reinterpret_cast<const std::uint8_t*>(large_.constData()), std::size_t(length));
    }
    // A miss reloads the block starting at offset itself. Near the end of the source the block may
    // come back short, but the earlier check ensures the piece still fits. With a 64 KiB block
    // loaded at 0, asking 10 bytes at 65530 misses and reloads from 65530.
    if (offset < blockStart_ || offset + length > blockStart_ + blockSize_) {
        if (!block_) {
            block_ = std::make_unique_for_overwrite<std::uint8_t[]>(readerBlock);
        }
        blockStart_ = offset;
        blockSize_ = source_.read(offset, {block_.get(), readerBlock});
    }
    return std::span(block_.get() + (offset - blockStart_), std::size_t(length));
}

} // namespace vaskel
