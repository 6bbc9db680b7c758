#include "localization/app_information.h"

#include "base/file_bytes.h"

#include <exception>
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
    // The largest file read: real information files hold a few kilobytes.
    constexpr qsizetype largestFile = qsizetype(1) << 20;
    AppInformation information;
    try {
        const std::optional<QByteArray> bytes = readRegularFile(path, largestFile);
        if (!bytes) {
            return information;
        }
        const PlistValue root = readPlist(*bytes);
        if (const auto* values = root.get<PlistDictionary>()) {
            information.values_ = *values;
        }
    } catch (const std::exception&) {
        // Every message is localised through this file: a file that cannot be read names no
        // language and no version, and the defaults apply.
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
