#include "localization/app_information.h"

#include "base/coding_error.h"

#include <QFile>

#include <system_error>

namespace vaskel {

const std::filesystem::path& AppInformation::installedFolder()
{
    static const std::filesystem::path folder = [] {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path()
                     : executable.parent_path().parent_path() / "share" / "tolve-print-vaskel";
    }();
    return folder;
}

const AppInformation& AppInformation::installed()
{
    static const AppInformation information
        = installedFolder().empty() ? AppInformation() : read(installedFolder() / "Info.plist");
    return information;
}

AppInformation AppInformation::read(const std::filesystem::path& path)
{
    AppInformation information;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return information;
    }
    try {
        const PlistValue root = readPlist(file.readAll());
        if (const auto* values = root.get<PlistDictionary>()) {
            information.values_ = *values;
        }
    } catch (const CodingError&) {
        // An unreadable file names no language and no version: the defaults apply.
    }
    return information;
}

std::optional<QString> AppInformation::text(std::string_view key) const
{
    const auto found = values_.find(QString::fromUtf8(key.data(), qsizetype(key.size())));
    if (found == values_.end()) {
        return std::nullopt;
    }
    if (const auto* value = found->second.get<QString>()) {
        return *value;
    }
    return std::nullopt;
}

} // namespace vaskel
