// What the window and the diagnostics show about the program itself: its version and its icon.
#pragma once

#include <QString>

#include <filesystem>

namespace vaskel {

class ApplicationInformation {
public:
    virtual ~ApplicationInformation() = default;

    virtual QString versionText() const = 0;
    // The icon file; it may be empty or not exist, and then the window shows none.
    virtual std::filesystem::path iconFile() const = 0;
};

// The installed information file's "CFBundleShortVersionString" ("0.8.4" when it has none) and
// VaskelIcon.png beside it, both read once per process.
class InstalledApplicationInformation final : public ApplicationInformation {
public:
    QString versionText() const override;
    std::filesystem::path iconFile() const override;
};

} // namespace vaskel
