// The quality-assurance data folder: "--velko-qa-workspace /absolute/folder" on the command line
// moves every data file of the program below that folder.
#pragma once

#include "base/file_url.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vaskel {

class VaskelQAWorkspace {
public:
    // The folder named by the first "--velko-qa-workspace" among `arguments` (case-sensitive),
    // as a directory URL with "." and ".." resolved textually (symbolic links are not followed).
    // Nothing when the option is absent or last, or when the following argument is not an absolute
    // path or contains NUL; later occurrences are not looked at. The folder is neither looked at
    // nor created.
    static std::optional<FileURL> directory(const std::vector<std::string>& arguments);

    // directory() of this process's full argument list (program path first), read anew each time.
    static std::optional<FileURL> directory();

    // When the first "--velko-qa-workspace" among `arguments` names no folder that directory()
    // takes, one line in the current language for standard error: the option and the argument
    // after it (bytes below 0x20 and 0x7F written as \xHH), why they were ignored, and that the
    // usual data folder is used. Nothing when the option is absent or gives a folder.
    static std::optional<QString> ignoredOptionMessage(const std::vector<std::string>& arguments);
    // ignoredOptionMessage() of this process's full argument list.
    static std::optional<QString> ignoredOptionMessage();
};

} // namespace vaskel
