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
    // accepted. Throws std::filesystem::filesystem_error naming the lock file when something stands
    // at its name that cannot be opened or is not a regular file, or when it is missing and cannot
    // be made for a reason that lies neither in the folder nor in its disk; what stands there is
    // left as it was. The returned object guards nothing (coverage() says why) on a file system
    // that cannot lock at all; in a folder this user may not search, where nothing can be read or
    // written and whether a lock file stands there cannot be known; and when the lock file is
    // missing and cannot be made because the folder cannot be written (a read-only file system,
    // no write permission for this user) or its disk is full (no free space or inode, or this
    // user's quota used up). Then a second program on the folder has nothing to lose.
    static std::optional<DataFolderLock> take(const std::filesystem::path& folder);

    // How far the lock keeps a second program off the folder, and why it does not.
    enum class Coverage { guarded, lockingUnsupported, folderUnsearchable, folderUnwritable, diskFull };
    Coverage coverage() const { return coverage_; }
    // False when a second program on the folder is not kept away.
    bool guards() const { return coverage_ == Coverage::guarded; }

    // What a start refused because the lock of `folder` is held tells the operator, in the
    // current language; it names the folder.
    static QString heldElsewhereMessage(const std::filesystem::path& folder);
    // What a start refused because the lock file of `folder` could not be used tells the
    // operator, in the current language; it names the file and what to do with it.
    static QString unusableFileMessage(const std::filesystem::path& folder);
    // What a start on `folder` whose file system cannot lock tells the operator, in the current
    // language; it names the folder.
    static QString unguardedMessage(const std::filesystem::path& folder);
    // What a start on `folder` whose lock file could not be made because the folder cannot be
    // written tells the operator, in the current language; it names the folder.
    static QString unwritableFolderMessage(const std::filesystem::path& folder);
    // What a start on `folder` that this user may not search tells the operator, in the current
    // language; it names the folder.
    static QString unsearchableFolderMessage(const std::filesystem::path& folder);
    // What a start on `folder` whose lock file could not be made because the disk holding the
    // folder has no room for a new file tells the operator, in the current language, in words
    // that fit a disk whose space or whose inodes ran out alike; it names the folder.
    static QString fullDiskMessage(const std::filesystem::path& folder);

private:
    DataFolderLock(FileDescriptor file, Coverage coverage) : file_(std::move(file)), coverage_(coverage) {}

    FileDescriptor file_;
    Coverage coverage_;
};

} // namespace vaskel
