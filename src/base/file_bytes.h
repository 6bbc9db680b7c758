// Reading a whole file into memory, once, with read() (a file truncated while it is mapped would
// crash the program, so nothing is mapped), and opening one to be read in pieces.
#pragma once

#include "base/file_descriptor.h"

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

namespace vaskel {

struct OpenedFile {
    FileDescriptor descriptor;
    // The size fstat() reported once it was open.
    std::uint64_t size = 0;
};

// The regular file at `path`, open for reading; nothing when `path` names a folder, FIFO, device or
// other non-regular file, which is neither read nor waited for. Throws
// std::filesystem::filesystem_error naming the path and the system's reason when it cannot be
// opened.
std::optional<OpenedFile> openRegularFileForReading(const std::filesystem::path& path);

// All bytes of the regular file at `path`; nothing when `path` names a folder, FIFO, device or
// other non-regular file, which is neither read nor waited for. Throws
// std::filesystem::filesystem_error naming the path and the system's reason when the file cannot
// be opened or read, or memory runs out, and "file too large" (EFBIG) as soon as it is found to
// hold more than `maximumSize` bytes, without reading on.
std::optional<QByteArray> readRegularFile(const std::filesystem::path& path,
                                          qsizetype maximumSize = std::numeric_limits<qsizetype>::max());

// readRegularFile(), with a non-regular file reported as a filesystem_error too.
QByteArray readFileBytes(const std::filesystem::path& path,
                         qsizetype maximumSize = std::numeric_limits<qsizetype>::max());

// The bytes of `file` from its current offset to its end, however it changed since it was opened:
// readRegularFile() for a file opened another way, with the same bound and the same errors, which
// name `path`.
QByteArray readOpenedFile(const OpenedFile& file, const std::filesystem::path& path,
                          qsizetype maximumSize = std::numeric_limits<qsizetype>::max());

// Whether anything stands at `path`: false only when nothing at all does, not even a link.
// Whatever stands there is followed, and a link that leads nowhere (to a missing file, or
// through a file) throws std::filesystem::filesystem_error naming `path` with the system's
// reason, as does a path that cannot be examined: a reader that takes "nothing there" for
// "nothing stored yet" never takes a file it cannot reach for one that was never written.
bool anythingAt(const std::filesystem::path& path);

// Throws the filesystem_error readFileBytes() reports for a path that names no regular file
// ("is a directory" for a folder, "invalid argument" otherwise), for readers that open files
// another way.
[[noreturn]] void throwNotRegularFileError(const std::filesystem::path& path);

} // namespace vaskel
