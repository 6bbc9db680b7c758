// What identifies the content of a source file at one moment: the roll renderer stamps every
// source before and after each stage and stops when a stamp changes, so that a file replaced,
// synchronised or edited during an export never ends up half old, half new in the PDF.
#pragma once

#include "base/file_url.h"

#include <cstdint>

namespace vaskel {

struct FileStamp {
    // Bytes, as the file system reports them.
    std::int64_t size = 0;
    // Content modification time in nanoseconds since the Unix epoch.
    std::int64_t modifiedNanoseconds = 0;
    // The file's identity: a copy put in its place (cp -p, rsync) has the same size and time but
    // not the same inode.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // The stamp of the file `url` names, symbolic links followed, asked of the file system
    // afresh. Throws std::filesystem::filesystem_error when the file system cannot report on it
    // (a missing file), and VaskelError with the unreadable-source message naming the URL's last
    // path component when it is no regular file, no local file URL, or modified at a time that
    // nanoseconds since the epoch cannot hold (before 1678 or after 2262).
    static FileStamp read(const FileURL& url);
};

} // namespace vaskel
