// Closing the window stops the model's background work: a request to the print scheduler under way
// then ends at once rather than at its time limit, so that neither the process nor the data
// folder's lock outlives the window while a scheduler keeps dripping its answer.
#include "app/model/thread_pool_runner.h"
#include "app/model/vaskel_model.h"

#include "faulty_scheduler.h"
#include "kit/pdf/pdf_writer.h"
#include "model_fakes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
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

} // namespace
} // namespace vaskel
