#include "localization/data_folder_lock.h"

#include "base/full_disk.h"
#include "localization/vaskel_language.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace vaskel {
namespace {

// Why the lock guards nothing when making `file` failed with `error` for a cause in its folder or
// the folder's disk; nothing when a file standing at its name may be the cause, since an existing
// file the user may not open gives the same errors.
std::optional<DataFolderLock::Coverage> unguardedFolder(int error, const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0) {
        return std::nullopt;
    }
    if (errno == EACCES) {
        // Nothing in the folder can even be looked up.
        return DataFolderLock::Coverage::folderUnsearchable;
    }
    if (errno != ENOENT) {
        return std::nullopt;
    }
    if (error == EACCES || error == EPERM || error == EROFS) {
        return DataFolderLock::Coverage::folderUnwritable;
    }
    if (meansFullDisk(std::error_code(error, std::generic_category()))) {
        return DataFolderLock::Coverage::diskFull;
    }
    return std::nullopt;
}

} // namespace

std::optional<DataFolderLock> DataFolderLock::take(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / fileName;
    // A link would make or lock a file outside the folder, and a pipe would wait for a writer
    // that never comes.
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (!descriptor.isOpen()) {
        const int error = errno;
        if (const std::optional<Coverage> coverage = unguardedFolder(error, file)) {
            return DataFolderLock(FileDescriptor(), *coverage);
        }
        throw std::filesystem::filesystem_error("Cannot open the lock file", file,
                                                std::error_code(error, std::generic_category()));
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw std::filesystem::filesystem_error("Cannot read the lock file's attributes", file,
                                                std::error_code(errno, std::generic_category()));
    }
    if (!S_ISREG(status.st_mode)) {
        throw std::filesystem::filesystem_error("The lock file is not a regular file", file,
                                                std::make_error_code(std::errc::file_exists));
    }
    if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        // The file system cannot lock: refusing would make the program unusable there.
        return DataFolderLock(std::move(descriptor), Coverage::lockingUnsupported);
    }
    return DataFolderLock(std::move(descriptor), Coverage::guarded);
}

QString DataFolderLock::heldElsewhereMessage(const std::filesystem::path& folder)
{
    return localizedText("另一个 velko print vaskel 窗口正在使用数据文件夹“%1”。请先关闭那个窗口再启动；本次启动未读取或更改任何文件。",
                         "Another velko print vaskel window is using the data folder \"%1\". Close that window "
                         "before starting again; this start read and changed no file.")
        .arg(QFile::decodeName(folder.c_str()));
}

QString DataFolderLock::unusableFileMessage(const std::filesystem::path& folder)
{
    return localizedText("锁文件“%1”用于防止第二个 velko print vaskel 窗口同时使用数据文件夹，但它不是普通文件，或当前用户无法打开它。"
                         "请删除它，或换成当前用户可以读取的空文件，然后再启动；本次启动未读取或更改任何文件。",
                         "The lock file \"%1\", which keeps a second velko print vaskel window off the data folder, is "
                         "not an ordinary file or cannot be opened by this user. Remove it, or replace it with an "
                         "empty file this user may read, then start again; this start read and changed no file.")
        .arg(QFile::decodeName((folder / fileName).c_str()));
}

QString DataFolderLock::unguardedMessage(const std::filesystem::path& folder)
{
    return localizedText("数据文件夹“%1”所在的文件系统不支持文件锁，因此不会拒绝在它上面启动第二个 velko print vaskel 窗口。"
                         "请只在该文件夹上启动一个窗口；两个窗口会互相覆盖文件。",
                         "The data folder \"%1\" is on a file system that cannot lock files, so a second velko print "
                         "vaskel window on it is not refused. Start only one window on this folder; two would "
                         "overwrite each other's files.")
        .arg(QFile::decodeName(folder.c_str()));
}

QString DataFolderLock::unwritableFolderMessage(const std::filesystem::path& folder)
{
    return localizedText("数据文件夹“%1”无法写入：它是只读的，或当前用户无权在其中写入。因此无法创建用于防止第二个 velko "
                         "print vaskel 窗口同时使用该文件夹的锁文件，也不会拒绝在它上面启动第二个窗口。如需在该文件夹中保存"
                         "排版、预设、任务和记录，请让当前用户可以写入它，然后再启动。",
                         "The data folder \"%1\" cannot be written: it is read-only, or this user may not write in it. "
                         "The lock file that keeps a second velko print vaskel window off the folder cannot be made "
                         "there, so a second window on it is not refused. To keep layouts, presets, jobs and records "
                         "in this folder, make it writable for this user, then start again.")
        .arg(QFile::decodeName(folder.c_str()));
}

QString DataFolderLock::unsearchableFolderMessage(const std::filesystem::path& folder)
{
    return localizedText("数据文件夹“%1”无法打开：当前用户无权查看其中的内容。因此无法创建或打开用于防止第二个 velko print "
                         "vaskel 窗口同时使用该文件夹的锁文件，也不会拒绝在它上面启动第二个窗口。如需在该文件夹中保存"
                         "排版、预设、任务和记录，请让当前用户可以打开并写入它，然后再启动。",
                         "The data folder \"%1\" cannot be opened: this user may not look inside it. The lock file that "
                         "keeps a second velko print vaskel window off the folder can be neither made nor opened there, "
                         "so a second window on it is not refused. To keep layouts, presets, jobs and records in this "
                         "folder, let this user open it and write in it, then start again.")
        .arg(QFile::decodeName(folder.c_str()));
}

QString DataFolderLock::fullDiskMessage(const std::filesystem::path& folder)
{
    return localizedText("数据文件夹“%1”无法写入：它所在的磁盘已无法容纳新文件，或当前用户在该磁盘上的配额已用完。因此无法创建"
                         "用于防止第二个 velko print vaskel 窗口同时使用该文件夹的锁文件，也不会拒绝在它上面启动第二个窗口。"
                         "如需在该文件夹中保存排版、预设、任务和记录，请从该磁盘上删除不再需要的文件，然后再启动。",
                         "The data folder \"%1\" cannot be written: the disk holding it has no room for new files, or this "
                         "user's quota on it is used up. The lock file that keeps a second velko print vaskel window off "
                         "the folder cannot be made there, so a second window on it is not refused. To keep layouts, "
                         "presets, jobs and records in this folder, delete files you no longer need from that disk, then "
                         "start again.")
        .arg(QFile::decodeName(folder.c_str()));
}

} // namespace vaskel
