// Where the local stores and the layout autosave keep their files.
#pragma once

#include <filesystem>
#include <optional>

namespace vaskel {

// The name of the program's folder inside the user's data folder.
inline constexpr const char* dataFolderName = "TOLVE PRINT VASKEL";

// The data folder of a store, created with all intermediate folders (an existing one is accepted):
// `given` when there is one (the QA workspace or a subfolder of it); otherwise the user's data
// folder ($XDG_DATA_HOME when it is absolute, else $HOME/.local/share) / "TOLVE PRINT VASKEL" /
// `defaultSubfolder`. Throws std::filesystem::filesystem_error when neither variable gives an
// absolute folder or the folder cannot be created.
std::filesystem::path openDataFolder(const std::optional<std::filesystem::path>& given,
                                     const std::filesystem::path& defaultSubfolder = {});

} // namespace vaskel
