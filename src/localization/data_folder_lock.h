// One running program per data folder. While it runs, the program holds an advisory lock
// (flock) on the file "tolve-print-vaskel.lock" in its data folder. The system drops the lock when
// the process ends in any way, so the lock of a program that crashed is simply taken by the next
// start. The file itself stays; it is written only to tell a start refused meanwhile that the
// program holding the lock has closed its window and is only finishing sending a print, and that
// record is emptied by the next program that takes the lock.
#pragma once

#include "base/file_descriptor.h"

#include <QString>

#include <chrono>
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
    // user's quota used up). Then a second program on the folder has nothing to lose. A lock that
    // guards empties what a program before it recorded in the lock file (recordFinishingPrint),
    // as far as this user may write the file.
    static std::optional<DataFolderLock> take(const std::filesystem::path& folder);

    // How far the lock keeps a second program off the folder, and why it does not.
    enum class Coverage { guarded, lockingUnsupported, folderUnsearchable, folderUnwritable, diskFull };
    Coverage coverage() const { return coverage_; }
    // False when a second program on the folder is not kept away.
    bool guards() const { return coverage_ == Coverage::guarded; }

    // Records in the lock file that this program has closed its window and is only finishing
    // sending a print, which ends it within `within`, so that a start refused meanwhile says so
    // instead of sending the operator to look for a window (heldElsewhereMessage). The record
    // names this process, and is believed only while that process runs. Does nothing when the
    // lock guards nothing; never fails: a record that cannot be written (a full disk, a read-only
    // file system, a lock file this user may only read, a lock file that no longer stands at its
    // name) leaves the refusal's usual words.
    void recordFinishingPrint(std::chrono::seconds within);

    // What a start refused because the lock of `folder` is held tells the operator, in the
    // current language; it names the folder. When the lock file holds the record of
    // recordFinishingPrint() of a process that still runs: "The velko print vaskel program using
    // the data folder \"<folder>\" has closed its window and is still finishing sending a print.
    // It ends by itself within <s> s: start again then; this start read and changed no file."
    // Otherwise, whatever the lock file holds: "Another velko print vaskel window is using the
    // data folder \"<folder>\". Close that window before starting again; this start read and
    // changed no file." Only the first bytes of the lock file are read, and nothing is changed.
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
    DataFolderLock(std::filesystem::path path, FileDescriptor file, Coverage coverage)
        : path_(std::move(path)), file_(std::move(file)), coverage_(coverage)
    {
    }

    std::filesystem::path path_;
    FileDescriptor file_;
    Coverage coverage_;
};

} // namespace vaskel
