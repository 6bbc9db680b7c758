#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/diagnostics/diagnostics_tab.h"
#include "app/views/diagnostics/report_text.h"
#include "app/views/widgets/help_link.h"
#include "app/views/window/content_view.h"

#include "qstring_printer.h"
#include "test_files.h"
#include "vaskel_model_test_access.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace vaskel {
namespace {

using testing::Shell;
using testing::fileBytes;
using testing::outsideMarkup;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// A selected queue whose status text is outside markup, with options, and a journal of `records`.
void fill(Shell& shell, int records)
{
    PrinterSnapshot printer;
    printer.name = QStringLiteral("Canon_iPF9400");
    printer.summary = outsideMarkup;
    printer.deviceURI = QStringLiteral("ipp://operator:s3cret@plotter.local:631/ipp/print");
    printer.options = {{QStringLiteral("Resolution"), QStringLiteral("Print Quality"),
                        {QStringLiteral("300dpi"), QStringLiteral("600dpi")}, QStringLiteral("600dpi")}};
    shell.printingSystem.queues = [printer] { return std::vector<PrinterSnapshot>{printer}; };
    shell.model.refresh();
    std::vector<PrintObservation> observations;
    for (int record = records; record > 0; --record) {
        PrintObservation observation;
        observation.createdAt = ReferenceDate(700'000'000.0 + record * 60);
        observation.sequenceNumber = record;
        observation.result = record % 2 ? PrintObservationResult::purple : PrintObservationResult::normal;
        observation.note = QStringLiteral("右上角 %1").arg(record);
        observation.artwork = QStringLiteral("harbour dusk.tif");
        observation.media = QStringLiteral("HP Professional Matte Canvas · J3E87B");
        observation.preset = QStringLiteral("自定义");
        observation.colorMode = QStringLiteral("交给佳能驱动管理颜色");
        observations.push_back(observation);
    }
    VaskelModelTestAccess::setObservations(shell.model, std::move(observations));
}

QScrollArea& scrollAreaAround(QWidget& content)
{
    return *qobject_cast<QScrollArea*>(content.parentWidget()->parentWidget()->parentWidget());
}

class DiagnosticsTabTest : public testing::LanguageTest {
protected:
    // The window on the diagnostics tab over a queue and a journal of `records`.
    DiagnosticsTab& openWith(int records)
    {
        fill(shell, records);
        shell.model.setTab(2);
        EXPECT_TRUE(showActive(shell.window()));
        settle();
        return shell.window().content().diagnosticsTab();
    }

    Shell shell;
};

VASKEL_PER_LANGUAGE(DiagnosticsTabTest);

TEST_P(DiagnosticsTabTest, ReportBoxHoldsTheModelsTextAndExportWritesTheSame)
{
    DiagnosticsTab& tab = openWith(2);
    ReportText& report = tab.report();
    EXPECT_EQ(report.text(), shell.model.diagnosticText());
    EXPECT_EQ(report.toPlainText(), report.text()) << "shown literally";
    EXPECT_TRUE(report.text().contains(outsideMarkup));
    EXPECT_TRUE(report.text().contains(QStringLiteral("ipp://operator:***@plotter.local")));
    EXPECT_FALSE(report.text().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(report.font().pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(report.font()).fixedPitch());
    EXPECT_TRUE(report.textInteractionFlags().testFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    saveScreenshot(shell.window(), QStringLiteral("diagnostics-tab"));

    const std::filesystem::path target = shell.folder() / "report.txt";
    shell.fileDialogs.answers.push_back({QString::fromStdString(target.string())});
    EXPECT_EQ(tab.exportButton().text(), text("导出诊断…", "Export diagnostics…"));
    const BusyHold busy = shell.model.holdBusy();
    settle();
    EXPECT_TRUE(tab.exportButton().isEnabled());
    QTest::mouseClick(&tab.exportButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(fileBytes(target), report.text().toUtf8().toStdString());
}

TEST_P(DiagnosticsTabTest, CopyingTheWholeReportKeepsItsLineBreaks)
{
    ReportText& report = openWith(1).report();
    report.setFocus();
    QTest::keySequence(&report, QKeySequence::SelectAll);
    QTest::keySequence(&report, QKeySequence::Copy);
    // The selection marks line breaks as paragraph separators; the copy turns them back.
    EXPECT_EQ(report.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'), shell.model.diagnosticText());
    EXPECT_EQ(QApplication::clipboard()->text(), shell.model.diagnosticText());
}

TEST_P(DiagnosticsTabTest, ALongReportGrowsTheBoxAndScrollsTheTab)
{
    DiagnosticsTab& tab = openWith(2);
    QScrollArea& area = scrollAreaAround(tab);
    const int shortHeight = tab.report().height();

    // One word longer than any line, too.
    fill(shell, 200);
    std::vector<PrintObservation> observations = shell.model.observations();
    observations.front().note = QString(400, u'x');
    VaskelModelTestAccess::setObservations(shell.model, std::move(observations));
    settle();
    ReportText& report = tab.report();
    EXPECT_EQ(report.text(), shell.model.diagnosticText());
    // The scroll area takes the page's new height at a later turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&report] { return report.height() >= report.heightForWidth(report.width()); }))
        << "the box shows every line";
    EXPECT_GT(report.height(), 10 * shortHeight);
    EXPECT_EQ(report.verticalScrollBar()->maximum(), 0) << "the box never scrolls by itself";
    EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
    EXPECT_LE(tab.width(), area.viewport()->width()) << "nothing reaches beyond the tab's width";
}

TEST_P(DiagnosticsTabTest, TheReportIsComposedOnlyWhileTheTabIsShown)
{
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    DiagnosticsTab& tab = window.content().diagnosticsTab();
    shell.model.setTab(2);
    settle();
    const QString first = tab.report().text();
    EXPECT_EQ(first, shell.model.diagnosticText());

    shell.model.setTab(0);
    settle();
    fill(shell, 1);
    shell.clock.advance(3600);
    settle();
    EXPECT_EQ(tab.report().text(), first) << "a hidden tab composes nothing";

    shell.model.setTab(2);
    settle();
    EXPECT_EQ(tab.report().text(), shell.model.diagnosticText()) << "the time of showing it too";
    EXPECT_NE(tab.report().text(), first);
}

TEST_P(DiagnosticsTabTest, TextsAndLinks)
{
    DiagnosticsTab tab(shell.model);
    tab.resize(900, 900);
    tab.show();
    settle();
    EXPECT_EQ(tab.manualLink().text(), text("佳能 iPF9400 原始手册 ↗", "Canon iPF9400 original manual ↗"));
    EXPECT_EQ(tab.optionsGuideLink().text(), text("CUPS 选项说明 ↗", "CUPS options guide ↗"));
    QTest::mouseClick(&tab.manualLink(), Qt::LeftButton);
    tab.optionsGuideLink().setFocus();
    QTest::keyClick(&tab.optionsGuideLink(), Qt::Key_Space);
    EXPECT_EQ(shell.urlOpener.openedURLs, (std::vector<QUrl>{QUrl(QString::fromLatin1(HelpLinks::ipf9400Manual)),
                                                             QUrl(QString::fromLatin1(HelpLinks::cupsOptionsGuide))}));
    EXPECT_EQ(tab.report().text(), shell.model.diagnosticText()) << "no printer: the model's report all the same";
}

} // namespace
} // namespace vaskel
