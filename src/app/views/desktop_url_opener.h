// Links and files handed to the desktop through Qt's desktop services (xdg-open and its kin).
#pragma once

#include "app/model/url_opener.h"

namespace vaskel {

class DesktopURLOpener final : public URLOpener {
public:
    bool openURL(const QUrl& url) override;
    // Opens the folder that holds `file`.
    bool revealFile(const std::filesystem::path& file) override;
};

} // namespace vaskel
