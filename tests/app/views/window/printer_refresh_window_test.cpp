// What the window shows of the refresh cycle: a queue that is not ready, a printing system that
// cannot be read, and settings files that changed since the baseline.
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/printer_row.h"
#include "app/views/window/printer_sidebar.h"
#include "app/views/window/safety_banner.h"
#include "app/views/window/window_header.h"
#include "printcore/cups_inspection_error.h"

#include "qstring_printer.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vaskel {
namespace {

using testing::FakePrintingSystem;
using testing::Shell;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// Replaces the fake's queue source with one that reports each named queue as idle. Each queue is
// stamped with the sample time of its idle telemetry, so the queue reading and the telemetry have
// the same age.
void serveQueues(FakePrintingSystem& printing, const QStringList& names)
{
    printing.queues = [names] {
        std::vector<PrinterSnapshot> printers;
        for (const QString& name : names) {
            PrinterSnapshot printer;
            printer.name = name;
            printer.summary = QStringLiteral("is idle.  enabled since Mon 02 Mar 2026");
            printer.capturedAt = FakePrintingSystem::idleTelemetry(name).sampledAt;
            printers.push_back(printer);
        }
        return printers;
    };
}

// Tooltips may hold markup; parsing the tooltip through QTextDocument gives the text a user would
// read.
QString plainTextOf(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

class PrinterRefreshWindow : public testing::LanguageTest {};

// Each test below runs twice, once per message language.
VASKEL_PER_LANGUAGE(PrinterRefreshWindow);

TEST_P(PrinterRefreshWindow, ADisabledQueueIsNotReadyInTheSidebarAndThePrintButtonSaysWhy)
{
    Shell shell;
    serveQueues(shell.printingSystem, {"Canon_iPF9400", "Office_Plotter"});
    // Disabled telemetry gives the model's cached readiness a blocking reason. The sidebar and the
    // print button's tooltip must both show it verbatim.
    shell.printingSystem.telemetry = FakePrintingSystem::disabledTelemetry;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    settle();

    const auto readiness = shell.model.cachedNativePrintReadiness();
    ASSERT_TRUE(readiness && readiness->blockingReason);
    PrinterSidebar& sidebar = window.content().printerSidebar();
    EXPECT_TRUE(sidebar.notReadyLabel().isVisible());
    EXPECT_EQ(sidebar.notReadyReason().text(), *readiness->blockingReason);
    QPushButton& print = window.content().header().printButton();
    EXPECT_EQ(plainTextOf(print.toolTip()), *readiness->blockingReason);
    saveScreenshot(window, QStringLiteral("window-queue-not-ready"));

    // QToolTip offers no accessor for its label, so the visible top-level QTipLabel is searched
    // for to grab it.
    QToolTip::showText(print.mapToGlobal(print.rect().center()), print.toolTip(), &print);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            tip = widget;
        }
    }
    ASSERT_NE(tip, nullptr);
    saveScreenshot(*tip, QStringLiteral("print-tooltip-not-ready"));
    // Hiding the tip keeps it out of later tests' top-level widgets.
    QToolTip::hideText();
}

TEST_P(PrinterRefreshWindow, AFailedReadingKeepsTheQueuesInPlaceAndItsAlertLastsUntilAReadingSucceeds)
{
    Shell shell;
    serveQueues(shell.printingSystem, {"Canon_iPF9400"});
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    settle();
    PrinterSidebar& sidebar = window.content().printerSidebar();
    ASSERT_EQ(sidebar.rows().size(), 1u);
    // The row's position within the sidebar, compared after each failure to show that the failure
    // note does not push the queues down.
    const auto cardPlace = [&sidebar] { return sidebar.rows().front()->mapTo(&sidebar, QPoint(0, 0)); };
    const QPoint place = cardPlace();

    int reading = 0;
    // From here on every reading throws and numbers itself, so the error message shows whether the
    // alert follows the latest failure.
    shell.printingSystem.queues = [&reading]() -> std::vector<PrinterSnapshot> {
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("Cannot read local CUPS printers: lpstat: scheduler "
                                                                   "not responding (reading %1)")
                                                        .arg(++reading));
    };
    // Two failures in a row must update one alert box and never open a second one.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        shell.model.refresh();
        settle();
        EXPECT_TRUE(sidebar.refreshFailedNote().isVisible());
        // The note must be tall enough for its wrapped text at its current width.
        EXPECT_GE(sidebar.refreshFailedNote().height(),
                  sidebar.refreshFailedNote().heightForWidth(sidebar.refreshFailedNote().width()));
        EXPECT_EQ(sidebar.rows().size(), 1u);
        EXPECT_TRUE(sidebar.rows().front()->selected());
        EXPECT_EQ(cardPlace(), place) << "the note takes a place kept for it";
        ASSERT_NE(window.content().alert().box(), nullptr);
        EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1) << "the alert is updated, never stacked";
        EXPECT_EQ(window.content().alert().box()->informativeText(), *shell.model.errorMessage());
        EXPECT_TRUE(shell.model.errorMessage()->startsWith(text("打印机状态读取失败：", "Could not read printer status: ")));
        EXPECT_TRUE(shell.model.errorMessage()->endsWith(QStringLiteral("(reading %1)").arg(cycle)));
    }
    saveScreenshot(window, QStringLiteral("window-refresh-failed"));
    saveScreenshot(*window.content().alert().box(), QStringLiteral("alert-refresh-failed"));

    // The scheduler answers again: the alert about the outage closes by itself.
    serveQueues(shell.printingSystem, {"Canon_iPF9400"});
    // A successful reading clears the model's error, hides the note and closes the alert without
    // the user dismissing it.
    shell.model.refresh();
    settle();
    EXPECT_FALSE(sidebar.refreshFailedNote().isVisible());
    EXPECT_EQ(cardPlace(), place);
    EXPECT_EQ(shell.model.errorMessage(), std::nullopt);
    EXPECT_EQ(window.content().alert().box(), nullptr);
    saveScreenshot(window, QStringLiteral("window-refresh-recovered"));
}

TEST_P(PrinterRefreshWindow, TheBannerSaysWhenSettingsFilesChangedAfterTheBaseline)
{
    Shell shell;
    // The settings file exists before the window is built, so the first reading records its
    // fingerprint as the baseline.
    std::filesystem::create_directories(shell.home() / ".cups");
    std::ofstream(shell.home() / ".cups" / "lpoptions") << "Default Canon_iPF9400\n";
    serveQueues(shell.printingSystem, {"Canon_iPF9400"});
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    settle();
    SafetyBanner& banner = window.content().banner();
    EXPECT_EQ(banner.protectionMessage().text(),
              text("已记录现有本机设置指纹；不会写入或恢复驱动设置。",
                   "Existing local settings fingerprints were recorded. Driver settings are not written or restored."));

    // Appending a line changes the file after the baseline. The next refresh reports the change,
    // and the banner switches to the changed message.
    std::ofstream(shell.home() / ".cups" / "lpoptions", std::ios::app) << "Resolution=1200dpi\n";
    shell.model.refresh();
    settle();
    EXPECT_EQ(banner.protectionMessage().text(),
              text("检测到本机设置文件变化，请复核佳能设置；应用不会自动恢复或覆盖。",
                   "Local settings files have changed. Review the Canon settings; the app will not restore or "
                   "overwrite them automatically."));
    // The changed file is reported by its full native path.
    EXPECT_EQ(shell.model.protectionChanges(),
              QStringList{QString::fromStdString((shell.home() / ".cups" / "lpoptions").native())});
    saveScreenshot(window, QStringLiteral("window-settings-changed"));
}

} // namespace
} // namespace vaskel
