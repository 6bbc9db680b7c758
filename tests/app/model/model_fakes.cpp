#include "model_fakes.h"

namespace vaskel::testing {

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
    return files.isEmpty() ? std::nullopt : std::optional(files.first());
}

QStringList FakeFileDialogs::openFiles(const QString& title, const QList<FileType>& types)
{
    return answer({Kind::openFiles, title, types, {}});
}

std::optional<QString> FakeFileDialogs::saveFile(const QString& suggestedName, const FileType& type)
{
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
    snapshot.sampledAt = FakeClock().time;
    snapshot.queueState = 3;
    snapshot.isAcceptingJobs = true;
    return snapshot;
}

PrinterTelemetrySnapshot FakePrintingSystem::disabledTelemetry(const QString& queueName)
{
    PrinterTelemetrySnapshot snapshot = idleTelemetry(queueName);
    snapshot.queueState = 5;
    snapshot.queueMessage = QStringLiteral("Cutter open");
    snapshot.queueReasons = {QStringLiteral("paused")};
    return snapshot;
}

std::vector<PrinterSnapshot> FakePrintingSystem::discover(std::stop_token) const
{
    ++discoveries;
    return queues();
}

PrinterTelemetrySnapshot FakePrintingSystem::readTelemetry(const QString& queueName, std::stop_token) const
{
    telemetryRequests.append(queueName);
    return telemetry(queueName);
}

std::map<QString, Size> FakePrintingSystem::readPaperGeometry(const QString& queueName) const
{
    paperGeometryRequests.append(queueName);
    return paperGeometry(queueName);
}

TestServices::TestServices(std::optional<std::filesystem::path> qaFolder, std::unique_ptr<BackgroundRunner> runner)
{
    auto dialogs = std::make_unique<FakeFileDialogs>();
    auto opener = std::make_unique<FakeURLOpener>();
    auto fakeClock = std::make_unique<FakeClock>();
    auto information = std::make_unique<FakeApplicationInformation>();
    auto printing = std::make_unique<FakePrintingSystem>();
    fileDialogs = dialogs.get();
    urlOpener = opener.get();
    clock = fakeClock.get();
    applicationInformation = information.get();
    printingSystem = printing.get();
    bundle.fileDialogs = std::move(dialogs);
    bundle.urlOpener = std::move(opener);
    bundle.clock = std::move(fakeClock);
    bundle.applicationInformation = std::move(information);
    bundle.runner = std::move(runner);
    bundle.printingSystem = std::move(printing);
    bundle.monitorLauncher = MonitorLauncher(std::vector<std::filesystem::path>());
    bundle.settingsPaths = {.home = "/nonexistent/vaskel-test/home", .cupsConfiguration = "/nonexistent/vaskel-test/cups"};
    bundle.qaFolder = std::move(qaFolder);
}

} // namespace vaskel::testing
