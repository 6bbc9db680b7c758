/*
 * Reads regular files whole into memory through a descriptor, and never reads FIFOs or devices.
 * openRegularFileForReading checks the path with stat before opening and again with fstat on the
 * open descriptor, and returns nothing for a non-regular file. readOpenedFile then calls read()
 * until end of file, growing its buffer as needed and keeping to the size bound; readRegularFile
 * and readFileBytes chain the two. Each read error is thrown as a filesystem_error that
 * throwReadError builds from the path and an errno value.
 */
#include "base/file_bytes.h"

#include "base/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vaskel {
namespace {

[[noreturn]] void throwReadError(const std::filesystem::path& path, int error)
{
    // The errno value goes into the generic category, so the error code compares by its POSIX
    // value.
    throw std::filesystem::filesystem_error("Cannot read the file", path, std::error_code(error, std::generic_category()));
}

} // namespace

std::optional<OpenedFile> openRegularFileForReading(const std::filesystem::path& path)
{
    // Opening a device or FIFO can have effects of its own: look first, open only regular files.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throwReadError(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // Non-blocking and without a controlling terminal, in case the path changed in between.
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        throwReadError(path, errno);
    }
    FileDescriptor file(opened);
    // This second check is on the opened descriptor itself. If the path was replaced by a
    // non-regular file after stat, nothing is returned, and FileDescriptor closes the descriptor
    // on the way out.
    if (::fstat(file.get(), &status) != 0) {
        throwReadError(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // st_size of a regular file is not negative, so the cast to unsigned keeps its value.
    return OpenedFile{std::move(file), std::uint64_t(status.st_size)};
}

std::optional<QByteArray> readRegularFile(const std::filesystem::path& path, qsizetype maximumSize)
{
    const std::optional<OpenedFile> opened = openRegularFileForReading(path);
    if (!opened) {
        return std::nullopt;
    }
    return readOpenedFile(*opened, path, maximumSize);
}

QByteArray readOpenedFile(const OpenedFile& file, const std::filesystem::path& path, qsizetype maximumSize)
{
    // Refused before any allocation when fstat already reports more than the bound.
    if (file.size > std::uint64_t(maximumSize)) {
        throwReadError(path, EFBIG);
    }
    try {
        // Sized from fstat, but read to the end: the file may change while it is read.
        QByteArray bytes(qsizetype(file.size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            // Checked before every read, so a file that grows past the bound fails once the bytes
            // read exceed it, without being read to its end.
            if (filled > maximumSize) {
                throwReadError(path, EFBIG);
            }
            if (filled == bytes.size()) {
                bytes.resize(bytes.size() * 2);
            }
            const ssize_t count = ::read(file.descriptor.get(), bytes.data() + filled, std::size_t(bytes.size() - filled));
            if (count == 0) {
                bytes.truncate(filled);
                return bytes;
            }
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throwReadError(path, errno);
            }
            filled += qsizetype(count);
        }
    } catch (const std::bad_alloc&) {
        // A failure to allocate or grow the buffer is reported as ENOMEM naming the path, like any
        // other read error.
        throwReadError(path, ENOMEM);
    }
}

QByteArray readFileBytes(const std::filesystem::path& path, qsizetype maximumSize)
{
    auto bytes = readRegularFile(path, maximumSize);
    if (!bytes) {
        throwNotRegularFileError(path);
    }
    return std::move(*bytes);
}

bool anythingAt(const std::filesystem::path& path)
{
    if (std::filesystem::symlink_status(path).type() == std::filesystem::file_type::not_found) {
        return false;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throwReadError(path, errno);
    }
    return true;
}

void throwNotRegularFileError(const std::filesystem::path& path)
{
    // A folder gives EISDIR; a FIFO, device or socket gives EINVAL.
    throwReadError(path, std::filesystem::is_directory(path) ? EISDIR : EINVAL);
}

} // namespace vaskel
