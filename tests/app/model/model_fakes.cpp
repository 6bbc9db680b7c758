/*
 * Implements the headless fakes of the model's services. The file dialog fake records each
 * request, runs the test's whileOpen hook and answers from a queue. The printing fakes record
 * their calls and answer from the test's functions and flags. Native preparation builds a recorded
 * job and hands the model a handle that forwards to it, so the test keeps the job after the model
 * lets it go. TestServices makes every fake, keeps a raw pointer to each and moves ownership into
 * one ModelServices bundle.
 */
#include "model_fakes.h"

#include "kit/vaskel_error.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace vaskel::testing {

// Records the request and runs the hook before answering, so the hook sees the dialog as open; an
// empty answer or an empty queue is a cancel.
QStringList FakeFileDialogs::answer(Request request)
{
    requests.push_back(std::move(request));
    if (whileOpen) {
        whileOpen();
    }
    if (answers.empty()) {
        return {};
    }
    QStringList files = std::move(answers.front());
    answers.pop_front();
    return files;
}

std::optional<QString> FakeFileDialogs::openFile(const QString& title, const QList<FileType>& types)
{
    const QStringList files = answer({Kind::openFile, title, types, {}});
    // A single-file dialog takes only the first file of a multi-file answer.
    return files.isEmpty() ? std::nullopt : std::optional(files.first());
}

QStringList FakeFileDialogs::openFiles(const QString& title, const QList<FileType>& types)
{
    return answer({Kind::openFiles, title, types, {}});
}

std::optional<QString> FakeFileDialogs::saveFile(const QString& suggestedName, const FileType& type)
{
    // A save dialog carries no title; it records the suggested name and its one type.
    const QStringList files = answer({Kind::saveFile, {}, {type}, suggestedName});
    return files.isEmpty() ? std::nullopt : std::optional(files.first());
}

bool FakeURLOpener::openURL(const QUrl& url)
{
    openedURLs.push_back(url);
    return succeeds;
}

bool FakeURLOpener::revealFile(const std::filesystem::path& file)
{
    revealedFiles.push_back(file);
    return succeeds;
}

PrinterTelemetrySnapshot FakePrintingSystem::idleTelemetry(const QString& queueName)
{
    PrinterTelemetrySnapshot snapshot;
    snapshot.queueName = queueName;
    // Uses a newly made FakeClock, so the time is the clock's starting time, not any clock the
    // test has advanced.
    snapshot.sampledAt = FakeClock().time;
    snapshot.queueState = 3;
    snapshot.isAcceptingJobs = true;
    return snapshot;
}

PrinterTelemetrySnapshot FakePrintingSystem::disabledTelemetry(const QString& queueName)
{
    // Starts from the idle snapshot, so the queue name and sampling time match it.
    PrinterTelemetrySnapshot snapshot = idleTelemetry(queueName);
    snapshot.queueState = 5;
    snapshot.queueMessage = QStringLiteral("Cutter open");
    snapshot.queueReasons = {QStringLiteral("paused")};
    return snapshot;
}

std::vector<PrinterSnapshot> FakePrintingSystem::discover(std::stop_token) const
{
    // The method is const, so the counters and request lists are mutable.
    ++discoveries;
    return queues();
}

PrinterTelemetrySnapshot FakePrintingSystem::readTelemetry(const QString& queueName, std::stop_token) const
{
    telemetryRequests.append(queueName);
    return telemetry(queueName);
}

std::map<QString, Size> FakePrintingSystem::readPaperGeometry(const QString& queueName, std::stop_token) const
{
    paperGeometryRequests.append(queueName);
    return paperGeometry(queueName);
}

SubmittedPrint FakeNativePrintJob::submit(const JobOptions& options, std::stop_token)
{
    // The options are recorded before any refusal, so refused submissions still appear in
    // submissions.
    submissions.push_back(options);
    if (refusal) {
        throw VaskelError::invalid(*refusal);
    }
    // The job number is the 1-based count of submissions so far.
    return {int(submissions.size()), unconfirmed};
}

std::unique_ptr<NativePrintJob> FakeNativePrinting::prepare(const FileURL& pdf, const QString& queueName,
                                                            const QString& title,
                                                            std::optional<double> expectedWidthInches,
                                                            std::optional<double> expectedHeightInches,
                                                            std::stop_token) const
{
    // The request is recorded even when preparation is refused.
    requests.push_back({pdf, queueName, title, expectedWidthInches, expectedHeightInches});
    if (refusal) {
        throw VaskelError::invalid(*refusal);
    }
    auto job = std::make_shared<FakeNativePrintJob>();
    // Inches become points at 72 per inch, with 10 inches for a missing value; a 24 × 36 request
    // gives 1728 × 2592.
    job->paper = {expectedWidthInches.value_or(10) * 72, expectedHeightInches.value_or(10) * 72};
    job->queue = queueName;
    job->jobTitle = title;
    // The submission settings are copied when the job is made, so later changes to them reach only
    // later jobs.
    job->refusal = submissionRefusal;
    job->unconfirmed = submissionUnconfirmed;
    job->longestPage = longestPagePoints;
    jobs.push_back(job);
    // The model owns what it is given; the fake keeps the job through a handle of its own.
    struct Handle final : NativePrintJob {
        std::shared_ptr<FakeNativePrintJob> job;
        Size paperSizePoints() const override { return job->paperSizePoints(); }
        QString queueName() const override { return job->queueName(); }
        QString title() const override { return job->title(); }
        std::optional<double> longestPagePoints() const override { return job->longestPagePoints(); }
        SubmittedPrint submit(const JobOptions& options, std::stop_token stop) override
        {
            return job->submit(options, std::move(stop));
        }
    };
    // The model gets sole ownership of the handle; the shared job stays in jobs, so the test can
    // inspect it after the model drops the handle.
    auto handle = std::make_unique<Handle>();
    handle->job = job;
    return handle;
}

void FakePrintDialogs::open(PrintDialogRequest request, std::function<void(std::optional<JobOptions>)> decided)
{
    // The dialog stays open, with its callback stored, until decide is called.
    opened.push_back({std::move(request), std::move(decided)});
}

void FakePrintDialogs::decide(std::optional<JobOptions> options)
{
    // Released before it runs, as a real dialog's callback goes with its dialog.
    const auto decided = std::exchange(opened.back().decided, nullptr);
    decided(std::move(options));
}

TestServices::TestServices(std::optional<std::filesystem::path> qaFolder, std::unique_ptr<BackgroundRunner> runner)
{
    auto dialogs = std::make_unique<FakeFileDialogs>();
    auto opener = std::make_unique<FakeURLOpener>();
    auto fakeClock = std::make_unique<FakeClock>();
    auto information = std::make_unique<FakeApplicationInformation>();
    auto printing = std::make_unique<FakePrintingSystem>();
    auto submission = std::make_unique<FakeNativePrinting>();
    auto printDialogFake = std::make_unique<FakePrintDialogs>();
    // Raw pointers are taken before ownership moves into the bundle, so they stay valid while the
    // bundle's owner keeps the fakes.
    fileDialogs = dialogs.get();
    urlOpener = opener.get();
    clock = fakeClock.get();
    applicationInformation = information.get();
    printingSystem = printing.get();
    nativePrinting = submission.get();
    printDialogs = printDialogFake.get();
    bundle.fileDialogs = std::move(dialogs);
    bundle.urlOpener = std::move(opener);
    bundle.clock = std::move(fakeClock);
    bundle.applicationInformation = std::move(information);
    bundle.runner = std::move(runner);
    bundle.printingSystem = std::move(printing);
    bundle.nativePrinting = std::move(submission);
    bundle.printDialogs = std::move(printDialogFake);
    // Captures a copy of the shared counter, so the count can still be read after the bundle is
    // gone.
    bundle.endTextEditing = [count = textEditingEnded] { ++*count; };
    // Without a QA folder, the system's temporary path in file-system encoding is used.
    bundle.temporaryFolder = qaFolder.value_or(QFile::encodeName(QDir::tempPath()).toStdString());
    bundle.monitorLauncher = MonitorLauncher(std::vector<std::filesystem::path>());
    // These paths do not exist, so settings reads find no files.
    bundle.settingsPaths = {.home = "/nonexistent/vaskel-test/home", .cupsConfiguration = "/nonexistent/vaskel-test/cups"};
    bundle.qaFolder = std::move(qaFolder);
}

} // namespace vaskel::testing
