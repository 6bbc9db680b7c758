// A file written beside the file it is to become, and put in that file's place only once it is
// complete: readers of the target see its old content or the new content whole, never a mix, and
// that holds across a crash or a power loss too.
//
// Where the folder's file system allows it, the file has no name while it is written (O_TMPFILE),
// so that a write interrupted by a crash or a kill leaves nothing behind. Elsewhere it is written
// under a hidden name of this program's own (temporaryNamePrefix, a label, "-", an upper-case UUID
// and a suffix) and held under an exclusive advisory lock (flock) for as long as it exists, which
// tells a file that a running writer is still writing from one that an interrupted writer left.
// Every staged file first removes the left ones from its folder (removeStaleTemporaries).
#pragma once

#include "base/file_descriptor.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vaskel {

// The start of the name of every temporary file this program gives a name in a folder it writes.
inline constexpr std::string_view temporaryNamePrefix = ".tolve-";

// A new name of the form every temporary file of this program has: temporaryNamePrefix, `label`
// (lower-case ASCII letters), "-", a new upper-case UUID, and `suffix` (empty, or "." and
// lower-case ASCII letters or digits). No other name is ever taken for one by the sweep.
std::string temporaryName(std::string_view label, std::string_view suffix = {});

// Whether `name` has the form of temporaryName(), exactly.
bool isTemporaryName(std::string_view name);

// Removes from `folder` the temporary files of this program that no running writer holds: regular
// files (no links) whose names have the form of temporaryName(), that no one holds locked and that
// are no staged file of this process. A file of the operator's whose name merely looks alike stays.
// Nothing else in the folder is looked at or touched, and no link is followed. A folder that
// cannot be listed, or a file that cannot be removed, is left as it is without an error: the next
// sweep tries again.
void removeStaleTemporaries(const std::filesystem::path& folder);

class StagedFile {
public:
    // Removes the stale temporaries of the folder of `target` (the working folder when `target`
    // names none), then opens a new, empty file there for reading and writing. `label` and
    // `suffix` go into the hidden name the file has where it needs one (temporaryName()). Throws
    // std::filesystem::filesystem_error naming `target` when `target` has no file name or no file
    // can be made in its folder.
    explicit StagedFile(std::filesystem::path target, std::string_view label = "file", std::string_view suffix = {});
    // Removes the file unless it has taken the target's place; a failure to remove it is ignored.
    ~StagedFile();

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The folder the file is written in: the target's.
    const std::filesystem::path& folder() const { return folder_; }
    // A path under which this process, and the libraries it calls, can open the file again while
    // it is staged: "/proc/self/fd/" and the descriptor's number when the file has no name, else
    // its hidden name. Only valid while this object lives.
    const std::filesystem::path& path() const { return path_; }

    // `error` naming the target when it names path(), the one path its writers' errors carry;
    // any other error as it is.
    std::filesystem::filesystem_error namingTarget(const std::filesystem::filesystem_error& error) const;

    // Appends `bytes` to the file. Throws std::filesystem::filesystem_error naming the target
    // when the file system refuses part of them (a full disk, a file size limit).
    void write(std::string_view bytes);

    // Puts the file in the target's place in one atomic step, replacing what is there (a symbolic
    // link is replaced, not followed). The file first gets the permission bits of the regular file
    // it replaces, or 0666 less the process umask when it replaces none, and its content and
    // attributes are flushed to storage; after the step the folder is flushed too. Throws
    // std::filesystem::filesystem_error naming the target; the target then keeps what it held,
    // unless only the final flush of the folder failed.
    void replaceTarget();

    // As replaceTarget(), but only while the target's name is free: when anything exists under
    // it, returns false and leaves it untouched (the staged file is then removed with this
    // object). The new file gets 0666 less the process umask.
    bool createTarget();

private:
    bool openUnnamed();
    void flush(mode_t mode);

    std::filesystem::path target_;
    std::filesystem::path folder_;
    // The hidden name the file has, or takes on its way to the target when it has none.
    std::filesystem::path hidden_;
    std::filesystem::path path_;
    FileDescriptor file_;
    // Whether `hidden_` names the file now.
    bool named_ = false;
    bool placed_ = false;
};

} // namespace vaskel
