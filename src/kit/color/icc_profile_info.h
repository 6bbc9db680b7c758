// A short summary of an ICC profile file: what it is called, its colour space and how many
// components that colour space has.
#pragma once

#include <QString>

#include <filesystem>

namespace vaskel {

struct ICCProfileInfo {
    // The file's name.
    QString name;
    // Always "Custom ICC color space" in the current language: the colour engine gives colour
    // spaces no names of their own.
    QString colorSpace;
    int componentCount = 0;

    // Opens `file` once. Throws std::filesystem::filesystem_error when it cannot be opened or
    // read; VaskelError in the current language when it is no regular file or not 129 to
    // 19,999,999 bytes long ("Invalid ICC file size."), or when the colour engine cannot open the
    // profile or does not know its colour space ("Cannot parse this ICC profile."). Reads at most
    // the size it checked, so a file that grows meanwhile is not read past it.
    static ICCProfileInfo inspect(const std::filesystem::path& file);
};

} // namespace vaskel
