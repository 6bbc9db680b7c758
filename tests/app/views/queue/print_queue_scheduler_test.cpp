// The print queue tab over the program's own reading of a private print scheduler.
#include "cups_sandbox.h"
#include "model_fakes.h"
#include "test_runners.h"
#include "view_harness.h"

#include "app/views/queue/print_queue_tab.h"

#include "qstring_printer.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::CupsSandbox;

// The tests in this file run per language through the fixture below; the scheduler test compares
// only scheduler text, so its result should not depend on the language.
class PrintQueueSchedulerTest : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(PrintQueueSchedulerTest);

TEST_P(PrintQueueSchedulerTest, TheSelectedPrintersHeldJobIsListedAsTheSchedulerPrintedIt)
{
    // The real LocalPrintingSystem reads the shared sandbox scheduler through its address alone,
    // so the model sees the scheduler's own queue and job list rather than fakes.
    const CupsSandbox& sandbox = CupsSandbox::shared();
    const QTemporaryDir folder;
    testing::TestServices services(std::filesystem::path(folder.path().toStdString()),
                                   std::make_unique<testing::InlineRunner>());
    ToolLocations tools;
    tools.schedulerAddress = sandbox.schedulerAddress();
    services.bundle.printingSystem = std::make_unique<LocalPrintingSystem>(tools);
    VaskelModel model(std::move(services.bundle));
    // refresh reads the scheduler once; if the sandbox's PPD queue is not then the selection, the
    // assertion prints the model's error message to show why.
    model.refresh();
    ASSERT_EQ(model.selectedPrinterName(), CupsSandbox::ppdQueue) << model.errorMessage().value_or(QString()).toStdString();

    testing::ShownView<PrintQueueTab> window({1100, 600}, model);
    PrintQueueTab& tab = window.view;
    EXPECT_FALSE(tab.noPrinterLabel().isVisible());
    EXPECT_FALSE(tab.noJobsLabel().isVisible());
    ASSERT_EQ(tab.systemLines().size(), 1u);
    const QString line = tab.systemLines().front()->text();
    // The line is the job's raw scheduler text, shown unchanged; it begins with the queue name and
    // a dash.
    EXPECT_EQ(line, model.selectedPrinter()->jobs.front().rawLine);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Canon_iPF9400-"))) << line.toStdString();
    testing::saveScreenshot(tab, QStringLiteral("print-queue-held-job"));
}

} // namespace
} // namespace vaskel
