/*
 * Checks the printer sidebar on its own, against the shell's model and fake printing system. It
 * covers how rows present queues and pass selections back, which notes and reading line show
 * around a refresh, and that a refresh moves no row. It also covers when the not-ready note
 * appears and what the buttons say and do. Tests that must see a reading in progress give the
 * Shell a ManualRunner and end the reading with finishAll; the others use the Shell's default
 * runner. The time-of-day test checks the clock format of each language.
 */
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/widgets/time_of_day.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/printer_row.h"
#include "app/views/window/printer_sidebar.h"
#include "printcore/cups_inspection_error.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::FakePrintingSystem;
using testing::ManualRunner;
using testing::Shell;
using testing::ShownView;
using testing::placeIn;
using testing::saveScreenshot;
using testing::settle;

// A reading at 14:05:09 local time.
ReferenceDate afternoonReading()
{
    // Built from a local date and time, so the time of day shown is 14:05:09 in any time zone.
    return ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9)));
}

// Every test queue carries the same reading time, so its read-at label is predictable.
PrinterSnapshot queue(const QString& name, const QString& summary)
{
    PrinterSnapshot printer;
    printer.name = name;
    printer.summary = summary;
    printer.capturedAt = afternoonReading();
    return printer;
}

void serve(FakePrintingSystem& printing, std::vector<PrinterSnapshot> printers)
{
    // The snapshots are captured by value, so every reading returns the same list until serve is
    // called again.
    printing.queues = [printers] { return printers; };
}

class PrinterSidebarTest : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(PrinterSidebarTest);

TEST_P(PrinterSidebarTest, RowsShowQueuesReadablyAndAlwaysSelectTheirRawName)
{
    Shell shell;
    // The underscored name checks that the shown name is made readable while the raw name is what
    // gets selected. The second summary keeps its newline and tab.
    serve(shell.printingSystem, {queue("word_word", "printer word_word is idle.  enabled since Mon 02 Mar"),
                                 queue("Canon_iPF9400", "printer Canon_iPF9400 is idle.\n\tReady to print")});
    shell.model.refresh();
    ShownView<PrinterSidebar> window({240, 900}, shell.model);
    PrinterSidebar& sidebar = window.view;

    ASSERT_EQ(sidebar.rows().size(), 2u);
    PrinterRow& word = *sidebar.rows()[0];
    PrinterRow& canon = *sidebar.rows()[1];
    EXPECT_EQ(word.nameLabel().text(), "word word");
    EXPECT_EQ(word.nameLabel().textFormat(), Qt::PlainText);
    EXPECT_EQ(canon.summaryLabel().text(), "printer Canon_iPF9400 is idle.\n\tReady to print");
    EXPECT_EQ(canon.readAtLabel().text(), text("读取时间：", "Read at: ") + timeOfDayText(afternoonReading()));
    EXPECT_FALSE(word.selected());
    // The second queue starts selected without any click.
    EXPECT_TRUE(canon.selected());
    EXPECT_FALSE(sidebar.emptyListNote().isVisible());
    EXPECT_FALSE(sidebar.refreshFailedNote().isVisible());
    EXPECT_FALSE(sidebar.readingLine().isVisible());
    saveScreenshot(sidebar, QStringLiteral("printer-sidebar"));

    // The selected row lies on the accent at 12 %, the others on the background.
    const QImage image = sidebar.grab().toImage();
    const QPoint canonPoint = canon.mapTo(&sidebar, QPoint(4, canon.height() / 2));
    const QPoint wordPoint = word.mapTo(&sidebar, QPoint(4, word.height() / 2));
    const QColor background = VaskelTheme::background.color();
    const QColor accent = VaskelTheme::accent.color();
    const QColor selectedFill = image.pixelColor(canonPoint);
    EXPECT_EQ(image.pixelColor(wordPoint), background);
    // The fill is a 12 % blend of the accent over the background in each channel. For red, 46 +
    // 0.12 × (177 − 46) ≈ 61.7, with 1.5 allowed for rounding.
    EXPECT_NEAR(selectedFill.red(), background.red() + 0.12 * (accent.red() - background.red()), 1.5);
    EXPECT_NEAR(selectedFill.green(), background.green() + 0.12 * (accent.green() - background.green()), 1.5);
    // Column 0 of the selected row is its outline, drawn in the full accent colour.
    EXPECT_EQ(image.pixelColor(canon.mapTo(&sidebar, QPoint(0, canon.height() / 2))), accent) << "the outline";

    // A click anywhere in a row passes the queue's own name, also for the row already selected,
    // whose choices are then forgotten.
    QTest::mouseClick(&word.summaryLabel(), Qt::LeftButton);
    // The first click lands on a child label and the second near the row's bottom-right corner;
    // both must select the row.
    QTest::mouseClick(&word, Qt::LeftButton, {}, QPoint(word.width() - 3, word.height() - 3));
    // The raw name with its underscore reaches the model, not the text shown.
    EXPECT_EQ(shell.model.selectedPrinterName(), "word_word");
    settle();
    EXPECT_TRUE(word.selected());
    EXPECT_FALSE(canon.selected());
    // A change of selection reuses the existing row widgets instead of rebuilding them.
    EXPECT_EQ(sidebar.rows(), (std::vector<PrinterRow*>{&word, &canon})) << "rows are kept by name";
    shell.model.setQualityChoice(QStringLiteral("600dpi"));
    const int discoveries = shell.printingSystem.discoveries;
    // Clicking the row that is already selected clears its quality choice and starts one new
    // discovery.
    QTest::mouseClick(&word, Qt::LeftButton);
    EXPECT_EQ(shell.model.qualityChoice(), QString());
    EXPECT_EQ(shell.printingSystem.discoveries, discoveries + 1);

    // The keyboard reaches the rows too.
    QTest::keyClick(&canon, Qt::Key_Space);
    // A Space key sent to a row selects it, as a click does.
    EXPECT_EQ(shell.model.selectedPrinterName(), "Canon_iPF9400");
}

TEST_P(PrinterSidebarTest, RefreshNotesShowTogetherAndTheRefreshButtonRestsWhileAReadingRuns)
{
    // The ManualRunner holds each reading until finishAll, so the state while a reading runs can
    // be inspected. The reference stays usable after the move because the Shell takes ownership of
    // the runner.
    auto manual = std::make_unique<ManualRunner>();
    ManualRunner& runner = *manual;
    Shell shell(std::move(manual));
    shell.printingSystem.queues = []() -> std::vector<PrinterSnapshot> {
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: scheduler not responding"));
    };
    shell.model.refresh();
    // The first reading fails and leaves no rows, so both the failure note and the empty note
    // show.
    runner.finishAll();
    ShownView<PrinterSidebar> window({240, 900}, shell.model);
    PrinterSidebar& sidebar = window.view;
    EXPECT_TRUE(sidebar.refreshFailedNote().isVisible());
    EXPECT_TRUE(sidebar.emptyListNote().isVisible());
    EXPECT_FALSE(sidebar.readingLine().isVisible());
    EXPECT_TRUE(sidebar.refreshButton().isEnabled());
    EXPECT_EQ(sidebar.refreshFailedNote().text(),
              text("刷新失败。以下如有队列，显示的是上次读取记录。",
                   "Refresh failed. Any queues shown below are from the last successful reading."));

    QTest::mouseClick(&sidebar.refreshButton(), Qt::LeftButton);
    settle();
    // The click starts a reading that the manual runner keeps open.
    EXPECT_TRUE(shell.model.refreshing());
    EXPECT_TRUE(sidebar.readingLine().isVisible());
    EXPECT_TRUE(sidebar.refreshFailedNote().isVisible());
    EXPECT_TRUE(sidebar.emptyListNote().isVisible());
    EXPECT_FALSE(sidebar.refreshButton().isEnabled());
    // The failure note stays while the next reading runs; only a successful reading clears it.
    EXPECT_TRUE(sidebar.rows().empty());
    saveScreenshot(sidebar, QStringLiteral("printer-sidebar-notes"));

    serve(shell.printingSystem, {queue("Canon_iPF9400", "idle")});
    // This reading returns one queue, which hides both notes and re-enables the button.
    runner.finishAll();
    settle();
    EXPECT_FALSE(sidebar.readingLine().isVisible());
    EXPECT_FALSE(sidebar.refreshFailedNote().isVisible());
    EXPECT_FALSE(sidebar.emptyListNote().isVisible());
    EXPECT_TRUE(sidebar.refreshButton().isEnabled());
    EXPECT_EQ(sidebar.rows().size(), 1u);
}

TEST_P(PrinterSidebarTest, ARefreshMovesNothingUnderThePointer)
{
    auto manual = std::make_unique<ManualRunner>();
    ManualRunner& runner = *manual;
    Shell shell(std::move(manual));
    serve(shell.printingSystem, {queue("Canon_iPF9400", "idle"), queue("Office_Plotter", "idle")});
    shell.model.refresh();
    runner.finishAll();
    ShownView<PrinterSidebar> window({240, 900}, shell.model);
    PrinterSidebar& sidebar = window.view;
    ASSERT_EQ(sidebar.rows().size(), 2u);
    // Records the rectangles of both rows and of the monitor button in sidebar coordinates, to
    // compare them before, during and after a reading.
    const auto places = [&sidebar] {
        std::vector<QRect> rects;
        for (const QWidget* widget :
             std::initializer_list<const QWidget*>{sidebar.rows()[0], sidebar.rows()[1], &sidebar.monitorButton()}) {
            rects.push_back(placeIn(*widget, sidebar));
        }
        return rects;
    };
    const std::vector<QRect> before = places();
    EXPECT_FALSE(sidebar.readingLine().isVisible());

    // Each refresh, the one every 30 seconds too, shows the reading line for as long as it runs.
    shell.model.refresh();
    settle();
    ASSERT_TRUE(sidebar.readingLine().isVisible());
    // The reading line uses space kept above the rows, so nothing moves when it appears.
    EXPECT_EQ(places(), before);
    const QRect reading = placeIn(sidebar.readingLine(), sidebar);
    EXPECT_LE(reading.bottom(), before.front().top()) << "the line lies above the queues";
    saveScreenshot(sidebar, QStringLiteral("printer-sidebar-refreshing"));

    // A click aimed at a queue before the reading began, near its top, still selects that queue.
    const QPoint aim = before[1].topLeft() + QPoint(8, 4);
    // The point 8 by 4 pixels inside the second row's original top-left corner must still hit that
    // row or one of its children.
    QWidget* aimedAt = sidebar.childAt(aim);
    ASSERT_NE(aimedAt, nullptr);
    // The click goes to whichever child is under the point, with the point mapped into that
    // child's coordinates.
    QTest::mouseClick(aimedAt, Qt::LeftButton, {}, aimedAt->mapFrom(&sidebar, aim));
    EXPECT_EQ(shell.model.selectedPrinterName(), "Office_Plotter");

    runner.finishAll();
    settle();
    EXPECT_FALSE(sidebar.readingLine().isVisible());
    EXPECT_EQ(places(), before);
}

TEST_P(PrinterSidebarTest, BeforeTheFirstReadingEndsTheSidebarIsReadingNotEmpty)
{
    struct Case {
        const char* name;
        std::function<std::vector<PrinterSnapshot>()> queues;
        bool failed;
    };
    // An empty answer and a failure are both tried; before and during the first reading, either
    // one shows the reading line and not the empty note.
    const Case cases[] = {
        {"no queues", [] { return std::vector<PrinterSnapshot>(); }, false},
        {"failed", []() -> std::vector<PrinterSnapshot> {
             throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: scheduler not responding"));
         }, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto manual = std::make_unique<ManualRunner>();
        ManualRunner& runner = *manual;
        Shell shell(std::move(manual));
        shell.printingSystem.queues = testCase.queues;
        ShownView<PrinterSidebar> window({240, 900}, shell.model);
        PrinterSidebar& sidebar = window.view;
        // The reading line shows even though no reading has started yet.
        EXPECT_TRUE(sidebar.readingLine().isVisible()) << "before any reading started";
        EXPECT_FALSE(sidebar.emptyListNote().isVisible());
        saveScreenshot(sidebar, QStringLiteral("printer-sidebar-first-reading"));

        shell.model.refresh();
        settle();
        EXPECT_TRUE(sidebar.readingLine().isVisible());
        EXPECT_FALSE(sidebar.emptyListNote().isVisible()) << "while the first reading runs";

        runner.finishAll();
        settle();
        EXPECT_FALSE(sidebar.readingLine().isVisible());
        EXPECT_TRUE(sidebar.emptyListNote().isVisible());
        // Only the failed case adds the failure note to the empty note.
        EXPECT_EQ(sidebar.refreshFailedNote().isVisible(), testCase.failed);
    }
}

TEST_P(PrinterSidebarTest, NotReadyNoteOnlyForRecentTelemetryOfTheSelectedQueueJudgedNotReady)
{
    Shell shell;
    serve(shell.printingSystem, {queue("Canon_iPF9400", "printer Canon_iPF9400 disabled since Mon 02 Mar -\n\tCutter open")});
    shell.printingSystem.telemetry = FakePrintingSystem::disabledTelemetry;
    shell.model.refresh();
    ShownView<PrinterSidebar> window({240, 900}, shell.model);
    PrinterSidebar& sidebar = window.view;
    const auto readiness = shell.model.cachedNativePrintReadiness();
    ASSERT_TRUE(readiness && readiness->blockingReason);
    EXPECT_TRUE(sidebar.notReadyLabel().isVisible());
    EXPECT_TRUE(sidebar.notReadyReason().isVisible());
    EXPECT_EQ(sidebar.notReadyReason().text(), *readiness->blockingReason);
    EXPECT_EQ(sidebar.notReadyReason().textFormat(), Qt::PlainText);
    saveScreenshot(sidebar, QStringLiteral("printer-sidebar-not-ready"));

    struct Case {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    // The cases run in order on one shell, each starting from the state the previous one left. The
    // clock moves 45 seconds, where the note still shows, then one second more, where it no longer
    // does, then back 46 seconds to fresh. Then another queue is selected, and finally the first
    // queue returns with idle telemetry.
    const Case cases[] = {
        {"45 seconds old", [&] { shell.clock.advance(45); }, true},
        {"46 seconds old", [&] { shell.clock.advance(1); }, false},
        {"fresh again", [&] { shell.clock.advance(-46); }, true},
        {"another queue's", [&] { VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("Other")); }, false},
        {"ready", [&] {
             VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("Canon_iPF9400"));
             VaskelModelTestAccess::setTelemetry(shell.model, FakePrintingSystem::idleTelemetry(QStringLiteral("Canon_iPF9400")));
         }, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.change();
        // The model's clock does not announce itself; the next telemetry change does.
        VaskelModelTestAccess::setTelemetry(shell.model, shell.model.telemetry());
        settle();
        EXPECT_EQ(sidebar.notReadyLabel().isVisible(), testCase.shown);
        EXPECT_EQ(sidebar.notReadyReason().isVisible(), testCase.shown);
    }
}

TEST_P(PrinterSidebarTest, ButtonsSayWhatTheyDo)
{
    Shell shell;
    ShownView<PrinterSidebar> window({240, 900}, shell.model);
    PrinterSidebar& sidebar = window.view;
    // The refresh button shows only an icon, so its accessible name and tooltip carry its meaning.
    EXPECT_TRUE(sidebar.refreshButton().text().isEmpty());
    EXPECT_EQ(sidebar.refreshButton().accessibleName(), text("刷新打印机", "Refresh printers"));
    QTextDocument tooltip;
    tooltip.setHtml(sidebar.refreshButton().toolTip());
    EXPECT_EQ(tooltip.toPlainText(), text("只读刷新本地 CUPS 队列", "Refresh local CUPS queues without changing settings"));
    const int discoveries = shell.printingSystem.discoveries;
    // One click starts exactly one discovery.
    QTest::mouseClick(&sidebar.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(shell.printingSystem.discoveries, discoveries + 1);

    EXPECT_EQ(sidebar.monitorButton().text(), text("打开佳能监控", "Open Canon monitor"));
    QTest::mouseClick(&sidebar.monitorButton(), Qt::LeftButton);
    // The test shell has no monitor program, so the click reports through the model's error
    // message that none was found.
    EXPECT_EQ(shell.model.errorMessage(), text("未找到佳能 Printmonitor。", "Canon Printmonitor was not found."));
}

TEST(TimeOfDay, EachLanguageHasItsClock)
{
    // The reading was built from local time, so converting it back gives 14:05:09 in any time
    // zone; the assertion guards the rest of the test.
    const QTime local = afternoonReading().toDateTime().toLocalTime().time();
    ASSERT_EQ(local, QTime(14, 5, 9));
    // A plain space before the day period, never the narrow no-break space.
    EXPECT_EQ(timeOfDayText(afternoonReading(), VaskelLanguage::english), "2:05:09 PM");
    EXPECT_EQ(timeOfDayText(afternoonReading(), VaskelLanguage::simplifiedChinese), "14:05:09");
    // Seven past midnight shows as 12 on the 12-hour English clock and as 00 on the 24-hour
    // Chinese clock.
    const ReferenceDate morning = ReferenceDate::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(0, 7, 0)));
    EXPECT_EQ(timeOfDayText(morning, VaskelLanguage::english), "12:07:00 AM");
    EXPECT_EQ(timeOfDayText(morning, VaskelLanguage::simplifiedChinese), "00:07:00");
    // A reference date of infinity has no time of day and gives an empty string.
    EXPECT_EQ(timeOfDayText(ReferenceDate(std::numeric_limits<double>::infinity()), VaskelLanguage::english), QString());
}

} // namespace
} // namespace vaskel
