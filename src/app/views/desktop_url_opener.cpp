/*
 * Passes links and folders to the desktop's default handler through QDesktopServices and returns
 * whether it accepted them.
 */
#include "app/views/desktop_url_opener.h"

#include <QDesktopServices>

namespace vaskel {

bool DesktopURLOpener::openURL(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopURLOpener::revealFile(const std::filesystem::path& file)
{
    // For /a/b.pdf this opens /a.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

} // namespace vaskel
