// The private folder a roll is rendered into for printing. It exists only for one print: made
// when the print is about to render, removed with its contents once the print has ended, however
// it ended.
#pragma once

#include <filesystem>

namespace vaskel {

class TemporaryPrintFolder {
public:
    // Creates `parent` / ("velko-print-" + a new upper-case UUID) with mode 0700 (less the umask)
    // and without creating any parent, so that an existing path or a missing parent fails. Throws
    // std::filesystem::filesystem_error naming the path and the system's reason.
    explicit TemporaryPrintFolder(const std::filesystem::path& parent);
    // Removes the folder and everything in it, never following a link out of it; a failure is
    // ignored.
    ~TemporaryPrintFolder();

    TemporaryPrintFolder(const TemporaryPrintFolder&) = delete;
    TemporaryPrintFolder& operator=(const TemporaryPrintFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The one file the folder is for: "velko-卷布打印.pdf" in every language.
    std::filesystem::path printFile() const;

private:
    std::filesystem::path path_;
};

} // namespace vaskel
