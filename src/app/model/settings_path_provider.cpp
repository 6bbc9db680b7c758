/*
 * Gives the real settings locations and the list of files to fingerprint, built by plain path
 * joins.
 */
#include "app/model/settings_path_provider.h"

#include "printcore/printer_queue_name.h"

#include <QDir>
#include <QFile>

namespace vaskel {

SettingsPathProvider SettingsPathProvider::system()
{
    return {.home = QFile::encodeName(QDir::homePath()).toStdString(), .cupsConfiguration = "/etc/cups"};
}

std::vector<std::filesystem::path> SettingsPathProvider::baselineFiles(const QString& selectedQueue) const
{
    std::vector<std::filesystem::path> files{home / ".cups" / "lpoptions", cupsConfiguration / "lpoptions"};
    // An invalid name adds no PPD entry, which leaves just the two lpoptions files.
    if (PrinterQueueName::isValid(selectedQueue)) {
        files.push_back(cupsConfiguration / "ppd" / (selectedQueue.toStdString() + ".ppd"));
    }
    return files;
}

} // namespace vaskel
