#include "app/views/desktop_url_opener.h"

#include "private_bus_config.h"
#include "qstring_printer.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// What a file manager on the bus is asked.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<std::pair<QStringList, QString>> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) { shown.emplace_back(uris, startupId); }
};

// Receives the URLs Qt's desktop services open for the "file" scheme.
class FileHandler : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// A private message bus of our own, with no services to start on demand.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString socket = folder_.filePath("bus");
        const QString config = folder_.filePath("bus.conf");
        std::ofstream(config.toStdString()) << privateBusConfig(socket.toStdString());
        daemon_.start(QStringLiteral("/usr/bin/dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile"});
        started_ = daemon_.waitForStarted() && QTest::qWaitFor([&] { return fs::exists(socket.toStdString()); }, 10000);
        address_ = "unix:path=" + socket;
    }

    // Closes every connection before the daemon stops.
    ~PrivateBus()
    {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    bool started() const { return started_; }
    // A new connection of its own to the bus.
    QDBusConnection connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    bool started_ = false;
    QStringList names_;
};

TEST(DesktopURLOpener, AFileManagerOnTheBusShowsTheFileElseItsFolderOpens)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.started()) << "dbus-daemon (package dbus-daemon) did not start";
    const QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "roll layout.pdf";
    FileHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");

    {
        QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
        FakeFileManager manager;
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QString::fromLatin1(DesktopURLOpener::fileManagerService)));

        DesktopURLOpener opener(bus.connect(QStringLiteral("program")));
        EXPECT_TRUE(opener.revealFile(file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.empty(); }, 10000));
        const QString expected = "file://" + folder.path() + "/roll%20layout.pdf";
        EXPECT_EQ(manager.shown.front().first, QStringList{expected});
        EXPECT_EQ(manager.shown.front().second, QString());
        EXPECT_TRUE(handler.opened.empty());
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    // Without a file manager the folder goes to the URL handler.

    DesktopURLOpener opener(bus.connect(QStringLiteral("program again")));
    EXPECT_TRUE(opener.revealFile(file));
    EXPECT_EQ(handler.opened, std::vector{QUrl::fromLocalFile(folder.path())});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace vaskel

#include "desktop_url_opener_test.moc"
