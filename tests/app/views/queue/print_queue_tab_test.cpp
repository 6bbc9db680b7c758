/*
 * Tests for the print queue tab. They cover the staged job cards, with their titles, summaries,
 * layout lines, details and buttons, and the system section, which lists the selected printer's
 * unfinished jobs. The helpers build jobs of the current version, square artworks and printer
 * snapshots. ShownQueue puts jobs into a fake-backed Shell model through VaskelModelTestAccess and
 * shows the tab over it. Every test changes model state first (jobs, selected printer, printers, a
 * busy hold), then calls settle before it reads the widgets, because the tab only catches up after
 * events are processed. Expected strings come through text(Chinese, English) for the language the
 * test runs in.
 */
#include "file_manager_bus.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/screenshot/screenshot_fixture.h"
#include "app/views/queue/print_queue_tab.h"
#include "app/views/queue/staged_job_card.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/time_of_day.h"
#include "app/views/window/content_view.h"
#include "app/views/window/desktop_url_opener.h"
#include "app/views/window/vaskel_window.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace vaskel {
namespace {

using testing::Shell;
using testing::ShownView;
using testing::labelTexts;
using testing::outsideMarkup;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// Tall enough for several cards, and used both by ShownQueue and by the test whose queue store
// cannot be read.
const QSize tabSize{1100, 900};

// A job of the current version: a 60 × 40 inch roll of `artworks`, staged for `printer`.
StagedJob currentJob(const QString& title, const QString& printer, std::vector<RollArtwork> artworks = {})
{
    // A fresh id on every call keeps jobs with equal titles apart; the reveal test builds the
    // PDF's file name from this id.
    StagedJob job{.id = QUuid::createUuid(), .title = title, .printerName = printer};
    // 1524 mm is 60 inches and 1016 mm is 40 inches, which is why the summaries read "60 × 40".
    job.settings.widthMM = 1524;
    job.settings.heightMM = 1016;
    // The stored Chinese word for roll paper; the tab translates only this and the cut-sheet word,
    // as PaperSourcesTranslateOnlyTheTwoStoredWords checks.
    job.settings.paperSource = QStringLiteral("卷纸");
    job.colorWorkflow = ColorWorkflow();
    job.canvasMediaName = QStringLiteral("HP Professional Matte Canvas · J3E87B");
    // The value "600dpi" is what ends the card's details line.
    job.driverQuality = DriverOptionSelection{.keyword = QStringLiteral("Resolution"), .value = QStringLiteral("600dpi")};
    job.rollLayout = RollLayout{.items = std::move(artworks)};
    return job;
}

// An artwork printed `widthInches` wide from a square image.
RollArtwork squareArtwork(const QString& title, double widthInches)
{
    // The image is 3000 × 3000 pixels, so the printed height equals `widthInches`. For example, 10
    // shows as "10 × 10".
    return RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath("/art/square.png"), title, 3000, 3000, std::nullopt,
                             std::nullopt, widthInches, 0, 0, 0);
}

// Only the name and the job list are set; the system section reads nothing else in these tests.
PrinterSnapshot printerWithJobs(const QString& name, std::vector<SystemPrintJob> jobs)
{
    PrinterSnapshot printer;
    printer.name = name;
    printer.jobs = std::move(jobs);
    return printer;
}

// The tab alone, shown over a model over fakes that holds `jobs`.
struct ShownQueue {
    // Both members are built before this body runs, so the tab is already shown over the empty
    // model; settle lets it build the cards for `jobs`.
    explicit ShownQueue(std::vector<StagedJob> jobs = {})
    {
        VaskelModelTestAccess::setJobs(shell.model, std::move(jobs));
        settle();
    }

    PrintQueueTab& tab() { return window.view; }
    const StagedJobCard& card(std::size_t index) { return *window.view.cards().at(index); }

    // `shell` must stay declared before `window`: members are built in declaration order, and
    // `window` reads `shell.model`.
    Shell shell;
    ShownView<PrintQueueTab> window{tabSize, shell.model};
};

class PrintQueueTabTest : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(PrintQueueTabTest);

TEST_P(PrintQueueTabTest, TheStagedJobsFixtureShowsACurrentAndAnOlderCutSheetJob)
{
    // The named fixture fills the workspace with one current job and one older cut-sheet job, in
    // that order.
    Shell shell(*ScreenshotFixture::named("staged-jobs"));
    // setTab(1) brings the print queue tab forward; the visibility assertion below depends on it.
    shell.model.setTab(1);
    VaskelWindow& window = shell.window();
    // Tall enough for both cards.
    window.resize(1440, 1300);
    ASSERT_TRUE(showActive(window));
    settle();

    PrintQueueTab& tab = window.content().printQueueTab();
    ASSERT_TRUE(tab.isVisible());
    EXPECT_FALSE(tab.emptyNote().isVisible());
    ASSERT_EQ(tab.cards().size(), 2u);
    const StagedJobCard& current = *tab.cards()[0];
    EXPECT_EQ(current.titleLabel().text(), text("卷布排版 · 3 幅作品", "Roll Layout · 3 Artworks"));
    // Only the start and end of the summary are checked, so the height between them may vary.
    EXPECT_TRUE(current.summaryLabel().text().startsWith(text("Canon_iPF9400 · 60 × ", "Canon_iPF9400 · 60 × ")));
    EXPECT_TRUE(current.summaryLabel().text().endsWith(text(" 英寸 · 卷纸", " in · Roll")));
    ASSERT_EQ(current.layoutLabels().size(), 4u);
    EXPECT_EQ(current.layoutLabels()[1]->text(),
              text("Harbour at dusk.png · 画面 24 × 16 英寸", "Harbour at dusk.png · Image 24 × 16 in"));
    EXPECT_EQ(current.detailsLabel().text(),
              text("HP Professional Matte Canvas · J3E87B · 交给佳能驱动管理颜色 · 600dpi",
                   "HP Professional Matte Canvas · J3E87B · Let the Canon driver manage color · 600dpi"));

    const StagedJobCard& older = *tab.cards()[1];
    EXPECT_EQ(older.summaryLabel().text(), text("未指定打印机 · 29 × 21 英寸 · 单张纸", "No printer specified · 29 × 21 in · Cut sheet"));
    EXPECT_EQ(labelTexts(older.layoutLabels()),
              QStringList{text("此 PDF 的实际边距：0.5 英寸；历史文件保持原样。", "Actual PDF margin: 0.5 in. The saved file is unchanged.")});
    EXPECT_EQ(older.dateLabel().text(), text("2024年11月5日", "November 5, 2024"));
    EXPECT_EQ(older.detailsLabel().text(), text("旧版任务未记录介质 · 旧版默认流程 · 沿用佳能质量",
                                                "No media recorded in this older job · Legacy default workflow · Use "
                                                "Canon quality settings"));
    // The older job names no printer and none is selected, so it has nowhere to print; the current
    // job names Canon_iPF9400.
    EXPECT_FALSE(older.printButton().isEnabled()) << "no printer selected and none named";
    EXPECT_TRUE(current.printButton().isEnabled());
    // The fixture leaves no printer selected, so the system section shows its no-printer note.
    EXPECT_TRUE(tab.noPrinterLabel().isVisible());
    saveScreenshot(window, QStringLiteral("print-queue-staged-jobs"));
}

TEST_P(PrintQueueTabTest, AnEmptyQueueShowsTheTrayNoteAndStillTheSystemQueue)
{
    // With no jobs, the tray note stands in for the cards. The system section is still built and
    // shows its own no-printer note.
    ShownQueue queue;
    PrintQueueTab& tab = queue.tab();
    EXPECT_TRUE(tab.emptyNote().isVisible());
    EXPECT_TRUE(tab.cards().empty());
    EXPECT_TRUE(tab.noPrinterLabel().isVisible());
    EXPECT_EQ(tab.noPrinterLabel().text(), text("未选择打印机。", "No printer selected."));
    EXPECT_FALSE(tab.noJobsLabel().isVisible());
    saveScreenshot(tab, QStringLiteral("print-queue-empty"));

    // A staged job replaces the note with its card.
    VaskelModelTestAccess::setJobs(queue.shell.model, {currentJob(QStringLiteral("Roll Layout · 1 Artworks"), {})});
    settle();
    EXPECT_FALSE(tab.emptyNote().isVisible());
    EXPECT_EQ(tab.cards().size(), 1u);
}

// The count keeps the plural "artworks" even for one. Sizes follow the default locale's grouping
// and decimals: 1234.5 becomes "1,234.5" in en_US and "1.234,5" in de_DE, and 12.3456 becomes
// "12.346" in both separator styles.
TEST_P(PrintQueueTabTest, ArtworkLinesCountWithoutASingularAndGroupTheirSizes)
{
    struct Case {
        const char* locale;
        const char* large;
        const char* small;
    };
    for (const Case& c : {Case{"en_US", "1,234.5", "12.346"}, Case{"de_DE", "1.234,5", "12,346"}}) {
        SCOPED_TRACE(c.locale);
        // The queue is built inside this iteration, under the locale object's lifetime, so its
        // labels are formatted with that locale.
        const ScopedDefaultLocale locale(c.locale);
        ShownQueue queue({currentJob(QStringLiteral("Banner"), {}, {squareArtwork(QStringLiteral("<b>Wide</b>"), 1234.5)}),
                          currentJob(QStringLiteral("Small"), {}, {squareArtwork(QStringLiteral("Detail"), 12.3456)})});
        const StagedJobCard& banner = queue.card(0);
        EXPECT_EQ(banner.summaryLabel().text(),
                  text("未指定打印机 · 60 × 40 英寸 · 卷纸", "No printer specified · 60 × 40 in · Roll"));
        const QString large = QString::fromLatin1(c.large);
        EXPECT_EQ(labelTexts(banner.layoutLabels()),
                  (QStringList{text("1 幅作品 · 每幅四边白边 2.5 英寸 · 外缘裁剪虚线已写入 PDF",
                                    "1 artworks · 2.5-inch border on each side · Outer trim guides included in PDF"),
                               "<b>Wide</b>" + text(" · 画面 ", " · Image ") + large + " × " + large + text(" 英寸", " in")}));
        const QString small = QString::fromLatin1(c.small);
        EXPECT_EQ(queue.card(1).layoutLabels()[1]->text(),
                  "Detail" + text(" · 画面 ", " · Image ") + small + " × " + small + text(" 英寸", " in"));
    }
}

TEST_P(PrintQueueTabTest, LongAndBrokenNamesStayWithinTheWindow)
{
    // A 200-character file name without a space, and one with a line break.
    const QString longName = QStringLiteral("Scan_") + QString(191, QLatin1Char('x')) + QStringLiteral(".tif");
    Shell shell;
    VaskelModelTestAccess::setJobs(
        shell.model, {currentJob(QStringLiteral("Roll Layout · 2 Artworks"), QStringLiteral("Canon_iPF9400"),
                                 {squareArtwork(longName, 20), squareArtwork(QStringLiteral("Harbour\nat dusk.png"), 10)})});
    shell.model.setTab(1);
    VaskelWindow& window = shell.window();
    window.resize(1280, 800);
    ASSERT_TRUE(showActive(window));
    settle();

    const StagedJobCard& card = *window.content().printQueueTab().cards().at(0);
    // The card's right edge, mapped into window coordinates, must not pass the window's width.
    EXPECT_LE(card.mapTo(&window, QPoint(card.width(), 0)).x(), window.width()) << "the card, its badge included";
    const LineLimitedLabel& line = *card.layoutLabels().at(1);
    const QStringList lines = line.shownLines();
    // Comparing with the spaces removed allows for spaces inserted at wraps, while still catching
    // any cut text.
    EXPECT_GT(lines.size(), 1) << "the name wraps within itself";
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(line.text()).remove(QLatin1Char(' ')))
        << "nothing of it is cut";
    // The line break in the second title shows as a space.
    EXPECT_EQ(card.layoutLabels().at(2)->text(),
              QStringLiteral("Harbour at dusk.png") + text(" · 画面 10 × 10 英寸", " · Image 10 × 10 in"));
    saveScreenshot(window, QStringLiteral("print-queue-long-names"));
}

TEST_P(PrintQueueTabTest, PaperSourcesTranslateOnlyTheTwoStoredWords)
{
    std::vector<StagedJob> jobs;
    // The first two are the stored words that get translated; the third must appear as written,
    // markup included.
    for (const char* source : {"卷纸", "单张纸", "Glossy <i>board</i>"}) {
        jobs.push_back(currentJob(QStringLiteral("Job"), QStringLiteral("Q")));
        jobs.back().settings.paperSource = QString::fromUtf8(source);
    }
    ShownQueue queue(jobs);
    // "Q" is the printer every job names, so all summaries share this prefix.
    const QString prefix = text("Q · 60 × 40 英寸 · ", "Q · 60 × 40 in · ");
    EXPECT_EQ(queue.card(0).summaryLabel().text(), prefix + text("卷纸", "Roll"));
    EXPECT_EQ(queue.card(1).summaryLabel().text(), prefix + text("单张纸", "Cut sheet"));
    EXPECT_EQ(queue.card(2).summaryLabel().text(), prefix + "Glossy <i>board</i>");
}

TEST_P(PrintQueueTabTest, PrintNeedsAPrinterAndBusyTurnsEveryButtonOff)
{
    ShownQueue queue({currentJob(QStringLiteral("<b>Named</b>"), QStringLiteral("Own")),
                      currentJob(QStringLiteral("Unnamed"), {})});
    Shell& shell = queue.shell;
    const StagedJobCard& namedCard = queue.card(0);
    const StagedJobCard& unnamedCard = queue.card(1);
    // The markup in the title stays as text, and the label is set to plain text so it is never
    // rendered.
    EXPECT_EQ(namedCard.titleLabel().text(), "<b>Named</b>");
    EXPECT_EQ(namedCard.titleLabel().textFormat(), Qt::PlainText);
    EXPECT_EQ(namedCard.printButton().text(), text("打印此 PDF…", "Print this PDF…"));
    EXPECT_EQ(namedCard.revealButton().text(), text("在文件管理器中显示", "Show in File Manager"));

    struct Case {
        const char* selected;
        bool namedPrints;
        bool unnamedPrints;
    };
    // With no selection, only the job that names its own printer can print; once "Other" is
    // selected, both can. Export, reveal and remove stay enabled in both cases.
    for (const Case& c : {Case{"", true, false}, Case{"Other", true, true}}) {
        SCOPED_TRACE(c.selected);
        VaskelModelTestAccess::setSelectedPrinterName(shell.model, QString::fromUtf8(c.selected));
        settle();
        EXPECT_EQ(namedCard.printButton().isEnabled(), c.namedPrints);
        EXPECT_EQ(unnamedCard.printButton().isEnabled(), c.unnamedPrints);
        for (const StagedJobCard* card : {&namedCard, &unnamedCard}) {
            EXPECT_TRUE(card->exportButton().isEnabled());
            EXPECT_TRUE(card->revealButton().isEnabled());
            EXPECT_TRUE(card->removeButton().isEnabled());
        }
    }

    {
        // While the hold lives, every button on every card is off. The block ends it, and after
        // settle export is enabled again.
        const BusyHold hold = shell.model.holdBusy();
        settle();
        for (const StagedJobCard* card : {&namedCard, &unnamedCard}) {
            for (const QPushButton* button :
                 {&card->printButton(), &card->exportButton(), &card->revealButton(), &card->removeButton()}) {
                EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
            }
        }
        saveScreenshot(queue.tab(), QStringLiteral("print-queue-busy"));
    }
    settle();
    EXPECT_TRUE(unnamedCard.exportButton().isEnabled());
}

TEST_P(PrintQueueTabTest, EachButtonActsOnItsOwnCardsJob)
{
    const StagedJob first = currentJob(QStringLiteral("First"), QStringLiteral("Own"));
    const StagedJob second = currentJob(QStringLiteral("Second.pdf"), {});
    ShownQueue queue({first, second});
    Shell& shell = queue.shell;
    const StagedJobCard& secondCard = queue.card(1);

    // The suggested name drops the title's ".pdf" and adds "-velko": "Second.pdf" gives
    // "Second-velko.pdf".
    QTest::mouseClick(&secondCard.exportButton(), Qt::LeftButton);
    ASSERT_EQ(shell.fileDialogs.requests.size(), 1u);
    EXPECT_EQ(shell.fileDialogs.requests.front().suggestedName, "Second-velko.pdf");

    QTest::mouseClick(&secondCard.revealButton(), Qt::LeftButton);
    // The revealed file is the store folder plus the job id, upper-cased and without braces, with
    // ".pdf" appended.
    EXPECT_EQ(shell.urlOpener.revealedFiles,
              std::vector{shell.folder() / (second.id.toString(QUuid::WithoutBraces).toUpper() + ".pdf").toStdString()});

    // Remove acts on the second card's job only; the first job's card stays and the model reports
    // the removal.
    QTest::mouseClick(&secondCard.removeButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(queue.tab().cards().size(), 1u);
    EXPECT_EQ(queue.card(0).jobID(), first.id);
    EXPECT_EQ(shell.model.message(), text("已移除本地任务。", "The local job was removed."));

    // No printer is selected, so printing goes to the job's own queue "Own"; the fake records each
    // queue it was asked about.
    QTest::mouseClick(&queue.card(0).printButton(), Qt::LeftButton);
    EXPECT_EQ(shell.printingSystem.telemetryRequests, QStringList{"Own"}) << "the job's own queue, none being selected";
}

TEST_P(PrintQueueTabTest, ShowInFileManagerDoesNothingWithoutTheQueueStore)
{
    // The file holds a list whose one entry has no job fields, so the model opens no store, as the
    // assertion below confirms.
    static constexpr ScreenshotFixture unreadableQueue{
        "unreadable-queue", "a queue file that is no job list",
        [](const std::filesystem::path& workspace) { std::ofstream(workspace / "queue.json") << "[{}]"; }};
    Shell shell(unreadableQueue);
    ASSERT_FALSE(shell.model.store());
    // Jobs are set directly because no store could load them; with no store, reveal has no folder
    // to point at and asks for nothing.
    VaskelModelTestAccess::setJobs(shell.model, {currentJob(QStringLiteral("Kept"), {})});
    ShownView<PrintQueueTab> window(tabSize, shell.model);
    QTest::mouseClick(&window.view.cards()[0]->revealButton(), Qt::LeftButton);
    EXPECT_TRUE(shell.urlOpener.revealedFiles.empty());
}

TEST_P(PrintQueueTabTest, TheSystemSectionShowsOnlyTheSelectedPrintersUnfinishedJobs)
{
    ShownQueue queue;
    Shell& shell = queue.shell;
    PrintQueueTab& tab = queue.tab();
    // Nothing is selected yet, so the job on "Busy" stays hidden and the no-printer note shows
    // instead of the no-jobs note.
    VaskelModelTestAccess::setPrinters(
        shell.model, {printerWithJobs(QStringLiteral("Busy"), {{QStringLiteral("Busy-1"), QStringLiteral("Busy-1 root 1024")}}),
                      printerWithJobs(QStringLiteral("Idle"), {})});
    settle();
    EXPECT_TRUE(tab.noPrinterLabel().isVisible()) << "another queue's jobs are not shown";
    EXPECT_FALSE(tab.noJobsLabel().isVisible());
    EXPECT_TRUE(tab.systemLines().empty());

    // A selected printer with no jobs gives the no-jobs note, which also points to diagnostics for
    // read errors.
    VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("Idle"));
    settle();
    EXPECT_FALSE(tab.noPrinterLabel().isVisible());
    EXPECT_TRUE(tab.noJobsLabel().isVisible());
    EXPECT_EQ(tab.noJobsLabel().text(), text("本次读取未发现未完成任务；请同时检查诊断中的读取错误。",
                                             "No unfinished jobs were found in this reading. Also check diagnostics "
                                             "for read errors."));
    EXPECT_TRUE(tab.systemLines().empty());

    // A line carrying outside markup must be shown as plain text.
    const QString markupLine = QStringLiteral("Busy-2 bob 2048 ") + outsideMarkup;
    VaskelModelTestAccess::setPrinters(
        shell.model, {printerWithJobs(QStringLiteral("Busy"), {{QStringLiteral("Busy-1"), QStringLiteral("Busy-1 root 1024")},
                                                               {QStringLiteral("Busy-2"), markupLine}})});
    VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("Busy"));
    settle();
    EXPECT_FALSE(tab.noPrinterLabel().isVisible());
    EXPECT_FALSE(tab.noJobsLabel().isVisible());
    ASSERT_EQ(tab.systemLines().size(), 2u);
    EXPECT_EQ(labelTexts(tab.systemLines()), (QStringList{"Busy-1 root 1024", markupLine}));
    const QLabel& line = *tab.systemLines()[1];
    EXPECT_EQ(line.textFormat(), Qt::PlainText);
    // Lines can be selected with the mouse, so a job line can be copied.
    EXPECT_TRUE(line.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(line.font().pixelSize(), 13);
    saveScreenshot(tab, QStringLiteral("print-queue-system-lines"));

    // The next reading may list a job under the same id with another line.
    const QLabel* kept = tab.systemLines()[0];
    VaskelModelTestAccess::setPrinters(
        shell.model, {printerWithJobs(QStringLiteral("Busy"), {{QStringLiteral("Busy-1"), QStringLiteral("Busy-1 root 4096")}})});
    settle();
    ASSERT_EQ(tab.systemLines().size(), 1u);
    EXPECT_EQ(tab.systemLines()[0], kept) << "the line being read is not rebuilt";
    EXPECT_EQ(kept->text(), "Busy-1 root 4096");
}

// Not per language: it checks only the URL handed over the bus.
TEST(PrintQueueTabReveal, AFileManagerOnTheSessionBusIsAskedToShowTheJobsPDF)
{
    testing::PrivateBus bus;
    // Without dbus-daemon installed the private bus cannot start, and the message names the
    // package.
    ASSERT_TRUE(bus.started()) << "dbus-daemon (package dbus-daemon) did not start";
    testing::FakeFileManager manager;
    ASSERT_TRUE(bus.offerFileManager(manager, QStringLiteral("file-manager")));

    const QTemporaryDir folder;
    // The space in the folder name checks the URL encoding, which turns "QA folder" into
    // "QA%20folder".
    const std::filesystem::path qa = std::filesystem::path(folder.path().toStdString()) / "QA folder";
    testing::TestServices services(qa, std::make_unique<testing::InlineRunner>());
    // The opener talks to the private bus under its own connection, so the fake manager receives
    // the request the way a desktop one would.
    services.bundle.urlOpener = std::make_unique<DesktopURLOpener>(bus.connect(QStringLiteral("program")));
    VaskelModel model(std::move(services.bundle));
    const StagedJob job = currentJob(QStringLiteral("Roll"), {});
    VaskelModelTestAccess::setJobs(model, {job});
    ShownView<PrintQueueTab> window(tabSize, model);

    QTest::mouseClick(&window.view.cards()[0]->revealButton(), Qt::LeftButton);
    // The request travels over the bus asynchronously, so the test waits up to 10 seconds for the
    // fake to record it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.empty(); }, 10000));
    EXPECT_EQ(manager.shown.front().first,
              QStringList{"file://" + folder.path() + "/QA%20folder/" + job.id.toString(QUuid::WithoutBraces).toUpper() + ".pdf"});
}

TEST(VaskelDate, EachLanguageWritesTheDayAlone)
{
    // 23:59 is one minute before the day changes; the written date must still be March 8, with no
    // time shown.
    const ReferenceDate moment = ReferenceDate::fromDateTime(QDateTime(QDate(2023, 3, 8), QTime(23, 59)));
    EXPECT_EQ(vaskelDate(moment, VaskelLanguage::english), "March 8, 2023");
    EXPECT_EQ(vaskelDate(moment, VaskelLanguage::simplifiedChinese), "2023年3月8日");
    // An infinite reference date gives an empty string rather than a date.
    EXPECT_EQ(vaskelDate(ReferenceDate(std::numeric_limits<double>::infinity()), VaskelLanguage::english), QString());
}

} // namespace
} // namespace vaskel
