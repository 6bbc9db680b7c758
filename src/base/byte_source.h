// Bytes that a parser or decoder reads at any offset, a piece at a time: a file on disk, read with
// pread() as the reader asks and never held whole, or bytes already in memory. Files are never
// mapped: another process may shorten a file at any moment, and touching a mapped page past the
// new end would kill the program (SIGBUS) instead of failing the read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace vaskel {

class FileDescriptor;

class ByteSource {
public:
    // The bytes of `bytes`, shared with it. Implicit, as the next one, so that every reader of a
    // ByteSource also reads bytes in memory.
    ByteSource(QByteArray bytes);
    // The bytes `bytes` views, not copied: they must outlive the source and its copies.
    ByteSource(QByteArrayView bytes);
    // The regular file at `path`, opened for reading; its size is taken once, now. Nothing when
    // `path` names a folder, FIFO, device or other non-regular file, which is not opened in a way
    // that could wait or have effects. Throws std::filesystem::filesystem_error naming the path
    // when the file cannot be opened.
    static std::optional<ByteSource> openRegularFile(const std::filesystem::path& path);

    // The bytes there are to read: for a file, its size when it was opened.
    std::uint64_t size() const { return size_; }

    // Copies the bytes from `offset` into `out`, as many as fit and lie before size(), and
    // returns their count (0 from size() on, and for an empty `out`, which needs no buffer). Safe to call from several threads at once. Throws
    // std::filesystem::filesystem_error when the file cannot be read or has become shorter than
    // size() since it was opened.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // Up to `length` bytes from `offset` (fewer past size()); std::bad_alloc when memory runs out.
    QByteArray read(std::uint64_t offset, std::uint64_t length) const;

private:
    ByteSource(std::shared_ptr<const FileDescriptor> file, std::uint64_t size, std::filesystem::path path);

    QByteArray bytes_;
    std::shared_ptr<const FileDescriptor> file_;
    std::uint64_t size_ = 0;
    std::filesystem::path path_;
};

// Small reads of a ByteSource through a cache of one block, for parsers that walk a file's
// structure a few bytes at a time. Not for use by two threads at once.
class ByteSourceReader {
public:
    explicit ByteSourceReader(const ByteSource& source);

    std::uint64_t size() const { return source_.size(); }
    // The `length` bytes at `offset`, valid until the next call; nothing when they do not all lie
    // before size(). Compared by subtraction, so values from a file cannot make it wrap. Throws
    // what ByteSource::read() throws, and std::bad_alloc for a length memory cannot hold.
    std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t offset, std::uint64_t length);

private:
    const ByteSource& source_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::uint64_t blockStart_ = 0;
    std::size_t blockSize_ = 0;
    // For pieces larger than a block.
    QByteArray large_;
};

} // namespace vaskel
