#include "localization/data_folder_lock.h"

#include "localization/vaskel_language.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace vaskel {

std::optional<DataFolderLock> DataFolderLock::take(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / fileName;
    FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!descriptor.isOpen()) {
        throw std::filesystem::filesystem_error("Cannot open the lock file", file,
                                                std::error_code(errno, std::generic_category()));
    }
    if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw std::filesystem::filesystem_error("Cannot lock the data folder", file,
                                                std::error_code(errno, std::generic_category()));
    }
    return DataFolderLock(std::move(descriptor));
}

QString DataFolderLock::heldElsewhereMessage(const std::filesystem::path& folder)
{
    return localizedText("另一个 velko print vaskel 窗口正在使用数据文件夹“%1”。请先关闭那个窗口再启动；本次启动未读取或更改任何文件。",
                         "Another velko print vaskel window is using the data folder \"%1\". Close that window "
                         "before starting again; this start read and changed no file.")
        .arg(QFile::decodeName(folder.c_str()));
}

} // namespace vaskel
