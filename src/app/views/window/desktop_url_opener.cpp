/*
 * Opens links through Qt's desktop services and reveals a file either by a D-Bus ShowItems call or
 * by opening its folder.
 */
#include "app/views/window/desktop_url_opener.h"

#include "base/file_url.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>

namespace vaskel {

namespace {

// True when the service is registered now or can be started on demand; false on a disconnected
// bus.
bool offersFileManager(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (daemon == nullptr) {
        return false;
    }
    const QString service = QString::fromLatin1(DesktopURLOpener::fileManagerService);
    return daemon->isServiceRegistered(service).value() || daemon->activatableServiceNames().value().contains(service);
}

} // namespace

DesktopURLOpener::DesktopURLOpener(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

bool DesktopURLOpener::openURL(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopURLOpener::revealFile(const std::filesystem::path& file)
{
    // The bus given at construction, or else the session bus of this call.
    const QDBusConnection bus = bus_.value_or(QDBusConnection::sessionBus());
    const std::optional<FileURL> url = FileURL::fromPath(file);
    // The folder fallback covers both a path with no file URL and a bus with no file manager.
    if (url && offersFileManager(bus)) {
        const QString service = QString::fromLatin1(fileManagerService);
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                                                           QStringLiteral("ShowItems"));
        call << QStringList{QString::fromStdString(url->string())} << QString();
        // True when the call was queued on the bus, not when the file was shown.
        return bus.send(call);
    }
    // decodeName turns the native path bytes into a QString by the locale's file-name encoding.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(file.parent_path().native()));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace vaskel
