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

// Answers from the test's functions and records every request. Its calls come from work
// functions, so with the inline or the manual runner they run on the test's thread.
class FakePrintingSystem final : public PrintingSystem {
public:
    // No queues unless a test says otherwise; a function may throw to make the call fail.
    std::function<std::vector<PrinterSnapshot>()> queues = [] { return std::vector<PrinterSnapshot>(); };
    // By default an idle queue that accepts jobs, sampled at FakeClock's starting time.
    std::function<PrinterTelemetrySnapshot(const QString& queueName)> telemetry = idleTelemetry;
    // By default one A4 size.
    std::function<std::map<QString, Size>(const QString& queueName)> paperGeometry = [](const QString&) {
        return std::map<QString, Size>{{QStringLiteral("A4"), {595, 842}}};
    };

    mutable int discoveries = 0;
    mutable QStringList telemetryRequests;
    mutable QStringList paperGeometryRequests;

    static PrinterTelemetrySnapshot idleTelemetry(const QString& queueName);
    // Sampled as idleTelemetry, of a queue disabled with the message "Cutter open".
    static PrinterTelemetrySnapshot disabledTelemetry(const QString& queueName);

    std::vector<PrinterSnapshot> discover(std::stop_token stop) const override;
    PrinterTelemetrySnapshot readTelemetry(const QString& queueName, std::stop_token stop) const override;
    std::map<QString, Size> readPaperGeometry(const QString& queueName, std::stop_token stop) const override;
};

// A checked print as FakeNativePrinting makes it; records what it was asked to send.
class FakeNativePrintJob final : public NativePrintJob {
public:
    Size paper;
    QString queue;
    QString jobTitle;
    std::optional<double> longestPage;
    // Throws instead of sending when set (a VaskelError with this text).
    std::optional<QString> refusal;
    // Sends, but the scheduler did not confirm it, for this reason, when set.
    std::optional<QString> unconfirmed;
    // The options of each submission, in order.
    std::vector<JobOptions> submissions;

    Size paperSizePoints() const override { return paper; }
    QString queueName() const override { return queue; }
    QString title() const override { return jobTitle; }
    std::optional<double> longestPagePoints() const override { return longestPage; }
    SubmittedPrint submit(const JobOptions& options, std::stop_token stop) override;
};

// Prepares prints without reading the PDF or asking a scheduler, and records every request. Its
// calls come from work functions, so with the inline or the manual runner they run on the test's
// thread.
class FakeNativePrinting final : public NativePrinting {
public:
    struct Request {
        FileURL pdf;
        QString queueName;
        QString title;
        std::optional<double> expectedWidthInches;
        std::optional<double> expectedHeightInches;
    };

    mutable std::vector<Request> requests;
    // Throws instead of preparing when set (a VaskelError with this text).
    std::optional<QString> refusal;
    // The submissions' refusal for the jobs made from now on.
    std::optional<QString> submissionRefusal;
    // Why the scheduler did not confirm the submissions of the jobs made from now on.
    std::optional<QString> submissionUnconfirmed;
    // The longest page of the queues of the jobs made from now on, in points.
    std::optional<double> longestPagePoints;
    // The jobs made, in order; they live as long as this fake.
    mutable std::vector<std::shared_ptr<FakeNativePrintJob>> jobs;

    std::unique_ptr<NativePrintJob> prepare(const FileURL& pdf, const QString& queueName, const QString& title,
                                            std::optional<double> expectedWidthInches,
                                            std::optional<double> expectedHeightInches,
                                            std::stop_token stop) const override;
};

// Keeps each dialog open until the test decides it.
class FakePrintDialogs final : public PrintDialogs {
public:
    struct Opened {
        PrintDialogRequest request;
        std::function<void(std::optional<JobOptions>)> decided;
    };

    std::vector<Opened> opened;

    void open(PrintDialogRequest request, std::function<void(std::optional<JobOptions>)> decided) override;
    // Decides the last dialog opened: Print with `options`, or Cancel with nothing.
    void decide(std::optional<JobOptions> options);
};

// A complete bundle of fakes with the given runner and QA folder. The pointers stay valid while
// the model that received the bundle lives. No monitor application is installed, the settings
// files lie in folders that do not exist, the end of text editing is counted and a print's
// temporary folder is made in the QA folder (the system's temporary folder without one).
struct TestServices {
    explicit TestServices(std::optional<std::filesystem::path> qaFolder, std::unique_ptr<BackgroundRunner> runner);

    ModelServices bundle;
    FakeFileDialogs* fileDialogs;
    FakeURLOpener* urlOpener;
    FakeClock* clock;
    FakeApplicationInformation* applicationInformation;
    FakePrintingSystem* printingSystem;
    FakeNativePrinting* nativePrinting;
    FakePrintDialogs* printDialogs;
    std::shared_ptr<int> textEditingEnded = std::make_shared<int>(0);
};

} // namespace vaskel::testing
