// What the window and the diagnostics show about the program itself: its version and its icon.
#pragma once

#include "localization/app_information.h"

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

// The information file's "CFBundleShortVersionString" ("0.8.4" when it has none or it is not text)
// and VaskelIcon.png beside it, in `folder` (the installed folder of the running program by
// default). The file is read once, when the object is made; the program makes one per process.
class InstalledApplicationInformation final : public ApplicationInformation {
public:
    explicit InstalledApplicationInformation(const std::filesystem::path& folder = AppInformation::installedFolder());

    QString versionText() const override { return version_; }
    std::filesystem::path iconFile() const override { return iconFile_; }

private:
    QString version_;
    std::filesystem::path iconFile_;
};

} // namespace vaskel
