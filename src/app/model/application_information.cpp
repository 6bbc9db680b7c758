/*
 * Reads the program's version from the information file in the given folder and puts the icon path
 * beside it. An empty folder gives the fallback version and an empty icon path.
 */
#include "app/model/application_information.h"

namespace vaskel {

namespace {

QString versionIn(const std::filesystem::path& folder)
{
    const std::optional<QString> version
        = folder.empty() ? std::nullopt : AppInformation::read(folder / "Info.plist").text("CFBundleShortVersionString");
    return version.value_or(QStringLiteral("0.8.4"));
}

} // namespace

InstalledApplicationInformation::InstalledApplicationInformation(const std::filesystem::path& folder)
    : version_(versionIn(folder)), iconFile_(folder.empty() ? folder : folder / "VaskelIcon.png")
{
}

} // namespace vaskel
