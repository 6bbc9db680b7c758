#include "app/model/application_information.h"

#include "localization/app_information.h"

namespace vaskel {

QString InstalledApplicationInformation::versionText() const
{
    static const QString version
        = AppInformation::installed().text("CFBundleShortVersionString").value_or(QStringLiteral("0.8.4"));
    return version;
}

std::filesystem::path InstalledApplicationInformation::iconFile() const
{
    const auto& folder = AppInformation::installedFolder();
    return folder.empty() ? folder : folder / "VaskelIcon.png";
}

} // namespace vaskel
