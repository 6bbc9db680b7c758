/*
 * Works out a store's data folder and creates it: openDataFolder uses a given folder as it stands,
 * or else builds one under the user's data folder, which userDataFolder reads from the
 * environment.
 */
#include "localization/data_folder.h"

#include <cstdlib>
#include <system_error>

namespace vaskel {
namespace {

std::filesystem::path userDataFolder()
{
    // Only an absolute value counts, so an empty or relative XDG_DATA_HOME falls through to HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
        return dataHome;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "share";
    }
    throw std::filesystem::filesystem_error("The user's data folder is unknown: neither XDG_DATA_HOME nor HOME is an absolute path",
                                            std::make_error_code(std::errc::no_such_file_or_directory));
}

} // namespace

std::filesystem::path openDataFolder(const std::optional<std::filesystem::path>& given,
                                     const std::filesystem::path& defaultSubfolder)
{
    std::filesystem::path folder = given ? *given : userDataFolder() / dataFolderName;
    // defaultSubfolder applies only to the default location, never to a given folder.
    if (!given && !defaultSubfolder.empty()) {
        folder /= defaultSubfolder;
    }
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace vaskel
