#include "localization/data_folder_lock.h"

#include "base/file_bytes.h"
#include "base/file_lock.h"
#include "base/full_disk.h"
#include "localization/vaskel_language.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vaskel {
namespace {

// The record of recordFinishingPrint() is this word, the writer's process number, its start time
// and the seconds within which it ends, in decimal, one space apart, and a line end.
constexpr const char* finishingPrintWord = "finishing-print";
// More than any record holds.
constexpr qsizetype recordLimit = 128;
// More than the system gives for a process's status line.
constexpr qsizetype processStatusLimit = 4096;

std::string finishingPrintRecord(std::uint64_t process, std::uint64_t start, std::uint64_t seconds)
{
    return std::string(finishingPrintWord) + ' ' + std::to_string(process) + ' ' + std::to_string(start) + ' '
        + std::to_string(seconds) + '\n';
}

// `text` as a decimal number with nothing around it, no sign either.
std::optional<std::uint64_t> decimal(QByteArrayView text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.isEmpty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// When the process `process` started, in clock ticks after the system's start: with its number,
// what tells it from any process before or after it. Nothing when no such process runs (a zombie
// has ended: its files are closed and its locks gone) or the system does not say.
std::optional<std::uint64_t> processStart(std::uint64_t process)
{
    std::optional<QByteArray> status;
    try {
        status = readRegularFile("/proc/" + std::to_string(process) + "/stat", processStatusLimit);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    // The command's name, in parentheses, may hold any character, parentheses and spaces too.
    const qsizetype nameEnd = status ? status->lastIndexOf(')') : -1;
    if (nameEnd < 0) {
        return std::nullopt;
    }
    // The state is the line's third field and the start time its 22nd.
    const QList<QByteArray> fields = status->mid(nameEnd + 2).split(' ');
    constexpr qsizetype state = 0;
    constexpr qsizetype start = 19;
    if (fields.size() <= start || fields[state] == "Z" || fields[state] == "X") {
        return std::nullopt;
    }
    return decimal(fields[start]);
}

// The seconds within which the program holding the lock on `file` said it ends, when the file
// holds the record of recordFinishingPrint() written by a process that still runs; nothing for
// anything else it holds, or when it cannot be read.
std::optional<std::chrono::seconds> finishingPrintWithin(const std::filesystem::path& file)
{
    std::optional<QByteArray> record;
    try {
        record = readRegularFile(file, recordLimit);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    if (!record || !record->endsWith('\n')) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = record->chopped(1).split(' ');
    if (fields.size() != 4 || fields[0] != finishingPrintWord) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> process = decimal(fields[1]);
    const std::optional<std::uint64_t> start = decimal(fields[2]);
    const std::optional<std::uint64_t> seconds = decimal(fields[3]);
    if (!process || !start || !seconds || *seconds == 0 || !std::in_range<int>(*seconds)) {
        return std::nullopt;
    }
    // Only as this program writes it: no leading zero, no other spacing.
    const std::string_view written(record->constData(), std::size_t(record->size()));
    if (finishingPrintRecord(*process, *start, *seconds) != written || processStart(*process) != start) {
        return std::nullopt;
    }
    return std::chrono::seconds(*seconds);
}

// Replaces what the lock file at `file` holds with `record`, when that is still the file `locked`
// holds the lock on and this user may write it. A failure leaves nothing or a record cut short,
// which no reader believes.
void rewriteLockFile(const std::filesystem::path& file, const FileDescriptor& locked, std::string_view record)
{
    const FileDescriptor writable(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat held {};
    struct stat opened {};
    if (!writable.isOpen() || ::fstat(locked.get(), &held) != 0 || ::fstat(writable.get(), &opened) != 0
        || !sameFile(held, opened) || ::ftruncate(writable.get(), 0) != 0) {
        return;
    }
    writeAll(writable.get(), record);
}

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
            return DataFolderLock(file, FileDescriptor(), *coverage);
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
        return DataFolderLock(file, std::move(descriptor), Coverage::lockingUnsupported);
    }
    // What the program before this one recorded ended with it.
    if (::fstat(descriptor.get(), &status) == 0 && status.st_size != 0) {
        rewriteLockFile(file, descriptor, {});
    }
    return DataFolderLock(file, std::move(descriptor), Coverage::guarded);
}

void DataFolderLock::recordFinishingPrint(std::chrono::seconds within)
{
    if (!guards() || within.count() <= 0) {
        return;
    }
    const auto process = std::uint64_t(::getpid());
    const std::optional<std::uint64_t> start = processStart(process);
    if (!start) {
        return;
    }
    rewriteLockFile(path_, file_, finishingPrintRecord(process, *start, std::uint64_t(within.count())));
}

QString DataFolderLock::heldElsewhereMessage(const std::filesystem::path& folder)
{
    if (const std::optional<std::chrono::seconds> within = finishingPrintWithin(folder / fileName)) {
        return localizedText("正在使用数据文件夹“%1”的 velko print vaskel 程序已关闭窗口，仍在完成一次打印的发送。它会在 %2 "
                             "秒内自行结束，请届时再启动；本次启动未读取或更改任何文件。",
                             "The velko print vaskel program using the data folder \"%1\" has closed its window and "
                             "is still finishing sending a print. It ends by itself within %2 s: start again then; "
                             "this start read and changed no file.")
            .arg(QFile::decodeName(folder.c_str()), QString::number(within->count()));
    }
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
