/*
 * Checks DesktopURLOpener on a private D-Bus session. With a fake file manager registered,
 * revealing a file sends the file's URL to that manager. Once the manager's connection is gone,
 * the containing folder is opened through QDesktopServices instead. A FileHandler registered for
 * the file scheme records what would be opened, so no real desktop program starts.
 */
#include "app/views/window/desktop_url_opener.h"

#include "file_manager_bus.h"
#include "qstring_printer.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Receives the URLs Qt's desktop services open for the "file" scheme.
class FileHandler : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    // A slot, so that QDesktopServices can invoke it by name.
    void open(const QUrl& url) { opened.push_back(url); }
};

TEST(DesktopURLOpener, AFileManagerOnTheBusShowsTheFileElseItsFolderOpens)
{
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << "dbus-daemon (package dbus-daemon) did not start";
    const QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "roll layout.pdf";
    FileHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "open");

    {
        testing::FakeFileManager manager;
        ASSERT_TRUE(bus.offerFileManager(manager, QStringLiteral("file-manager")));

        DesktopURLOpener opener(bus.connect(QStringLiteral("program")));
        EXPECT_TRUE(opener.revealFile(file));
        // The call reaches the manager asynchronously, so the test waits up to ten seconds for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.empty(); }, 10000));
        // The space in the file name is sent percent-encoded as %20.
        const QString expected = "file://" + folder.path() + "/roll%20layout.pdf";
        EXPECT_EQ(manager.shown.front().first, QStringList{expected});
        EXPECT_EQ(manager.shown.front().second, QString());
        EXPECT_TRUE(handler.opened.empty());
        // Closing the manager's connection leaves the bus without a file manager for the second
        // half of the test.
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    // Without a file manager the folder goes to the URL handler.

    DesktopURLOpener opener(bus.connect(QStringLiteral("program again")));
    EXPECT_TRUE(opener.revealFile(file));
    EXPECT_EQ(handler.opened, std::vector{QUrl::fromLocalFile(folder.path())});
    // The handler is unregistered before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace vaskel

#include "desktop_url_opener_test.moc"
