// Everything in a folder tree, to show that a refused operation changed nothing on disk.
#pragma once

#include "test_files.h"

#include <filesystem>
#include <map>
#include <string>

namespace vaskel::testing {

// Relative path → the file's bytes, "<folder>", or "<link> target"; links are not followed.
inline std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).native();
        if (entry.is_symlink()) {
            entries[name] = "<link> " + fs::read_symlink(entry.path()).native();
        } else if (entry.is_directory()) {
            entries[name] = "<folder>";
        } else {
            entries[name] = fileBytes(entry.path());
        }
    }
    return entries;
}

} // namespace vaskel::testing
