#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/devicelog/device_log_view.h"
#include "app/views/devicelog/observation_card.h"
#include "app/views/devicelog/observation_log.h"
#include "app/views/devicelog/print_number_stepper.h"
#include "app/views/widgets/help_link.h"
#include "app/views/widgets/time_of_day.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/screenshot/screenshot_fixture.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace vaskel {
namespace {

using testing::Shell;
using testing::ShownView;
using testing::fitHeight;
using testing::outsideMarkup;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// A record made on 8 March 2023 at 14:05 local time.
PrintObservation observation(std::int64_t sequence, PrintObservationResult result, const QString& note)
{
    PrintObservation record;
    record.createdAt = ReferenceDate::fromDateTime(QDateTime(QDate(2023, 3, 8), QTime(14, 5, 30)));
    record.sequenceNumber = sequence;
    record.result = result;
    record.note = note;
    record.artwork = QStringLiteral("未指定作品");
    record.media = QStringLiteral("HP Professional Matte Canvas · J3E87B");
    record.preset = QStringLiteral("自定义");
    record.colorMode = QStringLiteral("交给佳能驱动管理颜色");
    return record;
}

class ObservationLogTest : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(ObservationLogTest);

TEST_P(ObservationLogTest, StepperShowsWhatTheModelHoldsAndWritesOnlyWhenPressed)
{
    Shell shell;
    ShownView<ObservationLog> window({1100, 900}, shell.model);
    PrintNumberStepper& stepper = window.view.stepper();
    struct Case {
        std::int64_t held;
        bool lower;
        bool higher;
    };
    for (const Case& testCase : {Case{1, false, true}, Case{2, true, true}, Case{7, true, true}, Case{9999, true, true},
                                 Case{10000, true, false}, Case{10001, true, false}}) {
        shell.model.setObservationSequence(testCase.held);
        settle();
        const QString number = QString::number(testCase.held);
        EXPECT_EQ(stepper.label().text(), text("本轮实物第 ", "Physical print ") + number + text(" 张", " in this run"));
        EXPECT_EQ(stepper.decreaseButton().isEnabled(), testCase.lower) << testCase.held;
        EXPECT_EQ(stepper.increaseButton().isEnabled(), testCase.higher) << testCase.held;
        EXPECT_EQ(shell.model.observationSequence(), testCase.held) << "showing never writes";
    }
    EXPECT_LE(stepper.width(), 320);

    // At 10001 only a press writes, and it writes the step within the range.
    QTest::mouseClick(&stepper.decreaseButton(), Qt::LeftButton);
    EXPECT_EQ(shell.model.observationSequence(), 10000);
    settle();
    QTest::mouseClick(&stepper.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(shell.model.observationSequence(), 10000) << "+ rests at 10000";
    QTest::mouseClick(&stepper.decreaseButton(), Qt::LeftButton);
    settle();
    QTest::mouseClick(&stepper.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(shell.model.observationSequence(), 10000);
    shell.model.setObservationSequence(2);
    settle();
    QTest::mouseClick(&stepper.decreaseButton(), Qt::LeftButton);
    EXPECT_EQ(shell.model.observationSequence(), 1);
}

TEST_P(ObservationLogTest, TwoRecordsStackNewestFirstAndKeepResultAndNote)
{
    Shell shell;
    ShownView<ObservationLog> window({1100, 900}, shell.model);
    ObservationLog& log = window.view;
    EXPECT_TRUE(log.cards().empty());
    shell.model.setObservationSequence(3);
    settle();
    ASSERT_EQ(log.resultPicker().count(), 3);
    EXPECT_EQ(log.resultPicker().itemText(0), text("颜色正常", "Color normal"));
    EXPECT_EQ(log.resultPicker().itemText(1), text("局部偏紫", "Local purple shift"));
    EXPECT_EQ(log.resultPicker().itemText(2), text("其他异常", "Other issue"));
    EXPECT_EQ(log.resultPicker().currentIndex(), 1) << "purple to begin with";
    EXPECT_EQ(log.noteField().text(), text("连续几张后出现，位置不固定", "Appears after several prints, in varying locations"));
    EXPECT_EQ(log.noteField().placeholderText(),
              text("位置、喷嘴检查结果、间隔等备注", "Position, nozzle-check results, intervals and other notes"));

    QTest::mouseClick(&log.recordButton(), Qt::LeftButton);
    settle();
    QTest::mouseClick(&log.recordButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(log.cards().size(), 2u);
    const QString purple = text("局部偏紫", "Local purple shift");
    EXPECT_TRUE(log.cards()[0]->titleLabel().text().startsWith(text("第 4 张 · ", "Print 4 · ") + purple + " · "))
        << log.cards()[0]->titleLabel().text().toStdString();
    EXPECT_TRUE(log.cards()[1]->titleLabel().text().startsWith(text("第 3 张 · ", "Print 3 · ") + purple + " · "));
    EXPECT_LT(log.cards()[0]->y(), log.cards()[1]->y());
    EXPECT_EQ(log.stepper().label().text(), text("本轮实物第 5 张", "Physical print 5 in this run"));
    EXPECT_EQ(log.resultPicker().currentIndex(), 1);
    EXPECT_EQ(log.noteField().text(), text("连续几张后出现，位置不固定", "Appears after several prints, in varying locations"));
    EXPECT_EQ(log.cards()[0]->detailLabel().text(),
              text("未指定作品 · HP Professional Matte Canvas · J3E87B · 自定义\n连续几张后出现，位置不固定",
                   "未指定作品 · HP Professional Matte Canvas · J3E87B · 自定义\nAppears after several prints, in "
                   "varying locations"));
    EXPECT_EQ(shell.model.message(),
              text("已记录实物观察；本地排队和空闲状态不计为打印成功。",
                   "The physical observation was recorded. Local queuing or an idle status does not count as a "
                   "successful print."));
}

TEST_P(ObservationLogTest, PickerAndNoteWriteEveryChangeAndFollowTheModel)
{
    Shell shell;
    ShownView<ObservationLog> window({1100, 900}, shell.model);
    ObservationLog& log = window.view;
    ASSERT_TRUE(showActive(log));
    log.resultPicker().setFocus();
    QTest::keyClick(&log.resultPicker(), Qt::Key_Down);
    EXPECT_EQ(shell.model.observationResult(), PrintObservationResult::other);

    log.noteField().setFocus();
    const QString prefilled = shell.model.observationNote();
    log.noteField().clear();
    EXPECT_EQ(shell.model.observationNote(), prefilled) << "only the operator's keystrokes write";
    QTest::keyClick(&log.noteField(), Qt::Key_A);
    EXPECT_EQ(shell.model.observationNote(), "a");
    QTest::keyClick(&log.noteField(), Qt::Key_B);
    EXPECT_EQ(shell.model.observationNote(), "ab");
    QTest::keyClick(&log.noteField(), Qt::Key_Backspace);
    EXPECT_EQ(shell.model.observationNote(), "a");

    shell.model.setObservationResult(PrintObservationResult::normal);
    shell.model.setObservationNote(QStringLiteral("from the model"));
    settle();
    EXPECT_EQ(log.resultPicker().currentIndex(), 0);
    EXPECT_EQ(log.noteField().text(), "from the model");
}

TEST_P(ObservationLogTest, CardsShowStoredValuesAsStoredInEitherLanguage)
{
    Shell shell;
    ShownView<ObservationLog> window({1100, 900}, shell.model);
    ObservationLog& log = window.view;
    PrintObservation empty = observation(12, PrintObservationResult::normal, QString());
    PrintObservation markup = observation(13, PrintObservationResult::other, outsideMarkup + QStringLiteral("\n第二行"));
    markup.artwork = outsideMarkup;
    VaskelModelTestAccess::setObservations(shell.model, {markup, empty});
    settle();

    ASSERT_EQ(log.cards().size(), 2u);
    const QString date = vaskelDateTime(empty.createdAt);
    EXPECT_EQ(log.cards()[1]->titleLabel().text(), text("第 12 张 · 颜色正常 · ", "Print 12 · Color normal · ") + date);
    EXPECT_EQ(log.cards()[1]->detailLabel().text(), "未指定作品 · HP Professional Matte Canvas · J3E87B · 自定义\n")
        << "an empty note leaves an empty second line";
    EXPECT_EQ(log.cards()[0]->titleLabel().text(), text("第 13 张 · 其他异常 · ", "Print 13 · Other issue · ") + date);
    EXPECT_EQ(log.cards()[0]->detailLabel().text(),
              outsideMarkup + " · HP Professional Matte Canvas · J3E87B · 自定义\n" + outsideMarkup + "\n第二行");
    for (const ObservationCard* card : log.cards()) {
        EXPECT_EQ(card->titleLabel().textFormat(), Qt::PlainText);
        EXPECT_EQ(card->detailLabel().textFormat(), Qt::PlainText);
    }
    fitHeight(log);
    saveScreenshot(log, QStringLiteral("observation-log"));

    // A later list keeps the cards of the records still in it.
    ObservationCard* kept = log.cards()[1];
    VaskelModelTestAccess::setObservations(shell.model, {observation(14, PrintObservationResult::purple, QStringLiteral("new")), empty});
    settle();
    ASSERT_EQ(log.cards().size(), 2u);
    EXPECT_EQ(log.cards()[1], kept);
}

TEST_P(ObservationLogTest, GuideLinksAndExportGoOut)
{
    Shell shell;
    ShownView<ObservationLog> window({1100, 900}, shell.model);
    ObservationLog& log = window.view;
    EXPECT_EQ(log.nozzleCheckLink().text(), text("佳能喷嘴检查说明 ↗", "Canon nozzle-check guide ↗"));
    EXPECT_EQ(log.colourCalibrationLink().text(), text("佳能色彩校准说明 ↗", "Canon colour-calibration guide ↗"));
    QTest::mouseClick(&log.nozzleCheckLink(), Qt::LeftButton);
    QTest::mouseClick(&log.colourCalibrationLink(), Qt::LeftButton);
    EXPECT_EQ(shell.urlOpener.openedURLs, (std::vector<QUrl>{QUrl(QString::fromLatin1(HelpLinks::nozzleCheckGuide)),
                                                             QUrl(QString::fromLatin1(HelpLinks::colourCalibrationGuide))}));
    for (const QUrl& url : shell.urlOpener.openedURLs) {
        EXPECT_EQ(url.scheme(), "https");
    }

    EXPECT_EQ(log.exportButton().text(), text("导出诊断与观察记录…", "Export diagnostics && observations…"))
        << "the ampersand shows as it is";
    EXPECT_EQ(log.recordButton().text(), text("记录实物观察", "Record physical observation"));
    const BusyHold busy = shell.model.holdBusy();
    settle();
    EXPECT_TRUE(log.recordButton().isEnabled());
    EXPECT_TRUE(log.exportButton().isEnabled());
    QTest::mouseClick(&log.exportButton(), Qt::LeftButton);
    ASSERT_EQ(shell.fileDialogs.requests.size(), 1u);
    EXPECT_EQ(shell.fileDialogs.requests[0].suggestedName, "velko-print-vaskel-diagnostics.txt");
}

TEST_P(ObservationLogTest, AJournalThatCannotBeWrittenShowsTheErrorAndKeepsTheNumber)
{
    Shell shell;
    shell.model.setTab(3);
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ObservationLog& log = window.content().deviceLog().observationLog();
    const std::filesystem::path journal = shell.folder() / "print-observations.json";
    std::filesystem::create_directory(journal);
    shell.model.setObservationSequence(6);
    settle();

    QTest::mouseClick(&log.recordButton(), Qt::LeftButton);
    settle();

    EXPECT_EQ(shell.model.observationSequence(), 6);
    EXPECT_EQ(log.stepper().label().text(), text("本轮实物第 6 张", "Physical print 6 in this run"));
    EXPECT_TRUE(log.cards().empty());
    ASSERT_TRUE(shell.model.errorMessage().has_value());
    EXPECT_TRUE(shell.model.errorMessage()->contains(QStringLiteral("print-observations.json")));
    QMessageBox* alert = window.content().alert().box();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), *shell.model.errorMessage());
}

TEST_P(ObservationLogTest, TheLogTabShowsTheJournalFixtureUnderTheDeviceStatus)
{
    Shell shell(*ScreenshotFixture::named("journal"));
    shell.printingSystem.queues = [] {
        PrinterSnapshot printer;
        printer.name = QStringLiteral("Canon_iPF9400");
        printer.summary = QStringLiteral("printer Canon_iPF9400 is idle.");
        return std::vector<PrinterSnapshot>{printer};
    };
    shell.printingSystem.telemetry = [](const QString& queue) {
        PrinterTelemetrySnapshot telemetry = testing::FakePrintingSystem::idleTelemetry(queue);
        telemetry.queuedJobCount = 0;
        telemetry.queueReasons = {QStringLiteral("marker-supply-low-warning")};
        PrinterMarkerTelemetry photoBlack;
        photoBlack.name = QStringLiteral("Photo Black");
        photoBlack.level = 62;
        PrinterMarkerTelemetry matteBlack;
        matteBlack.index = 1;
        matteBlack.name = QStringLiteral("Matte Black");
        matteBlack.level = 9;
        telemetry.markers = {photoBlack, matteBlack};
        return telemetry;
    };
    shell.model.setTab(3);
    VaskelWindow& window = shell.window();
    window.resize(1440, 1640);
    ASSERT_TRUE(showActive(window));
    settle();

    DeviceLogView& log = window.content().deviceLog();
    ASSERT_TRUE(log.isVisible());
    ASSERT_EQ(log.observationLog().cards().size(), 2u);
    const ObservationCard& newest = *log.observationLog().cards()[0];
    const ObservationCard& chinese = *log.observationLog().cards()[1];
    EXPECT_TRUE(newest.titleLabel().text().startsWith(text("第 4 张 · 颜色正常 · ", "Print 4 · Color normal · ")));
    EXPECT_TRUE(chinese.titleLabel().text().startsWith(text("第 3 张 · 局部偏紫 · ", "Print 3 · Local purple shift · ")));
    EXPECT_EQ(chinese.detailLabel().text(), "未指定作品 · HP Professional Matte Canvas · J3E87B · 自定义\n右上角偏紫，喷嘴检查图案完整")
        << "stored values show as recorded";
    saveScreenshot(window, QStringLiteral("device-log-journal"));
}

TEST(VaskelDateTime, EachLanguageHasItsDateAndClock)
{
    const ReferenceDate afternoon = ReferenceDate::fromDateTime(QDateTime(QDate(2023, 3, 8), QTime(14, 5, 59)));
    // A plain space before the day period, never the narrow no-break space; minutes are cut.
    EXPECT_EQ(vaskelDateTime(afternoon, VaskelLanguage::english), "3/8/2023, 2:05 PM");
    EXPECT_EQ(vaskelDateTime(afternoon, VaskelLanguage::simplifiedChinese), "2023/3/8 14:05");
    const ReferenceDate morning = ReferenceDate::fromDateTime(QDateTime(QDate(2023, 12, 25), QTime(0, 7)));
    EXPECT_EQ(vaskelDateTime(morning, VaskelLanguage::english), "12/25/2023, 12:07 AM");
    EXPECT_EQ(vaskelDateTime(morning, VaskelLanguage::simplifiedChinese), "2023/12/25 00:07");
    EXPECT_EQ(vaskelDateTime(ReferenceDate(std::numeric_limits<double>::quiet_NaN()), VaskelLanguage::english), QString());
}

} // namespace
} // namespace vaskel
