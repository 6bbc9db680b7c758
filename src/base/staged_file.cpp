#include "base/staged_file.h"

#include "base/file_lock.h"
#include "base/uuid_text.h"

#include <QUuid>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

// umask() can only be read by changing it, which races with every other thread creating files;
// the kernel reports it without side effects in /proc/self/status.
mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = "Umask:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const auto digits = line.find_first_not_of(" \t", prefix.size());
        unsigned mask = 0;
        if (digits != std::string::npos &&
            std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec == std::errc()) {
            return static_cast<mode_t>(mask & 0777);
        }
        break;
    }
    // Without /proc, fall back to changing it, once, so that the window in which other threads
    // would create files without a umask opens only once.
    static std::once_flag once;
    static mode_t mask = 0;
    std::call_once(once, [] {
        mask = ::umask(0);
        ::umask(mask);
    });
    return mask;
}

mode_t newFileMode()
{
    return 0666 & ~processUmask();
}

// The hidden names of this process's staged files, which its own sweeps pass over whatever the
// locks say: where flock() is emulated with byte-range locks (NFS), a process's own locks never
// stand in its way.
struct ClaimedNames {
    std::mutex mutex;
    std::set<std::string> names;
};

ClaimedNames& claimedNames()
{
    static ClaimedNames claimed;
    return claimed;
}

void claim(const fs::path& hidden)
{
    const std::lock_guard guard(claimedNames().mutex);
    claimedNames().names.insert(hidden.filename().native());
}

void release(const fs::path& hidden)
{
    const std::lock_guard guard(claimedNames().mutex);
    claimedNames().names.erase(hidden.filename().native());
}

bool isClaimed(const fs::path& path)
{
    const std::lock_guard guard(claimedNames().mutex);
    return claimedNames().names.contains(path.filename().native());
}

void syncFolder(const fs::path& folder, const fs::path& target)
{
    const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        fail("cannot open the folder of", target, errno);
    }
    if (::fsync(descriptor.get()) != 0) {
        fail("cannot flush the folder of", target, errno);
    }
}

bool allOf(std::string_view text, std::string_view characters)
{
    return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

constexpr std::string_view labelCharacters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view suffixCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";

} // namespace

std::string temporaryName(std::string_view label, std::string_view suffix)
{
    return std::string(temporaryNamePrefix).append(label).append("-").append(uuidText(QUuid::createUuid())).append(suffix);
}

bool isTemporaryName(std::string_view name)
{
    if (!name.starts_with(temporaryNamePrefix)) {
        return false;
    }
    name.remove_prefix(temporaryNamePrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !allOf(name.substr(0, dash), labelCharacters)) {
        return false;
    }
    name.remove_prefix(dash + 1);
    if (name.size() < uuidTextLength || !isUuidText(name.substr(0, uuidTextLength))) {
        return false;
    }
    const std::string_view suffix = name.substr(uuidTextLength);
    return suffix.empty() || (suffix.front() == '.' && allOf(suffix.substr(1), suffixCharacters));
}

void removeStaleTemporaries(const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        struct stat named {};
        if (!isTemporaryName(path.filename().native()) || isClaimed(path)
            || ::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
            continue;
        }
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        // A file system without advisory locks gives none; its temporaries are then never taken
        // for abandoned ones, since this lock fails too.
        if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, named)
            || lockFile(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Locked, the file can no longer be taken by a writer; the name must still be its own.
        if (::lstat(path.c_str(), &named) == 0 && sameFile(opened, named)) {
            ::unlink(path.c_str());
        }
    }
}

StagedFile::StagedFile(fs::path target, std::string_view label, std::string_view suffix)
    : target_(std::move(target)), folder_(target_.has_parent_path() ? target_.parent_path() : fs::path("."))
{
    if (!target_.has_filename()) {
        fail("cannot replace a file without a name", target_, EISDIR);
    }
    removeStaleTemporaries(folder_);
    const auto nameHidden = [&] {
        release(hidden_);
        hidden_ = folder_ / temporaryName(label, suffix);
        claim(hidden_);
    };
    nameHidden();
    if (openUnnamed()) {
        return;
    }
    for (;;) {
        file_.reset(::open(hidden_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600));
        if (!file_.isOpen()) {
            if (const int error = errno; error != EEXIST) {
                release(hidden_);
                fail("cannot create a temporary file beside", target_, error);
            }
        } else {
            lockFile(file_.get(), LOCK_EX);
            // A sweep that locked the new file before this writer did has removed it: start again.
            if (struct stat named {}; ::lstat(hidden_.c_str(), &named) == 0 || errno != ENOENT) {
                path_ = hidden_;
                named_ = true;
                return;
            }
        }
        nameHidden();
    }
}

bool StagedFile::openUnnamed()
{
    file_.reset(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!file_.isOpen()) {
        return false;
    }
    path_ = "/proc/self/fd/" + std::to_string(file_.get());
    // Without /proc the file could neither be opened again nor be given a name.
    if (::access(path_.c_str(), F_OK) != 0) {
        file_.reset();
        return false;
    }
    // Held from the start, so that the hidden name the file takes on its way is never swept.
    lockFile(file_.get(), LOCK_EX);
    return true;
}

fs::filesystem_error StagedFile::namingTarget(const fs::filesystem_error& error) const
{
    if (error.path1() != path_) {
        return error;
    }
    // The failed step's own words live only in what(), together with the path that is to go:
    // every step reads as part of writing the target.
    return fs::filesystem_error("cannot write", target_, error.code());
}

StagedFile::~StagedFile()
{
    if (named_ && !placed_) {
        ::unlink(hidden_.c_str());
    }
    release(hidden_);
}

void StagedFile::write(std::string_view bytes)
{
    if (const int error = writeAll(file_.get(), bytes)) {
        fail("cannot write", target_, error);
    }
}

void StagedFile::flush(mode_t mode)
{
    // The mode is set before the flush so that it reaches the disk with the content.
    if (::fchmod(file_.get(), mode) != 0) {
        fail("cannot set the permissions of", target_, errno);
    }
    if (::fsync(file_.get()) != 0) {
        fail("cannot flush", target_, errno);
    }
}

void StagedFile::replaceTarget()
{
    struct stat replaced {};
    flush(::lstat(target_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) ? replaced.st_mode & 0777 : newFileMode());
    // No call replaces a name with a file that has none: the file takes its hidden name first.
    if (!named_) {
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, hidden_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            fail("cannot create a temporary file beside", target_, errno);
        }
        named_ = true;
    }
    if (::rename(hidden_.c_str(), target_.c_str()) != 0) {
        fail("cannot replace", target_, errno);
    }
    placed_ = true;
    syncFolder(folder_, target_);
}

bool StagedFile::createTarget()
{
    flush(newFileMode());
    const int result = named_ ? ::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE)
                              : ::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
    if (result != 0) {
        if (errno == EEXIST) {
            return false;
        }
        fail("cannot store", target_, errno);
    }
    placed_ = true;
    syncFolder(folder_, target_);
    return true;
}

} // namespace vaskel
