/*
 * Runs a dbus-daemon of its own on a socket in the temporary folder, and counts as started only
 * once the process runs and the socket file exists. Each connection is opened by name and its name
 * is recorded, so the destructor can close every one before it terminates the daemon.
 */
#include "file_manager_bus.h"

#include "app/views/window/desktop_url_opener.h"
#include "private_bus_config.h"

#include <QTest>

#include <filesystem>
#include <fstream>

namespace vaskel::testing {

PrivateBus::PrivateBus()
{
    const QString socket = folder_.filePath("bus");
    const QString config = folder_.filePath("bus.conf");
    std::ofstream(config.toStdString()) << privateBusConfig(socket.toStdString());
    daemon_.start(QStringLiteral("/usr/bin/dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile"});
    // waitForStarted only covers the process launch, so the socket file is also polled for up to
    // 10 seconds before any connection is tried.
    started_ = daemon_.waitForStarted()
            && QTest::qWaitFor([&] { return std::filesystem::exists(socket.toStdString()); }, 10000);
    address_ = "unix:path=" + socket;
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : names_) {
        QDBusConnection::disconnectFromBus(name);
    }
    daemon_.terminate();
    daemon_.waitForFinished();
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateBus::offerFileManager(FakeFileManager& manager, const QString& connectionName)
{
    QDBusConnection service = connect(connectionName);
    // The slots are exported at the object path first, and only then is the service name claimed.
    return service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots)
        && service.registerService(QString::fromLatin1(DesktopURLOpener::fileManagerService));
}

} // namespace vaskel::testing
