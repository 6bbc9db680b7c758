// Where the printing-system settings files watched by the settings check live: the user's own
// printing options in the home folder and the printing system's configuration folder. The program
// uses the user's home and /etc/cups; tests put both in temporary folders.
#pragma once

#include <QString>

#include <filesystem>
#include <vector>

namespace vaskel {

struct SettingsPathProvider {
    std::filesystem::path home;
    std::filesystem::path cupsConfiguration;

    // The current user's home folder (QDir::homePath()) and /etc/cups.
    static SettingsPathProvider system();

    // The files a first baseline fingerprints, in this order: home/.cups/lpoptions (the user's
    // printing options), cupsConfiguration/lpoptions (the system's defaults) and, when
    // `selectedQueue` is a name PrinterQueueName::isValid accepts, cupsConfiguration/ppd/<queue>.ppd
    // (the queue's driver description). No other queue name ever becomes part of a path.
    std::vector<std::filesystem::path> baselineFiles(const QString& selectedQueue) const;
};

} // namespace vaskel
