/*
 * Finds the printer maker's monitor among fixed install paths and starts it as a detached process.
 */
#include "app/model/monitor_launcher.h"

#include "kit/vaskel_error.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <algorithm>

namespace vaskel {

std::vector<std::filesystem::path> MonitorLauncher::installedCandidates()
{
    return {"/opt/Canon/imagePROGRAF Printmonitor/imagePROGRAF Printmonitor",
            "/opt/Canon/GARO/Utilities/GARO Printmonitor"};
}

std::optional<std::filesystem::path> MonitorLauncher::installedApplication() const
{
    const auto found = std::ranges::find_if(candidates_, [](const std::filesystem::path& candidate) {
        // An error during the check counts as "not a regular file", so an unreadable candidate is
        // skipped instead of throwing.
        std::error_code ignored;
        return std::filesystem::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0;
    });
    return found == candidates_.end() ? std::nullopt : std::optional(*found);
}

void MonitorLauncher::start(const std::filesystem::path& application) const
{
    QProcess process;
    process.setProgram(QFile::decodeName(application.c_str()));
    // The application's own folder becomes the working directory; no arguments are set.
    process.setWorkingDirectory(QFile::decodeName(application.parent_path().c_str()));
    // startDetached does not wait on the child, so only a failure to start is reported.
    if (!process.startDetached()) {
        throw VaskelError::invalid(process.errorString());
    }
}

} // namespace vaskel
