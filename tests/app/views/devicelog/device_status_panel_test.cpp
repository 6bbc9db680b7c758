#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/devicelog/device_status_panel.h"
#include "app/views/widgets/time_of_day.h"
#include "printcore/printer_telemetry_error.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::FakePrintingSystem;
using testing::ManualRunner;
using testing::Shell;
using testing::ShownView;
using testing::fitHeight;
using testing::outsideMarkup;
using testing::saveScreenshot;
using testing::settle;

PrinterMarkerTelemetry marker(std::int64_t index, std::optional<QString> name, std::optional<std::int64_t> level)
{
    PrinterMarkerTelemetry result;
    result.index = index;
    result.name = std::move(name);
    result.level = level;
    return result;
}

PrinterSnapshot canon()
{
    PrinterSnapshot printer;
    printer.name = QStringLiteral("Canon_iPF9400");
    printer.summary = QStringLiteral("idle");
    return printer;
}

class DeviceStatusPanelTest : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(DeviceStatusPanelTest);

TEST_P(DeviceStatusPanelTest, TextsOfStatesCountsReasonsAndMarkers)
{
    struct StateCase {
        std::optional<std::int64_t> state;
        QString shown;
    };
    const StateCase states[] = {
        {3, text("空闲", "Idle")},
        {4, text("处理任务中", "Processing")},
        {5, text("停止", "Stopped")},
        {6, text("状态 6", "State 6")},
        {-1, text("状态 -1", "State -1")},
        {std::nullopt, text("未提供", "Not provided")},
    };
    for (const StateCase& testCase : states) {
        EXPECT_EQ(DeviceStatusText::queueState(testCase.state), testCase.shown);
    }
    EXPECT_EQ(DeviceStatusText::queuedJobs(0), "0");
    EXPECT_EQ(DeviceStatusText::queuedJobs(12345), "12345") << "no grouping";
    EXPECT_EQ(DeviceStatusText::queuedJobs(std::nullopt), text("未提供", "Not provided"));

    EXPECT_EQ(DeviceStatusText::reasonsLine({QStringLiteral("paused"), QStringLiteral("media-empty-error")}),
              text("队列报告：paused、media-empty-error", "Queue reports: paused, media-empty-error"));
    EXPECT_EQ(DeviceStatusText::reasonsLine({QStringLiteral("none")}), std::nullopt) << "IPP's word for no reasons";
    EXPECT_EQ(DeviceStatusText::reasonsLine({}), std::nullopt);

    struct MarkerCase {
        PrinterMarkerTelemetry marker;
        QString shown;
    };
    const MarkerCase markers[] = {
        {marker(0, std::nullopt, 42), text("耗材 1 · 42%", "Supply 1 · 42%")},
        {marker(3, QStringLiteral("Cyan"), -2), text("Cyan · 未知（-2）", "Cyan · Unknown (-2)")},
        {marker(1, QStringLiteral("Matte Black"), std::nullopt), text("Matte Black · 未提供", "Matte Black · Not provided")},
        {marker(2, QStringLiteral(""), 0), text(" · 0%", " · 0%")},
        {marker(4, QStringLiteral("Yellow"), 100), QStringLiteral("Yellow · 100%")},
    };
    for (const MarkerCase& testCase : markers) {
        EXPECT_EQ(DeviceStatusText::markerRow(testCase.marker), testCase.shown);
    }

    PrinterTelemetrySnapshot telemetry = FakePrintingSystem::idleTelemetry(QStringLiteral("Canon_iPF9400"));
    EXPECT_EQ(DeviceStatusText::sampleLine(telemetry), text("采样：", "Sampled: ") + vaskelDateTime(telemetry.sampledAt))
        << "no message, no separator";
    telemetry.queueMessage = QStringLiteral("Cutter open");
    EXPECT_EQ(DeviceStatusText::sampleLine(telemetry),
              text("采样：", "Sampled: ") + vaskelDateTime(telemetry.sampledAt) + " · Cutter open");
}

TEST_P(DeviceStatusPanelTest, WithoutAReadingTheNoteSaysWhyAndAReadingWinsOverAnError)
{
    Shell shell;
    ShownView<DeviceStatusPanel> window({1100, 700}, shell.model);
    DeviceStatusPanel& panel = window.view;
    EXPECT_TRUE(panel.noTelemetryLabel().isVisible());
    EXPECT_FALSE(panel.telemetryBlock().isVisible());
    EXPECT_EQ(panel.noTelemetryLabel().text(), text("尚未读取设备信息。", "Device information has not been read."));
    EXPECT_EQ(panel.noTelemetryLabel().textFormat(), Qt::PlainText);

    shell.printingSystem.queues = [] { return std::vector<PrinterSnapshot>{canon()}; };
    shell.printingSystem.telemetry = [](const QString&) -> PrinterTelemetrySnapshot {
        throw PrinterTelemetryError::unavailable(outsideMarkup);
    };
    shell.model.refresh();
    settle();
    ASSERT_TRUE(shell.model.telemetryError().has_value());
    EXPECT_TRUE(panel.noTelemetryLabel().isVisible());
    EXPECT_EQ(panel.noTelemetryLabel().text(), text("状态读取失败：", "Could not read status: ") + *shell.model.telemetryError());
    EXPECT_TRUE(panel.noTelemetryLabel().text().contains(outsideMarkup));
    fitHeight(panel);
    saveScreenshot(panel, QStringLiteral("device-status-error"));

    // A reading while the error is still held shows the reading alone.
    PrinterTelemetrySnapshot telemetry = FakePrintingSystem::disabledTelemetry(QStringLiteral("Canon_iPF9400"));
    telemetry.queuedJobCount = 0;
    VaskelModelTestAccess::setTelemetry(shell.model, telemetry);
    settle();
    ASSERT_TRUE(shell.model.telemetryError().has_value());
    EXPECT_FALSE(panel.noTelemetryLabel().isVisible());
    EXPECT_TRUE(panel.telemetryBlock().isVisible());
    EXPECT_EQ(panel.tileValue(0).text(), text("停止", "Stopped"));
    EXPECT_EQ(panel.tileValue(1).text(), "0");
    EXPECT_TRUE(panel.markersNote().isVisible());
    EXPECT_TRUE(panel.markerRows().empty());
}

TEST_P(DeviceStatusPanelTest, AReadingShowsTilesSampleReasonsAndOneRowPerMarker)
{
    Shell shell;
    ShownView<DeviceStatusPanel> window({1100, 700}, shell.model);
    DeviceStatusPanel& panel = window.view;
    PrinterTelemetrySnapshot telemetry = FakePrintingSystem::idleTelemetry(QStringLiteral("Canon_iPF9400"));
    telemetry.queueState = 4;
    telemetry.queuedJobCount = std::nullopt;
    telemetry.queueMessage = outsideMarkup;
    telemetry.queueReasons = {QStringLiteral("marker-supply-low-warning"), outsideMarkup};
    telemetry.markers = {marker(0, QStringLiteral("Photo Black"), 62), marker(1, outsideMarkup, 9), marker(2, std::nullopt, -2)};
    VaskelModelTestAccess::setTelemetry(shell.model, telemetry);
    settle();

    const QString titles[] = {text("队列状态", "Queue state"), text("待处理任务", "Queued jobs"),
                              text("维护墨盒", "Maintenance cartridge"), text("打印头", "Printhead")};
    const QString values[] = {text("处理任务中", "Processing"), text("未提供", "Not provided"), text("未提供", "Not provided"),
                              text("未提供", "Not provided")};
    for (int tile = 0; tile < DeviceStatusPanel::tileCount; ++tile) {
        EXPECT_EQ(panel.tileTitle(tile).text(), titles[tile]);
        EXPECT_EQ(panel.tileValue(tile).text(), values[tile]);
    }
    // The four tiles share the row.
    EXPECT_LE(std::abs(panel.tileTitle(0).parentWidget()->width() - panel.tileTitle(3).parentWidget()->width()), 1);
    EXPECT_EQ(panel.sampleLine().text(), DeviceStatusText::sampleLine(telemetry));
    EXPECT_TRUE(panel.reasonsLine().isVisible());
    EXPECT_EQ(panel.reasonsLine().text(), DeviceStatusText::reasonsLine(telemetry.queueReasons));
    EXPECT_FALSE(panel.markersNote().isVisible());
    ASSERT_EQ(panel.markerRows().size(), 3u);
    EXPECT_EQ(panel.markerRows()[0]->text(), text("Photo Black · 62%", "Photo Black · 62%"));
    EXPECT_EQ(panel.markerRows()[1]->text(), outsideMarkup + " · 9%");
    EXPECT_EQ(panel.markerRows()[2]->text(), text("耗材 3 · 未知（-2）", "Supply 3 · Unknown (-2)"));
    for (QLabel* label : {&panel.sampleLine(), &panel.reasonsLine(), panel.markerRows()[1]}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_LT(panel.markerRows()[0]->y(), panel.markerRows()[1]->y());
    fitHeight(panel);
    saveScreenshot(panel, QStringLiteral("device-status"));

    // Fewer markers, no reasons (as IPP says it) and no message: the rows follow, the reasons line
    // goes and the sample line ends with the time.
    telemetry.markers.resize(1);
    telemetry.queueReasons = {QStringLiteral("none")};
    telemetry.queueMessage.clear();
    VaskelModelTestAccess::setTelemetry(shell.model, telemetry);
    settle();
    EXPECT_EQ(panel.markerRows().size(), 1u);
    EXPECT_FALSE(panel.reasonsLine().isVisible());
    EXPECT_EQ(panel.sampleLine().text(), text("采样：", "Sampled: ") + vaskelDateTime(telemetry.sampledAt));
}

TEST_P(DeviceStatusPanelTest, RefreshRestsWhileARefreshRunsAndTheMonitorNever)
{
    auto manual = std::make_unique<ManualRunner>();
    ManualRunner& runner = *manual;
    Shell shell(std::move(manual));
    ShownView<DeviceStatusPanel> window({1100, 700}, shell.model);
    DeviceStatusPanel& panel = window.view;
    EXPECT_EQ(panel.refreshButton().text(), text("刷新", "Refresh"));
    EXPECT_EQ(panel.monitorButton().text(), text("打开佳能 Printmonitor", "Open Canon Printmonitor"));
    EXPECT_TRUE(panel.refreshButton().isEnabled());

    QTest::mouseClick(&panel.refreshButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(shell.model.refreshing());
    EXPECT_FALSE(panel.refreshButton().isEnabled());
    EXPECT_TRUE(panel.monitorButton().isEnabled());
    QTest::mouseClick(&panel.monitorButton(), Qt::LeftButton);
    EXPECT_EQ(shell.model.errorMessage(), text("未找到佳能 Printmonitor。", "Canon Printmonitor was not found."));

    runner.finishAll();
    settle();
    EXPECT_FALSE(shell.model.refreshing());
    EXPECT_TRUE(panel.refreshButton().isEnabled());
    EXPECT_EQ(shell.printingSystem.discoveries, 1);
}

} // namespace
} // namespace vaskel
