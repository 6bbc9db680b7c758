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

    // Takes the lock of `folder` for as long as the returned object lives, making the folder (with
    // its parents) and the empty lock file when they are missing. Nothing when another process, or
    // another lock object of this one, holds it: then nothing was created or changed. Throws
    // std::filesystem::filesystem_error when the folder or the file cannot be made or opened, or
    // the lock cannot be taken for another reason.
    static std::optional<DataFolderLock> take(const std::filesystem::path& folder);

    // What a start refused because the lock of `folder` is held tells the operator, in the
    // current language; it names the folder.
    static QString heldElsewhereMessage(const std::filesystem::path& folder);

private:
    explicit DataFolderLock(FileDescriptor file) : file_(std::move(file)) {}

    FileDescriptor file_;
};

} // namespace vaskel
