#include "app/model/temporary_print_folder.h"

#include "base/uuid_text.h"

#include <QFile>
#include <QString>
#include <QUuid>

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace vaskel {

TemporaryPrintFolder::TemporaryPrintFolder(const std::filesystem::path& parent)
    : path_(parent / ("velko-print-" + uuidText(QUuid::createUuid())))
{
    if (::mkdir(path_.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("mkdir", path_, std::error_code(errno, std::generic_category()));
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

} // namespace vaskel
