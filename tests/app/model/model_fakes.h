// Fakes of the model's services for headless tests, and a bundle that installs all of them.
#pragma once

#include "app/model/model_services.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vaskel::testing {

// Answers dialogs from a queue and records every request.
class FakeFileDialogs final : public FileDialogs {
public:
    enum class Kind { openFile, openFiles, saveFile };
    struct Request {
        Kind kind;
        QString title;
        QList<FileType> types;
        QString suggestedName;
    };

    // Each dialog takes the first queued answer; an empty answer, or none queued, is a cancel. A
    // single-file dialog answers with the first file of its answer.
    std::deque<QStringList> answers;
    std::vector<Request> requests;
    // Runs while a dialog is open, as timers and completions run in a real dialog's event loop.
    std::function<void()> whileOpen;

    std::optional<QString> openFile(const QString& title, const QList<FileType>& types) override;
    QStringList openFiles(const QString& title, const QList<FileType>& types) override;
    std::optional<QString> saveFile(const QString& suggestedName, const FileType& type) override;

private:
    QStringList answer(Request request);
};

class FakeURLOpener final : public URLOpener {
public:
    std::vector<QUrl> openedURLs;
    std::vector<std::filesystem::path> revealedFiles;
    // What both calls report.
    bool succeeds = true;

    bool openURL(const QUrl& url) override;
    bool revealFile(const std::filesystem::path& file) override;
};

// Stands still until a test moves it.
class FakeClock final : public Clock {
public:
    ReferenceDate time{700'000'000};

    ReferenceDate now() const override { return time; }
    void advance(double seconds) { time = ReferenceDate(time.secondsSinceReferenceDate() + seconds); }
};

class FakeApplicationInformation final : public ApplicationInformation {
public:
    QString version = QStringLiteral("9.8.7");
    std::filesystem::path icon;

    QString versionText() const override { return version; }
    std::filesystem::path iconFile() const override { return icon; }
};

// A complete bundle of fakes with the given runner and QA folder. The pointers stay valid while
// the model that received the bundle lives.
struct TestServices {
    explicit TestServices(std::optional<std::filesystem::path> qaFolder, std::unique_ptr<BackgroundRunner> runner);

    ModelServices bundle;
    FakeFileDialogs* fileDialogs;
    FakeURLOpener* urlOpener;
    FakeClock* clock;
    FakeApplicationInformation* applicationInformation;
};

} // namespace vaskel::testing
