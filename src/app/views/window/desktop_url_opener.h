// Links and files handed to the desktop. A file is shown by the file manager of the freedesktop
// interface (org.freedesktop.FileManager1.ShowItems), selected in its folder, when the session bus
// offers one, running or ready to start; otherwise its folder opens through Qt's desktop services
// (xdg-open and its kin). Nothing passes through a shell.
#pragma once

#include "app/model/url_opener.h"

#include <QDBusConnection>

#include <optional>

namespace vaskel {

class DesktopURLOpener final : public URLOpener {
public:
    // Asks the file manager on `bus`; without one, on the session bus of the moment of the call.
    explicit DesktopURLOpener(std::optional<QDBusConnection> bus = std::nullopt);

    bool openURL(const QUrl& url) override;
    // Sends ShowItems with the file's URL and an empty startup id without waiting for the answer;
    // false when there was no file manager to ask and the folder could not be opened either.
    bool revealFile(const std::filesystem::path& file) override;

    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";

private:
    std::optional<QDBusConnection> bus_;
};

} // namespace vaskel
