/*
 * Checks the main window's shell against a Shell fixture: its size, locale and title, the header,
 * the tab picker, the File menu commands and their enabling, the error alert, the safety banner
 * and the status footer. Tests set model state, often through VaskelModelTestAccess, call settle
 * so the views can follow, and then read widget state. Many repeat per language through
 * WindowShell and compare against text(), which picks the Chinese or the English form. The
 * WindowTask tests swap the window's restore and refresh work for counters and step a ManualRunner
 * to see when the refresh loop runs and when it stops.
 */
#include "roll_model_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/diagnostics/diagnostics_tab.h"
#include "app/views/output/output_controls_panel.h"
#include "app/views/queue/print_queue_tab.h"
#include "app/views/queue/staged_job_card.h"
#include "app/views/roll/artwork_inspector.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/busy_indicator.h"
#include "app/views/widgets/help_link.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/segmented_control.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/printer_sidebar.h"
#include "app/views/window/safety_banner.h"
#include "app/views/window/status_footer.h"
#include "app/views/window/window_header.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace vaskel {
namespace {

using testing::FakeFileDialogs;
using testing::Shell;
using testing::saveScreenshot;
using testing::settle;
using testing::outsideMarkup;
using testing::quietTask;
using testing::showActive;

// An artwork with a fresh id at a fixed path, 3000 by 2000 pixels and 10 wide by 6.666… high; the
// height keeps the 3:2 ratio, as 10 × 2000 / 3000 = 6.666…. x and y place it on the roll.
RollArtwork artwork(double x = 0, double y = 0)
{
    return RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath("/art/canvas.tif"), std::nullopt, 3000, 2000, 10,
                             6.6666666666666667, std::nullopt, x, y, 0);
}

// The width defaults to RollLayout's own constant, so only tests about the width pass one.
RollLayout rollWith(std::vector<RollArtwork> items, double widthInches = RollLayout::rollWidthInches)
{
    RollLayout roll;
    roll.items = std::move(items);
    roll.widthInches = widthInches;
    return roll;
}

// A roll that can be exported: `items` with their current previews.
void setExportableRoll(VaskelModel& model, std::vector<RollArtwork> items)
{
    const RollLayout roll = rollWith(std::move(items));
    // Each item's preview is keyed by its id; emplace keeps the first entry, so items sharing an
    // id would share one preview.
    std::map<QUuid, ImageMetadata> previews;
    for (const RollArtwork& item : roll.items) {
        previews.emplace(item.id, testing::previewOf(item));
    }
    VaskelModelTestAccess::setRollLayout(model, roll);
    VaskelModelTestAccess::setArtworkPreviews(model, std::move(previews));
}

class WindowShell : public testing::LanguageTest {};

VASKEL_PER_LANGUAGE(WindowShell);

TEST_P(WindowShell, OpensAtItsSizeWithTitleLocaleAndEmptyState)
{
    // Taken before the shell is built, so the last check sees whether building the window changed
    // the process's default locale.
    const QLocale userLocale;
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    settle();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("velko print vaskel"));
    // The window opens at 1440 by 940, with a central minimum of 1120 by 740 that it may not
    // shrink below.
    EXPECT_EQ(window.size(), QSize(1440, 940));
    EXPECT_EQ(window.centralWidget()->minimumSize(), QSize(1120, 740));
    if (GetParam() == VaskelLanguage::english) {
        EXPECT_EQ(window.locale().name(), QStringLiteral("en_US"));
    } else {
        EXPECT_EQ(window.locale().language(), QLocale::Chinese);
        EXPECT_EQ(window.locale().script(), QLocale::SimplifiedHanScript);
    }
    EXPECT_EQ(QLocale(), userLocale) << "the window locale never becomes the default locale";

    ContentView& content = window.content();
    EXPECT_EQ(content.header().title().text(), QStringLiteral("velko print vaskel"));
    // The subtitle's width comes from the default roll, 60 inches, joined with its unit in the
    // current language.
    EXPECT_EQ(content.header().subtitle().text(),
              QStringLiteral("Canon iPF9400 · VELKO 18K · 60") + text(" 英寸 Canvas", "-inch canvas"));
    // Segment 1 is the print queue, whose count starts at zero with no jobs.
    EXPECT_EQ(content.tabPicker().segmentText(1), text("打印队列 · 0", "Print queue · 0"));
    EXPECT_EQ(content.tabPicker().selectedIndex(), 0);
    EXPECT_EQ(content.banner().protectionMessage().text(),
              text("正在读取现有设置指纹…", "Reading existing settings fingerprints…"));
    EXPECT_EQ(content.footer().version().text(), QStringLiteral("9.8.7 · ") + text("保留面板设置", "Panel settings preserved"));
    EXPECT_EQ(content.printerSidebar().parentWidget()->parentWidget()->width(), 240);
    saveScreenshot(window, QStringLiteral("window-empty"));
}

TEST_P(WindowShell, MenuCommandsCarryTheirLabelsAndShortcuts)
{
    Shell shell;
    FileCommands& commands = shell.window().commands();
    struct Case { QAction* action; QString label; QKeySequence shortcut; };
    // Ctrl+O belongs to adding artworks, so opening a layout takes Ctrl+Shift+O. The doubled && in
    // the batch label shows as one literal ampersand in Qt, and batch sizes binds no key.
    const Case cases[] = {
        {&commands.addArtworks(), text("加入更多作品(&A)…", "&Add artworks…"), QKeySequence(QStringLiteral("Ctrl+O"))},
        {&commands.exportPDF(), text("导出 PDF(&E)…", "&Export PDF…"), QKeySequence(QStringLiteral("Ctrl+E"))},
        {&commands.saveLayout(), text("保存排版(&S)…", "&Save layout…"), QKeySequence(QStringLiteral("Ctrl+S"))},
        {&commands.openLayout(), text("打开排版(&O)…", "&Open layout…"), QKeySequence(QStringLiteral("Ctrl+Shift+O"))},
        {&commands.batchSizes(), text("批量尺寸与省布排版(&B)…", "&Batch sizes && compact layout…"), QKeySequence()},
        {&commands.printRoll(), text("打印整卷(&P)…", "&Print roll…"), QKeySequence(QStringLiteral("Ctrl+P"))},
        {&commands.quit(), text("退出(&Q)", "&Quit"), QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
    // Collects every non-empty shortcut, so a second binding of the same sequence fails the test.
    QList<QKeySequence> seen;
    for (const Case& theCase : cases) {
        EXPECT_EQ(theCase.action->text(), theCase.label);
        EXPECT_EQ(theCase.action->shortcut(), theCase.shortcut) << theCase.label.toStdString();
        if (!theCase.shortcut.isEmpty()) {
            EXPECT_FALSE(seen.contains(theCase.shortcut)) << "a key sequence is bound once";
            seen << theCase.shortcut;
        }
    }
    // The header's buttons bind no key of their own.
    WindowHeader& header = shell.window().content().header();
    for (QPushButton* button : {&header.addArtworksButton(), &header.exportButton(), &header.printButton()}) {
        EXPECT_TRUE(button->shortcut().isEmpty());
    }
    // One top-level menu, File; the lookup in chooseFromFileMenu relies on it being first.
    const QList<QAction*> menus = shell.window().menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), text("文件(&F)", "&File"));
}

TEST(FileCommands, EnablingFollowsTheModelAfterEveryChange)
{
    struct Case {
        const char* name;
        bool busy;
        bool batchSheet;
        bool artwork;
        // add, export, save, open, batch
        std::array<bool, 5> enabled;
    };
    // Flags are in the order add, export, save, open, batch, matching the actions array below. An
    // empty roll cannot export or batch, and being busy or having the batch sheet open disables
    // all five.
    const Case cases[] = {
        {"empty roll", false, false, false, {true, false, true, true, false}},
        {"one artwork", false, false, true, {true, true, true, true, true}},
        {"busy", true, false, true, {false, false, false, false, false}},
        {"batch sheet open", false, true, true, {false, false, false, false, false}},
    };
    for (const Case& theCase : cases) {
        Shell shell;
        FileCommands& commands = shell.window().commands();
        if (theCase.artwork) {
            setExportableRoll(shell.model, {artwork()});
        }
        // Held in an optional so the BusyHold lives until the end of the iteration, past the reads
        // below.
        std::optional<BusyHold> busy;
        if (theCase.busy) {
            busy.emplace(shell.model.holdBusy());
        }
        shell.model.setBatchSizingPresented(theCase.batchSheet);
        settle();
        const QAction* actions[] = {&commands.addArtworks(), &commands.exportPDF(), &commands.saveLayout(),
                                    &commands.openLayout(), &commands.batchSizes()};
        for (std::size_t index = 0; index < std::size(actions); ++index) {
            EXPECT_EQ(actions[index]->isEnabled(), theCase.enabled[index]) << theCase.name << ": " << actions[index]->text().toStdString();
        }
        // Print follows the model's own canPrintCurrent instead of a fixed flag, and Quit stays
        // enabled in every case.
        EXPECT_EQ(commands.printRoll().isEnabled(), shell.model.canPrintCurrent()) << theCase.name;
        EXPECT_TRUE(commands.quit().isEnabled()) << theCase.name;
    }
}

// Bound on both the menu and the header button, Ctrl+O would be ambiguous and fire neither.
TEST(FileCommands, CtrlOInTheWindowStartsTheImportOnce)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    QSignalSpy add(&window.commands().addArtworks(), &QAction::triggered);
    QSignalSpy open(&window.commands().openLayout(), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(add.count(), 1);
    // The import asked for its files.
    ASSERT_EQ(shell.fileDialogs.requests.size(), 1U);
    EXPECT_EQ(shell.fileDialogs.requests[0].kind, FakeFileDialogs::Kind::openFiles);
    EXPECT_EQ(shell.fileDialogs.requests[0].title, localizedText("加入更多作品到同一卷布", "Add More Artworks to This Roll"));
    // Ctrl+Shift+O reaches only the open command, leaving the add count at one.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(add.count(), 1);
    EXPECT_EQ(open.count(), 1);
}

TEST(FileCommands, HeaderButtonsTriggerTheMenuActions)
{
    Shell shell;
    // The roll must be exportable, or the export button would be disabled and its click would
    // trigger nothing.
    setExportableRoll(shell.model, {artwork()});
    WindowHeader& header = shell.window().content().header();
    FileCommands& commands = shell.window().commands();
    settle();
    QSignalSpy add(&commands.addArtworks(), &QAction::triggered);
    QSignalSpy exportPDF(&commands.exportPDF(), &QAction::triggered);
    QTest::mouseClick(&header.addArtworksButton(), Qt::LeftButton);
    QTest::mouseClick(&header.exportButton(), Qt::LeftButton);
    EXPECT_EQ(add.count(), 1);
    EXPECT_EQ(exportPDF.count(), 1);
}

// Ctrl+P leaves the focus where it is: the size being typed must reach the roll the print takes.
TEST(FileCommands, PrintRollCommitsTheFieldBeingTypedBeforeThePrintTakesTheRoll)
{
    auto runner = std::make_unique<testing::ManualRunner>();
    // The shell takes ownership of the runner; this reference stays usable for inspecting queued
    // work while the shell lives.
    testing::ManualRunner& manual = *runner;
    Shell shell(std::move(runner));
    const RollArtwork placed = artwork();
    setExportableRoll(shell.model, {placed});
    shell.model.selectArtwork(placed.id);
    VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("iPF9400"));
    VaskelWindow& window = shell.window(quietTask());
    ASSERT_TRUE(showActive(window));
    settle();
    // Typing into the inspector's width field changes only its draft, and the assert after it
    // confirms the model still has 10.
    QLineEdit& width = window.content().rollWorkspace().inspector().widthField().edit();
    width.setFocus();
    width.selectAll();
    QTest::keyClicks(&width, "12");
    ASSERT_EQ(shell.model.rollLayout().items.front().widthInches, 10) << "the draft is not committed yet";

    // The shortcut goes to the window while focus stays in the field, so no focus change commits
    // the draft; the print command has to commit it, which the width of 12 shows.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(shell.model.rollLayout().items.front().widthInches, 12);
    EXPECT_TRUE(shell.model.nativePrintRequestPending());
    settle();
    // The preparation has begun with the readiness reading, and nothing else may print meanwhile.
    EXPECT_TRUE(shell.model.busy());
    // Exactly one job is waiting, at utility priority, and the print command and both print
    // buttons are disabled meanwhile.
    EXPECT_EQ(manual.waitingPriorities(), std::vector{BackgroundPriority::utility});
    EXPECT_FALSE(window.commands().printRoll().isEnabled());
    EXPECT_FALSE(window.content().header().printButton().isEnabled());
    EXPECT_FALSE(window.content().outputControls().printButton().isEnabled());
}

TEST(WindowTask, FirstRefreshWaitsForASlowRestoration)
{
    auto runner = std::make_unique<testing::ManualRunner>();
    testing::ManualRunner& manual = *runner;
    Shell shell(std::move(runner));
    int refreshes = 0;
    // restorePreviews finishes only when its background job's completion runs, so the first
    // refresh must wait for completeNext, not runNext.
    VaskelWindow& window = shell.window(WindowTask{
        .restorePreviews =
            [&shell](RefreshLoop::Finished finished) {
                shell.model.runInBackground(BackgroundPriority::userInitiated, [](std::stop_token) { return 0; },
                                            [finished](Outcome<int>) { finished(); });
            },
        .refresh = [&refreshes](RefreshLoop::Finished finished) { ++refreshes, finished(); },
        .wait = std::chrono::hours(1),
    });
    window.show();
    settle();
    EXPECT_EQ(refreshes, 0);
    manual.runNext();
    settle();
    EXPECT_EQ(refreshes, 0) << "the restoration's work ran, its result has not arrived";
    manual.completeNext();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(window.refreshLoop().waiting());
    window.close();
}

TEST(WindowTask, ClosingDuringTheWaitStartsNoFurtherRefresh)
{
    Shell shell;
    int refreshes = 0;
    VaskelWindow& window = shell.window(WindowTask{
        .restorePreviews = [](RefreshLoop::Finished finished) { finished(); },
        .refresh = [&refreshes](RefreshLoop::Finished finished) { ++refreshes, finished(); },
        .wait = std::chrono::milliseconds(50),
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes >= 2; }, 5000)) << "the loop refreshes again after its wait";
    ASSERT_TRUE(window.refreshLoop().waiting());
    window.close();
    // Waiting 200 ms, four times the loop's wait, gives any refresh still scheduled time to fire;
    // the count must not move and the loop must no longer be waiting.
    const int atClose = refreshes;
    QTest::qWait(200);
    EXPECT_EQ(refreshes, atClose);
    EXPECT_FALSE(window.refreshLoop().waiting());
}

TEST_P(WindowShell, BusyHeaderShowsTheIndicatorAndDisablesItsButtons)
{
    Shell shell;
    setExportableRoll(shell.model, {artwork()});
    VaskelWindow& window = shell.window(quietTask());
    ASSERT_TRUE(showActive(window));
    WindowHeader& header = window.content().header();
    settle();
    EXPECT_FALSE(header.busyIndicator().isVisible());
    EXPECT_TRUE(header.addArtworksButton().isEnabled());
    EXPECT_TRUE(header.exportButton().isEnabled());
    {
        // The hold ends with this block, and the checks after it expect the indicator to hide
        // again.
        const BusyHold busy = shell.model.holdBusy();
        settle();
        EXPECT_TRUE(header.busyIndicator().isVisible());
        // The indicator sits to the left of the add button.
        EXPECT_LT(header.busyIndicator().x(), header.addArtworksButton().x());
        for (QPushButton* button : {&header.addArtworksButton(), &header.exportButton(), &header.printButton()}) {
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        }
        saveScreenshot(header, QStringLiteral("header-busy"));
    }
    settle();
    EXPECT_FALSE(header.busyIndicator().isVisible());
}

TEST_P(WindowShell, PrintHelpNamesTheBlockingReasonFirstThenTheExportIssue)
{
    Shell shell;
    WindowHeader& header = shell.window().content().header();
    const QString defaultHelp = text("打开系统打印窗口，按实际尺寸打印整卷。", "Open the system print window to print the roll at actual size.");
    settle();
    // With no artwork the model reports an export issue, and the print help is that issue word for
    // word; both buttons are disabled.
    const std::optional<QString> emptyRollIssue = shell.model.rollExportIssue();
    ASSERT_TRUE(emptyRollIssue);
    EXPECT_EQ(WindowHeader::printHelp(shell.model), *emptyRollIssue);
    EXPECT_FALSE(header.exportButton().isEnabled());
    EXPECT_FALSE(header.printButton().isEnabled());

    setExportableRoll(shell.model, {artwork()});
    EXPECT_EQ(WindowHeader::printHelp(shell.model), defaultHelp);

    VaskelModelTestAccess::setSelectedPrinterName(shell.model, QStringLiteral("iPF9400"));
    // A telemetry reading for the selected queue, taken now, with queue state 5 and accepting
    // jobs; the assert below requires the readiness this produces to carry a blocking reason.
    PrinterTelemetrySnapshot stopped;
    stopped.queueName = QStringLiteral("iPF9400");
    stopped.sampledAt = shell.clock.now();
    stopped.queueState = 5;
    stopped.isAcceptingJobs = true;
    VaskelModelTestAccess::setTelemetry(shell.model, stopped);
    // The roll is emptied again so an export issue also exists, and the help must still give the
    // blocking reason first.
    VaskelModelTestAccess::setRollLayout(shell.model, rollWith({}));
    const auto readiness = shell.model.cachedNativePrintReadiness();
    ASSERT_TRUE(readiness && readiness->blockingReason);
    EXPECT_EQ(WindowHeader::printHelp(shell.model), *readiness->blockingReason) << "the blocking reason wins over the export issue";
    settle();
    // The tooltip is the reason converted from plain text, so characters in it are not read as
    // markup.
    EXPECT_EQ(header.printButton().toolTip(), Qt::convertFromPlainText(*readiness->blockingReason, Qt::WhiteSpaceNormal))
        << "set although the button is disabled";
}

TEST(WindowHeader, SubtitleWritesTheWidthInTheUsersLocale)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // English text with a German default locale: 60.5 must appear as 60,5, so the subtitle formats
    // the width in the user's default locale, not the window's English one.
    const ScopedDefaultLocale german("de_DE");
    Shell shell;
    WindowHeader& header = shell.window().content().header();
    VaskelModelTestAccess::setRollLayout(shell.model, rollWith({}, 60.5));
    settle();
    EXPECT_EQ(header.subtitle().text(), QStringLiteral("Canon iPF9400 · VELKO 18K · 60,5-inch canvas"));
}

TEST(WindowHeader, IconIsShownOnlyWhenItsFileReads)
{
    const QTemporaryDir folder;
    const std::filesystem::path png = folder.filePath(QStringLiteral("VaskelIcon.png")).toStdString();
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(png.string())));
    const std::filesystem::path corrupt = folder.filePath(QStringLiteral("corrupt.png")).toStdString();
    // Opened for writing and closed again, which leaves an empty file that does not decode as an
    // image.
    QFile(QString::fromStdString(corrupt.string())).open(QIODevice::WriteOnly);
    struct Case { std::filesystem::path icon; bool shown; };
    // Four cases: a readable PNG, the empty file, a path with no file and an empty path; only the
    // first shows an icon.
    for (const Case& theCase : {Case{png, true}, Case{corrupt, false}, Case{folder.filePath(QStringLiteral("missing.png")).toStdString(), false}, Case{{}, false}}) {
        Shell shell;
        shell.applicationInformation.icon = theCase.icon;
        WindowHeader& header = shell.window().content().header();
        ASSERT_EQ(header.icon() != nullptr, theCase.shown) << theCase.icon;
        // When shown, the icon is the header layout's first widget; otherwise that first item is a
        // nested layout whose first widget is the title.
        const QWidget* first = header.layout()->itemAt(0)->widget();
        if (theCase.shown) {
            EXPECT_EQ(first, header.icon());
            EXPECT_EQ(header.icon()->size(), QSize(48, 48));
            EXPECT_EQ(header.icon()->pixmap().size(), QSize(48, 48));
        } else {
            EXPECT_EQ(first, nullptr) << "the header starts with the title block";
            EXPECT_EQ(header.layout()->itemAt(0)->layout()->itemAt(0)->widget(), &header.title());
        }
    }
}

TEST(StatusFooter, VersionFallsBackWhenTheInformationFileHasNone)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { const char* entry; const char* shown; };
    // Only a string value under the short-version key is used. A missing key, an integer value or
    // a key with no value all fall back to 0.8.4.
    const Case cases[] = {
        {"<key>CFBundleShortVersionString</key><string>1.2.3</string>", "1.2.3"},
        {"", "0.8.4"},
        {"<key>CFBundleShortVersionString</key><integer>12</integer>", "0.8.4"},
        {"<key>CFBundleShortVersionString</key>", "0.8.4"},
    };
    for (const Case& theCase : cases) {
        const QTemporaryDir folder;
        QFile plist(folder.filePath(QStringLiteral("Info.plist")));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>") + theCase.entry
                    + "</dict></plist>");
        plist.close();
        // A model built directly on the folder holding the written Info.plist, with an inline
        // runner, so the footer reads the version without a window.
        testing::TestServices services(std::filesystem::path(folder.path().toStdString()), std::make_unique<testing::InlineRunner>());
        services.bundle.applicationInformation
            = std::make_unique<InstalledApplicationInformation>(folder.path().toStdString());
        VaskelModel model(std::move(services.bundle));
        const StatusFooter footer(model);
        EXPECT_EQ(footer.version().text(), QString::fromLatin1(theCase.shown) + QStringLiteral(" · Panel settings preserved"))
            << theCase.entry;
    }
}

TEST_P(WindowShell, TabOutsideTheSegmentsShowsTheLogWithNoSegmentSelected)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ContentView& content = window.content();
    // Both 4, past the last segment, and -1 clear the picker's selection and show page 3. Tab 0 is
    // set first, so each case starts from a selected segment.
    for (const int tab : {4, -1}) {
        shell.model.setTab(0);
        settle();
        shell.model.setTab(tab);
        settle();
        EXPECT_EQ(content.tabPicker().selectedIndex(), -1) << tab;
        EXPECT_EQ(content.tabPages().currentIndex(), 3) << tab;
    }
    saveScreenshot(window, QStringLiteral("window-tab-4"));
    // Clicking a segment sets the model's tab, and the picker and pages then follow the model.
    QTest::mouseClick(content.tabPicker().segment(1), Qt::LeftButton);
    EXPECT_EQ(shell.model.tab(), 1);
    settle();
    EXPECT_EQ(content.tabPicker().selectedIndex(), 1);
    EXPECT_EQ(content.tabPages().currentIndex(), 1);

    // Three default jobs make the queue segment's count 3.
    VaskelModelTestAccess::setJobs(shell.model, std::vector<StagedJob>(3));
    settle();
    EXPECT_EQ(content.tabPicker().segmentText(1), text("打印队列 · 3", "Print queue · 3"));
}

TEST_P(WindowShell, ErrorAlertShowsTheMessageLiterallyAndAnyCloseClearsIt)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ErrorAlert& alert = window.content().alert();
    // Text holding markup, which must appear as it is written. The plain-text check reads Qt's
    // informative label through its internal object name.
    const QString& markup = outsideMarkup;
    // Return and Escape each close the box and clear the model's message, so every way of closing
    // it counts as seeing it.
    for (const Qt::Key close : {Qt::Key_Return, Qt::Key_Escape}) {
        VaskelModelTestAccess::setErrorMessage(shell.model, markup);
        settle();
        QMessageBox* box = alert.box();
        ASSERT_NE(box, nullptr);
        // No modal window exists while the alert is open, so the alert blocks no other window.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << "the alert blocks nothing";
        EXPECT_EQ(box->text(), text("操作未完成", "Could not complete action"));
        EXPECT_EQ(box->informativeText(), markup);
        const auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), text("好", "OK"));
        if (close == Qt::Key_Return) {
            saveScreenshot(*box, QStringLiteral("error-alert"));
        }
        QTest::keyClick(box, close);
        settle();
        EXPECT_EQ(shell.model.errorMessage(), std::nullopt) << close;
        EXPECT_EQ(alert.box(), nullptr);
    }
}

TEST(ErrorAlert, ALaterErrorJoinsTheOpenAlertAndACloseDismissesOnlyWhatItShowed)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ErrorAlert& alert = window.content().alert();
    VaskelModelTestAccess::setErrorMessage(shell.model, QStringLiteral("first"));
    settle();
    QMessageBox* box = alert.box();
    ASSERT_NE(box, nullptr);
    VaskelModelTestAccess::setErrorMessage(shell.model, QStringLiteral("second"));
    settle();
    EXPECT_EQ(alert.box(), box);
    // A second error that arrives while the box is open is added to the same box after a blank
    // line, and no second box is made.
    EXPECT_EQ(box->informativeText(), QStringLiteral("first\n\nsecond"));
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);

    // Reported after the alert last changed: the operator has not seen it yet.
    VaskelModelTestAccess::setErrorMessage(shell.model, QStringLiteral("third"));
    // The close dismisses only first and second, which the box showed. third arrived after the box
    // last changed, so it stays in the model and reopens alone.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell.model.errorMessage(), QStringLiteral("third"));
    settle();
    ASSERT_NE(alert.box(), nullptr);
    EXPECT_EQ(alert.box()->informativeText(), QStringLiteral("third"));
    QTest::keyClick(alert.box(), Qt::Key_Return);
    settle();
    EXPECT_EQ(shell.model.errorMessage(), std::nullopt);
    EXPECT_EQ(alert.box(), nullptr);
}

TEST(ErrorAlert, TheWindowClosesWhileTheAlertIsOpenAndTheAlertStaysUsableOverAnotherDialog)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ErrorAlert& alert = window.content().alert();
    {
        // A window-modal dialog over the window, destroyed at the end of the block; the alert must
        // still become the active modal widget and take Return.
        QDialog other(&window);
        other.setWindowModality(Qt::WindowModal);
        other.show();
        VaskelModelTestAccess::setErrorMessage(shell.model, QStringLiteral("over a dialog"));
        settle();
        ASSERT_NE(alert.box(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), alert.box()) << "not blocked by the dialog under it";
        QTest::keyClick(alert.box(), Qt::Key_Return);
        settle();
        EXPECT_EQ(shell.model.errorMessage(), std::nullopt);
    }

    VaskelModelTestAccess::setErrorMessage(shell.model, QStringLiteral("while nothing else is open"));
    settle();
    ASSERT_NE(alert.box(), nullptr);
    // The window manager's close is refused only while a modal window blocks the window.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    // close succeeds because nothing modal blocks the window, and the alert box is destroyed along
    // with it.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(alert.box(), nullptr) << "the alert goes with the window";
}

TEST(SafetyBanner, ViewDetailsSelectsTheDiagnosticsTab)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ContentView& content = window.content();
    QPushButton& details = content.banner().detailsButton();
    {
        // The details button stays enabled even while the model is busy.
        const BusyHold busy = shell.model.holdBusy();
        settle();
        EXPECT_TRUE(details.isEnabled()) << "never disabled";
    }
    QTest::mouseClick(&details, Qt::LeftButton);
    EXPECT_EQ(shell.model.tab(), 2);
    settle();
    EXPECT_EQ(content.tabPicker().selectedIndex(), 2);
    EXPECT_EQ(content.tabPages().currentIndex(), 2);

    // From the roll tab, the details close an open keyboard nudge series as its undo step.
    shell.model.setTab(0);
    // Setting a layout and a selection and then nudging starts a keyboard series that keeps the
    // layout from before it. Clicking details ends the series and pushes that layout as the single
    // undo step.
    const RollLayout layout = testing::appendedLayout({20});
    VaskelModelTestAccess::setRollLayout(shell.model, layout);
    VaskelModelTestAccess::setSelectedArtworkID(shell.model, layout.items[0].id);
    shell.model.nudgeSelectedArtwork(RollNudgeDirection::right, false);
    ASSERT_TRUE(shell.model.rollKeyboardInitialLayout().has_value());
    QTest::mouseClick(&details, Qt::LeftButton);
    EXPECT_EQ(shell.model.tab(), 2);
    EXPECT_FALSE(shell.model.rollKeyboardInitialLayout().has_value());
    EXPECT_EQ(shell.model.rollUndo(), std::vector{layout});
}

// The banner of the shell's window, shown and active.
SafetyBanner& shownBanner(Shell& shell)
{
    EXPECT_TRUE(showActive(shell.window()));
    settle();
    return shell.window().content().banner();
}

TEST_P(WindowShell, TheBannersExplanationOpensBetweenTitleAndStatusOnRequest)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    SafetyBanner& banner = shownBanner(shell);
    EXPECT_FALSE(banner.body().isVisible());
    EXPECT_EQ(banner.explanationToggle().text(), text("说明", "Explanation"));
    // Measured while closed, so the checks after opening can expect the banner to grow.
    const int closedHeight = banner.height();

    QTest::mouseClick(&banner.explanationToggle(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(banner.body().isVisible());
    EXPECT_EQ(banner.body().text(),
              text("你已在机器上关闭裁切。应用不填写裁切参数，也不主动改写佳能默认设置。打印前请在佳能窗口核对本次裁切遵从机器设置（Printer Default）或已关闭。",
                   "Cutting is disabled on your printer. The app sends no cutter parameters and does not change Canon "
                   "defaults. Before printing, confirm that this job uses Printer Default or has cutting disabled in the "
                   "Canon window."));
    // The explanation opens below the toggle and above the protection message.
    EXPECT_LT(banner.explanationToggle().y(), banner.body().y());
    EXPECT_LT(banner.body().y(), banner.protectionMessage().y());
    // The body's height must cover its heightForWidth at its current width, so wrapped text is not
    // clipped.
    EXPECT_GE(banner.body().height(), banner.body().heightForWidth(banner.body().width())) << "never cut";
    EXPECT_GT(banner.height(), closedHeight);
    saveScreenshot(window, QStringLiteral("window-banner-explanation"));

    QTest::mouseClick(&banner.explanationToggle(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(banner.body().isVisible());
}

TEST_P(WindowShell, LongProtectionMessageGrowsTheBannerWithLockAndButtonOnTop)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    SafetyBanner& banner = shownBanner(shell);
    const int shortHeight = banner.height();
    const QString markup = outsideMarkup + QLatin1Char(' ');
    // Markup, a sentence and a path repeated 14 times: long enough to wrap onto three or more
    // lines at the window's width.
    VaskelModelTestAccess::setProtectionMessage(shell.model, markup
                                                                 + text("本地设置文件已变化：", "Local settings files have changed: ")
                                                                 + QStringLiteral("/etc/cups/ppd/iPF9400.ppd, ").repeated(14));
    settle();
    EXPECT_EQ(banner.protectionMessage().textFormat(), Qt::PlainText);
    EXPECT_TRUE(banner.protectionMessage().text().startsWith(markup));
    EXPECT_GE(banner.protectionMessage().height(), 3 * banner.protectionMessage().fontMetrics().lineSpacing())
        << "the message wraps onto three lines or more";
    EXPECT_GT(banner.height(), shortHeight);
    // The lock and the details button stay at the top padding however tall the message grows.
    EXPECT_EQ(banner.lock().y(), SafetyBanner::padding);
    EXPECT_EQ(banner.detailsButton().y(), SafetyBanner::padding);
    EXPECT_EQ(banner.detailsButton().width(), banner.detailsButton().sizeHint().width()) << "the button keeps its size";
    saveScreenshot(window, QStringLiteral("window-long-protection-message"));
}

TEST_P(WindowShell, WhatTheDesktopCannotOpenIsToldInTheFooterWithItsAddressToCopy)
{
    Shell shell(*ScreenshotFixture::named("staged-jobs"));
    // A URL opener that fails, so every open request ends in the footer's fallback.
    shell.urlOpener.succeeds = false;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    ContentView& content = window.content();
    StatusFooter& footer = content.footer();
    EXPECT_FALSE(footer.address().isVisible());

    struct Case {
        const char* name;
        int tab;
        std::function<QAbstractButton&()> button;
        QString sentence;
        QString address;
    };
    // The second case reads the first job, so the fixture must have staged at least one.
    ASSERT_FALSE(shell.model.jobs().empty());
    const Case cases[] = {
        {"help link", 2, [&]() -> QAbstractButton& { return content.diagnosticsTab().manualLink(); },
         text("桌面没有可打开此地址的浏览器或程序，请复制地址：",
              "The desktop has no browser or program to open this address. Copy it:"),
         QString::fromLatin1(HelpLinks::ipf9400Manual)},
        {"show in the file manager", 1,
         [&]() -> QAbstractButton& { return content.printQueueTab().cards().front()->revealButton(); },
         text("桌面没有可显示此文件的文件管理器，文件位于：", "The desktop has no file manager to show this file. It is at:"),
         QString::fromStdString(shell.model.store()->pdfURL(shell.model.jobs().front()).string())},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case first switches to the tab that holds its button, so the button is shown and
        // can be clicked.
        shell.model.setTab(testCase.tab);
        settle();
        QTest::mouseClick(&testCase.button(), Qt::LeftButton);
        settle();
        EXPECT_EQ(footer.message().text(), testCase.sentence);
        EXPECT_TRUE(footer.address().isVisible());
        EXPECT_EQ(footer.address().text(), testCase.address);
        EXPECT_TRUE(footer.address().textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        saveScreenshot(window, QStringLiteral("window-unopened-") + QString::fromLatin1(testCase.name).replace(' ', '-'));

        // Any new message hides the address that came with the earlier one.
        VaskelModelTestAccess::setMessage(shell.model, QStringLiteral("Next"));
        settle();
        EXPECT_FALSE(footer.address().isVisible()) << "the address leaves with its message";
    }
}

TEST_P(WindowShell, TheFootersSymbolComesAndGoesWithItsMessage)
{
    Shell shell(*ScreenshotFixture::named("three-artworks"));
    VaskelWindow& window = shell.window(quietTask());
    ASSERT_TRUE(showActive(window));
    settle();
    StatusFooter& footer = window.content().footer();
    EXPECT_TRUE(footer.symbol().isVisible()) << "the start's own message";

    // The arrow keys' position line goes with the nudge that the undo takes back, and no message
    // is left.
    shell.model.nudgeSelectedArtwork(RollNudgeDirection::right, true);
    shell.model.endKeyboardNudge();
    settle();
    EXPECT_TRUE(footer.symbol().isVisible());
    QTest::mouseClick(&window.content().rollWorkspace().undoButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(shell.model.message(), QString());
    EXPECT_FALSE(footer.symbol().isVisible());
    saveScreenshot(window, QStringLiteral("window-after-undo"));

    struct Case { const char* message; bool symbol; };
    // A message of only whitespace counts as no message, like an empty one.
    for (const Case& theCase : {Case{" \n\t", false}, Case{"Saved.", true}, Case{"", false}}) {
        VaskelModelTestAccess::setMessage(shell.model, QString::fromLatin1(theCase.message));
        settle();
        EXPECT_EQ(footer.symbol().isVisible(), theCase.symbol) << '"' << theCase.message << '"';
    }
}

TEST(StatusFooter, MessageShowsLiterallyInAtMostTwoLines)
{
    Shell shell;
    VaskelWindow& window = shell.window();
    ASSERT_TRUE(showActive(window));
    StatusFooter& footer = window.content().footer();
    // 400 repetitions run far past two lines, so the message must be cut and end with an ellipsis;
    // its leading markup shows literally.
    VaskelModelTestAccess::setMessage(shell.model, outsideMarkup + QStringLiteral(" word").repeated(400));
    settle();
    const QStringList lines = footer.message().shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("<b>x</b>")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    // Exactly two lines high, so a long message never grows the footer.
    EXPECT_EQ(footer.message().height(), 2 * footer.message().fontMetrics().lineSpacing());
    EXPECT_EQ(footer.version().width(), footer.version().sizeHint().width()) << "the version is never shortened";
}

} // namespace
} // namespace vaskel
