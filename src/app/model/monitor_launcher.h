// The printer maker's monitor application lives outside this program: it is only started, detached
// and without a shell or arguments, and nothing of it is relied on beyond whether it started.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vaskel {

class MonitorLauncher {
public:
    // Where the maker's installers put the monitor, in the order they are tried: the imagePROGRAF
    // Printmonitor, then the GARO Printmonitor.
    static std::vector<std::filesystem::path> installedCandidates();

    // The program uses installedCandidates(); tests put files of their own in their place.
    explicit MonitorLauncher(std::vector<std::filesystem::path> candidates = installedCandidates())
        : candidates_(std::move(candidates))
    {
    }

    // The first candidate that is a regular file (also through a link) which this user may
    // execute; nothing when none is.
    std::optional<std::filesystem::path> installedApplication() const;

    // Starts `application` detached in its own folder and returns at once. Throws VaskelError with
    // the system's description when it could not be started.
    void start(const std::filesystem::path& application) const;

private:
    std::vector<std::filesystem::path> candidates_;
};

} // namespace vaskel
