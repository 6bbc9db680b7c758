// The application information file "Info.plist", installed with the program in
// share/tolve-print-vaskel/ (the build tree has the same layout). It names the message language
// ("VELKOAppLanguage") and the version ("CFBundleShortVersionString").
#pragma once

#include "base/plist_reader.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>

namespace vaskel {

class AppInformation {
public:
    // The file beside the running program (../share/tolve-print-vaskel/Info.plist relative to its
    // executable), read once per process: the file cannot change under a running program. Read as
    // read() reads it.
    static const AppInformation& installed();

    // The folder the program's data files are installed in: ../share/tolve-print-vaskel relative to
    // the running executable (the build tree has the same layout). `installed()` reads Info.plist
    // from here; the icon VaskelIcon.png lies beside it. Empty when the executable cannot be found.
    static const std::filesystem::path& installedFolder();

    // Reads `path`, which must be a regular file (a link to one is followed) of at most 1 MiB
    // holding a property list whose root is a dictionary. Anything else gives information without
    // keys and never an error: a missing, unreadable, oversized or malformed file, and a FIFO or
    // device in its place, which is neither waited for nor read.
    static AppInformation read(const std::filesystem::path& path);

    // The text under `key`; nothing when the key is absent or holds another type.
    std::optional<QString> text(std::string_view key) const;

private:
    PlistDictionary values_;
};

} // namespace vaskel
