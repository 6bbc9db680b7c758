// Handing a link or a file to the desktop: the web page of the canvas, a saved PDF shown in the
// file manager. The views provide the program's form; tests record the calls with a fake.
#pragma once

#include <QUrl>

#include <filesystem>

namespace vaskel {

class URLOpener {
public:
    virtual ~URLOpener() = default;

    // Opens `url` with the desktop's handler for it; false when none could be started.
    virtual bool openURL(const QUrl& url) = 0;
    // Shows `file` in the file manager, selected where the file manager can do that; false when
    // the file manager could not be asked.
    virtual bool revealFile(const std::filesystem::path& file) = 0;
};

} // namespace vaskel
