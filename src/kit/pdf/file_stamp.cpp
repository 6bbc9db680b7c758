/*
 * Reads a FileStamp by calling stat on a local file's path, following symbolic links, and turns
 * each failure into an exception. A failing stat becomes a filesystem_error carrying errno; a
 * non-local URL, a non-regular file or a modification time out of range becomes the localized
 * unreadable-source error.
 */
#include "kit/pdf/file_stamp.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>

namespace vaskel {
namespace {

[[noreturn]] void throwUnreadable(const FileURL& url)
{
    throw VaskelError::invalid(localizedText("作品源文件不可读或尚未下载到本机：%1。",
                                             "The source artwork is unreadable or has not been downloaded locally: %1.")
                                   .arg(url.lastPathComponent()));
}

} // namespace

FileStamp FileStamp::read(const FileURL& url)
{
    // Compilation stops on any platform where copying off_t, dev_t or ino_t into the stamp's
    // fields could narrow the value or change its sign.
    static_assert(std::is_same_v<off_t, std::int64_t>);
    static_assert(std::is_unsigned_v<dev_t> && sizeof(dev_t) <= sizeof(std::uint64_t));
    static_assert(std::is_unsigned_v<ino_t> && sizeof(ino_t) <= sizeof(std::uint64_t));

    if (!url.isLocalFile()) {
        throwUnreadable(url);
    }
    const std::filesystem::path path = url.path();
    // stat, not open: opening a FIFO would block and opening a device can have effects of its own.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // errno is saved at once, because building the exception's message and path can overwrite
        // it.
        const int error = errno;
        throw std::filesystem::filesystem_error("Cannot read the file's attributes", path,
                                                std::error_code(error, std::generic_category()));
    }
    if (!S_ISREG(status.st_mode)) {
        throwUnreadable(url);
    }
    std::int64_t modifiedNanoseconds = 0;
    // tv_sec 1'700'000'000 gives 1.7e18 ns, well under the int64 limit of about 9.22e18; a time
    // more than about 292 years from the epoch, either way, overflows and is refused.
    if (__builtin_mul_overflow(std::int64_t(status.st_mtim.tv_sec), std::int64_t(1'000'000'000), &modifiedNanoseconds)
        || __builtin_add_overflow(modifiedNanoseconds, std::int64_t(status.st_mtim.tv_nsec), &modifiedNanoseconds)) {
        throwUnreadable(url);
    }
    return {.size = status.st_size,
            .modifiedNanoseconds = modifiedNanoseconds,
            .device = status.st_dev,
            .inode = status.st_ino};
}

} // namespace vaskel
