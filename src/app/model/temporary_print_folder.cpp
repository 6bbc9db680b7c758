#include "app/model/temporary_print_folder.h"

#include "base/file_lock.h"
#include "base/uuid_text.h"

#include <QFile>
#include <QString>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view folderPrefix = "velko-print-";
constexpr const char* lockName = "velko-print.lock";

// Whether the lock file `name` in `folder` is still the file `locked` is open on: a sweep removes
// a folder only while holding its lock, so a maker that finds its lock file gone was swept.
bool stillNamed(int folder, const char* name, int locked)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(locked, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(opened, named);
}

} // namespace

TemporaryPrintFolder::TemporaryPrintFolder(const fs::path& parent)
{
    // Another start's sweep may lock a folder in the moment between its making and its locking,
    // and then removes it: another name is tried.
    for (;;) {
        path_ = parent / (std::string(folderPrefix) + uuidText(QUuid::createUuid()));
        if (::mkdir(path_.c_str(), 0700) != 0) {
            throw fs::filesystem_error("mkdir", path_, std::error_code(errno, std::generic_category()));
        }
        const FileDescriptor folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.isOpen()) {
            lock_.reset(::openat(folder.get(), lockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        }
        if (!lock_.isOpen()) {
            if (const int error = errno; error != ENOENT && error != EEXIST) {
                std::error_code ignored;
                fs::remove_all(path_, ignored);
                throw fs::filesystem_error("cannot create the lock of", path_, std::error_code(error, std::generic_category()));
            }
            continue;
        }
        // A file system without advisory locks gives none; its folders are then never swept.
        lockFile(lock_.get(), LOCK_EX);
        if (stillNamed(folder.get(), lockName, lock_.get())) {
            return;
        }
    }
}

TemporaryPrintFolder::~TemporaryPrintFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryPrintFolder::printFile() const
{
    return path_ / QFile::encodeName(QStringLiteral("velko-卷布打印.pdf")).toStdString();
}

void TemporaryPrintFolder::removeAbandoned(const fs::path& parent)
{
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& path = entry->path();
        const std::string name = path.filename().native();
        if (!name.starts_with(folderPrefix) || !isUuidText(std::string_view(name).substr(folderPrefix.size()))) {
            continue;
        }
        const FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!folder.isOpen() || ::fstat(folder.get(), &opened) != 0 || opened.st_uid != ::geteuid()) {
            continue;
        }
        const FileDescriptor locked(
            ::openat(folder.get(), lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        struct stat named {};
        if (!locked.isOpen() || lockFile(locked.get(), LOCK_EX | LOCK_NB) != 0
            || !stillNamed(folder.get(), lockName, locked.get()) || ::lstat(path.c_str(), &named) != 0
            || !sameFile(opened, named)) {
            continue;
        }
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

} // namespace vaskel
