// A private session bus for tests that reach the file manager through
// org.freedesktop.FileManager1, and a file manager on it that only records what it is asked.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace vaskel::testing {

// What a file manager on the bus is asked.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<std::pair<QStringList, QString>> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) { shown.emplace_back(uris, startupId); }
};

// A message bus of our own (dbus-daemon in a temporary folder), with no services to start on
// demand. Stopped when dropped, after every connection made through it is closed.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool started() const { return started_; }
    // A new connection of its own to the bus.
    QDBusConnection connect(const QString& name);
    // Offers `manager` as the file manager of the bus, through a connection of its own named
    // `connectionName`; false when the bus refused.
    bool offerFileManager(FakeFileManager& manager, const QString& connectionName);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    bool started_ = false;
    QStringList names_;
};

} // namespace vaskel::testing
