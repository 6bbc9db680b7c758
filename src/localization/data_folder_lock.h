// One running program per data folder. While it runs, the program holds an advisory lock
// (flock) on the file "tolve-print-vaskel.lock" in its data folder. The system drops the lock when
// the process ends in any way, so the lock of a program that crashed is simply taken by the next
// start. The file itself stays and is never written.
#pragma once

#include "base/file_descriptor.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <utility>

namespace vaskel {

class DataFolderLock {
public:
    static constexpr const char* fileName = "tolve-print-vaskel.lock";

    // Takes the lock of `folder`, which must exist, for as long as the returned object lives,
    // making the empty lock file when it is missing. Nothing when another process, or another lock
    // object of this one, holds it: then nothing was created or changed. The lock file is opened
    // without following a link and without waiting for a pipe's writer, and only a regular file is
    // accepted. Throws std::filesystem::filesystem_error naming the lock file when that file cannot
    // be made or opened or is not a regular file; what stands there is left as it was. On a file
    // system that cannot lock at all the returned object guards nothing.
    static std::optional<DataFolderLock> take(const std::filesystem::path& folder);

    // False when the folder's file system could not lock: then a second program on the folder is
    // not kept away.
    bool guards() const { return guards_; }

    // What a start refused because the lock of `folder` is held tells the operator, in the
    // current language; it names the folder.
    static QString heldElsewhereMessage(const std::filesystem::path& folder);
    // What a start refused because the lock file of `folder` could not be used tells the
    // operator, in the current language; it names the file and what to do with it.
    static QString unusableFileMessage(const std::filesystem::path& folder);
    // What a start on `folder` whose lock guards nothing tells the operator, in the current
    // language; it names the folder.
    static QString unguardedMessage(const std::filesystem::path& folder);

private:
    DataFolderLock(FileDescriptor file, bool guards) : file_(std::move(file)), guards_(guards) {}

    FileDescriptor file_;
    bool guards_;
};

} // namespace vaskel
