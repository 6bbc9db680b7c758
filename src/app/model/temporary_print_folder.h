// The private folder a roll is rendered into for printing. It exists only for one print: made
// when the print is about to render, removed with its contents once the print has ended, however
// it ended. While it exists, its maker holds an exclusive advisory lock (flock) on the file
// "velko-print.lock" inside it, which the system lets go of when the maker ends in any way: a
// folder whose lock is free was left by a print that a crash or a kill cut short
// (removeAbandoned).
#pragma once

#include "base/file_descriptor.h"

#include <filesystem>

namespace vaskel {

class TemporaryPrintFolder {
public:
    // Creates `parent` / ("velko-print-" + a new upper-case UUID) with mode 0700 (less the umask)
    // and without creating any parent, so that an existing path or a missing parent fails, and
    // locks its lock file. Throws std::filesystem::filesystem_error naming the path and the
    // system's reason.
    explicit TemporaryPrintFolder(const std::filesystem::path& parent);
    // Removes the folder and everything in it, never following a link out of it, and only then
    // lets go of the lock; a failure is ignored.
    ~TemporaryPrintFolder();

    TemporaryPrintFolder(const TemporaryPrintFolder&) = delete;
    TemporaryPrintFolder& operator=(const TemporaryPrintFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The one file the folder is for: "velko-卷布打印.pdf" in every language.
    std::filesystem::path printFile() const;

    // Removes from `parent` the print folders whose maker has ended: folders (no links) named
    // "velko-print-" and an upper-case UUID, owned by this process's user, whose lock no one holds
    // (a folder without its lock file gets one, and then goes too). The folder of a print still
    // running, in this process or any other, stays; nothing else is looked at. A failure leaves
    // the folder for the next start.
    static void removeAbandoned(const std::filesystem::path& parent);

private:
    std::filesystem::path path_;
    FileDescriptor lock_;
};

} // namespace vaskel
