// Closing the window stops the model's background work: a request to the print scheduler under way
// then ends at once rather than at its time limit, so that neither the process nor the data
// folder's lock outlives the window while a scheduler keeps dripping its answer. Only a print
// being sent keeps the program on, and the data folder's lock then says so.
#include "app/model/thread_pool_runner.h"
#include "app/model/vaskel_model.h"

#include "faulty_scheduler.h"
#include "kit/pdf/pdf_writer.h"
#include "localization/data_folder_lock.h"
#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vaskel {
namespace {

using testing::FaultyScheduler;

// One ready queue, whose driver file comes from the scheduler the tools name.
class DriverFilesFrom final : public PrintingSystem {
public:
    explicit DriverFilesFrom(const ToolLocations& tools) : local_(tools) {}

    std::vector<PrinterSnapshot> discover(std::stop_token) const override
    {
        PrinterSnapshot queue;
        queue.name = FaultyScheduler::queue;
        return {queue};
    }
    PrinterTelemetrySnapshot readTelemetry(const QString& queueName, std::stop_token) const override
    {
        return testing::FakePrintingSystem::idleTelemetry(queueName);
    }
    std::map<QString, Size> readPaperGeometry(const QString& queueName, std::stop_token stop) const override
    {
        return local_.readPaperGeometry(queueName, std::move(stop));
    }

private:
    LocalPrintingSystem local_;
};

TEST(VaskelModelClose, AbandonsTheSchedulerRequestUnderWay)
{
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "the printer match of a print" : "the driver file of a refresh");
        const FaultyScheduler scheduler(FaultyScheduler::Behaviour::dribbledHeaderLine);
        const QTemporaryDir folder;
        testing::TestServices services(std::filesystem::path(folder.path().toStdString()),
                                       std::make_unique<ThreadPoolRunner>());
        ToolLocations tools;
        tools.schedulerAddress = scheduler.address();
        services.bundle.printingSystem = std::make_unique<DriverFilesFrom>(tools);
        services.bundle.nativePrinting = std::make_unique<LocalNativePrinting>(tools);
        auto model = std::make_unique<VaskelModel>(std::move(services.bundle));
        if (printing) {
            StagedJob job{
                .id = QUuid::createUuid(), .title = QStringLiteral("Roll"), .printerName = FaultyScheduler::queue};
            job.settings.widthMM = 1016;
            job.settings.heightMM = 762;
            PDFWriter(model->store()->pdfURL(job), 2880, 2160, job.title, QStringLiteral("Tests")).finish();
            model->printSavedJob(job);
        } else {
            model->refresh();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.requests() > 0; }, 30'000));

        model->stopBackgroundWork();
        // Far sooner than the request's own time limit of 30 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler.finishedConnections() == scheduler.connections(); }, 5'000));
        model.reset();
    }
}

// A print's job may still be created and withdrawn after the stop: a start refused meanwhile
// learns from the data folder's lock that the program is only finishing sending the print, and
// only then.
TEST(VaskelModelClose, APrintBeingSentIsRecordedInTheDataFolderLock)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case {
        const char* name;
        // Brings the print to the stage the window closes at.
        std::function<void(testing::ManualRunner&, testing::FakePrintDialogs&)> reach;
        bool recorded;
    };
    const Case cases[]{
        {"the print dialog open", [](testing::ManualRunner&, testing::FakePrintDialogs&) {}, false},
        {"the print being sent",
         [](testing::ManualRunner&, testing::FakePrintDialogs& dialogs) { dialogs.decide(JobOptions{}); }, true},
        {"the print sent",
         [](testing::ManualRunner& runner, testing::FakePrintDialogs& dialogs) {
             dialogs.decide(JobOptions{});
             runner.finishAll();
         },
         false},
    };
    for (const Case& theCase : cases) {
        SCOPED_TRACE(theCase.name);
        const QTemporaryDir folder;
        const std::filesystem::path qa = folder.path().toStdString();
        auto runner = std::make_unique<testing::ManualRunner>();
        testing::ManualRunner& manual = *runner;
        testing::TestServices services(qa, std::move(runner));
        std::optional<DataFolderLock> lock = DataFolderLock::take(qa);
        ASSERT_TRUE(lock);
        services.bundle.dataFolderLock = &*lock;
        testing::FakePrintDialogs& dialogs = *services.printDialogs;
        const QString usual = DataFolderLock::heldElsewhereMessage(qa);
        VaskelModel model(std::move(services.bundle));
        StagedJob job{.id = QUuid::createUuid(), .title = QStringLiteral("Roll"), .printerName = QStringLiteral("Own")};
        job.settings.widthMM = 1016;
        job.settings.heightMM = 762;
        model.printSavedJob(job);
        manual.finishAll();
        ASSERT_EQ(dialogs.opened.size(), 1u);
        theCase.reach(manual, dialogs);

        model.stopBackgroundWork();
        EXPECT_FALSE(DataFolderLock::take(qa));
        EXPECT_EQ(DataFolderLock::heldElsewhereMessage(qa),
                  theCase.recorded ? QStringLiteral("The velko print vaskel program using the data folder \"%1\" has "
                                                    "closed its window and is still finishing sending a print. It ends "
                                                    "by itself within 60 s: start again then; this start read and "
                                                    "changed no file.")
                                         .arg(folder.path())
                                   : usual);
    }
}

} // namespace
} // namespace vaskel
