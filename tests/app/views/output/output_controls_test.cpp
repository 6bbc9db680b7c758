/*
 * Runs Google Test cases once per language, with each expected string given in both languages
 * through text(). Each case builds a Shell and drives the output controls, either alone in a
 * PanelWindow at the sidebar's column width or inside the full window's roll sidebar. Model state
 * is pushed directly through VaskelModelTestAccess or through fixtures that break a store on disk.
 * The cases then check widget visibility, enablement and texts against the model, and save
 * screenshots for review. settle() is called after each change so that views have caught up with
 * the model before anything is read.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/output/color_controls.h"
#include "app/views/output/media_controls.h"
#include "app/views/output/output_controls_panel.h"
#include "app/views/output/preset_controls.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/window/content_view.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>

namespace vaskel {
namespace {

using testing::appendedLayout;
using testing::LanguageTest;
using testing::placeRoll;
using testing::previewOf;
using testing::saveScreenshot;
using testing::settle;
using testing::Shell;

// The panel alone, as wide as the sidebar's column, shown so that it follows the model.
struct PanelWindow {
    // The panel is shown before it is fitted, so the isVisible checks on its children in the tests
    // can hold.
    explicit PanelWindow(VaskelModel& model) : panel(model)
    {
        panel.show();
        fit();
    }

    // Syncs, then gives the panel the height its wrapped texts need at the column's width.
    void fit()
    {
        settle();
        // totalHeightForWidth returns the height the layout needs at 276 pixels, with every
        // wrapped label included. The first settle lets pending model updates land, and the second
        // lets the resize be laid out before the tests read any geometry.
        panel.resize(width, panel.layout()->totalHeightForWidth(width));
        settle();
    }

    MediaControls& media() { return panel.media(); }
    ColorControls& colour() { return panel.colour(); }

    // The sidebar at its ideal width, less its margins and its scroll bar.
    static constexpr int width = 276;
    OutputControlsPanel panel;
};

// A QA folder where the named store cannot open: a file stands where its folder or file belongs.
void writeBrokenQueue(const std::filesystem::path& folder)
{
    // A queue.json that does not parse, so the queue store cannot open; the broken-queue test
    // asserts this through queueAvailable.
    std::ofstream(folder / "queue.json") << "not json";
}
void writeBrokenPresets(const std::filesystem::path& folder)
{
    // A regular file named presets where the store expects a folder.
    std::ofstream(folder / "presets") << "not a folder";
}
// Each fixture pairs a name and a description with the writer above, and is handed to Shell to
// prepare its data folder.
constexpr ScreenshotFixture brokenQueue{"broken-queue", "a queue file that is not JSON", writeBrokenQueue};
constexpr ScreenshotFixture brokenPresets{"broken-presets", "a file where the presets folder belongs", writeBrokenPresets};

// A roll the gate lets through: two artworks with current previews.
void placeExportableRoll(VaskelModel& model)
{
    // Each artwork in the layout gets a preview from previewOf, keyed by its id, and the layout
    // and previews go into the model together.
    const RollLayout layout = appendedLayout({20, 15});
    std::map<QUuid, ImageMetadata> previews;
    for (const RollArtwork& artwork : layout.items) {
        previews.emplace(artwork.id, previewOf(artwork));
    }
    placeRoll(model, layout, std::move(previews));
}

// The printer is named Canon_iPF9400, the model the app-mode note names. It has a single
// Resolution option offering `resolutions` with no default choice.
PrinterSnapshot printerOffering(const QStringList& resolutions)
{
    PrinterSnapshot printer;
    printer.name = QStringLiteral("Canon_iPF9400");
    printer.options.push_back({.keyword = "Resolution", .label = "Resolution", .choices = resolutions, .defaultChoice = {}});
    return printer;
}

// A printer-class CMYK profile with four components. Its hash is the same 64-character string that
// the app-mode test uses for the managed asset.
OutputICCProfile printerProfile()
{
    return {.name = "Matte Canvas CMYK", .profileClass = "prtr", .colorModel = "CMYK", .componentCount = 4,
            .sha256 = QString(64, 'a')};
}

void chooseMode(ColorControls& colour, ColorManagementMode mode)
{
    QComboBox& combo = colour.modePicker().comboBox();
    // Emitting activated stands in for the operator's pick. findData gives -1 when no entry
    // carries the mode's raw value.
    emit combo.activated(combo.findData(QString::fromUtf8(mode.rawValue())));
    settle();
}

class OutputControlsTest : public LanguageTest {};

// Instantiates each TEST_P case below for the parameters the suite supplies.
VASKEL_PER_LANGUAGE(OutputControlsTest);

// The window at its default size, shown and active, on the roll workspace.
ContentView& shownWindow(Shell& shell)
{
    // 1440 × 940 is the window size every window-level case here starts from.
    shell.window().resize(1440, 940);
    // EXPECT rather than ASSERT, so a window that fails to activate still lets the layout checks
    // run.
    EXPECT_TRUE(testing::showActive(shell.window()));
    settle();
    return shell.window().content();
}

TEST_P(OutputControlsTest, TheWindowShowsThePanelAtTheFootOfTheRollSidebar)
{
    Shell shell;
    ContentView& content = shownWindow(shell);
    QScrollArea& sidebar = content.rollWorkspace().sidebar();
    EXPECT_TRUE(sidebar.widget()->isAncestorOf(&content.outputControls()));
    // No wider than the viewport, so the panel never needs horizontal scrolling.
    EXPECT_LE(content.outputControls().width(), sidebar.viewport()->width());
    // The print button sits at the panel's foot; scrolling it into view puts the whole panel in
    // the screenshot.
    sidebar.ensureWidgetVisible(&content.outputControls().printButton());
    settle();
    saveScreenshot(sidebar, QStringLiteral("output-controls-in-sidebar"));
}

// Turns the mouse wheel one notch down over the middle of `widget`, as the window system would.
void wheelDown(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    // An angle delta of -120 on y is one notch downward in eighths of a degree. The pixel delta is
    // empty, and inverted is false.
    QWheelEvent wheel(centre, widget.mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the wheel synchronously to the widget itself, without going through focus
    // or the pointer position.
    QCoreApplication::sendEvent(&widget, &wheel);
}

TEST_P(OutputControlsTest, TheWheelOverAnUnfocusedPickerScrollsTheSidebarAndChangesNothing)
{
    Shell shell;
    ContentView& content = shownWindow(shell);
    QScrollArea& sidebar = content.rollWorkspace().sidebar();
    // Without a scroll range the sidebar could not scroll, and the scroll checks below would prove
    // nothing.
    ASSERT_GT(sidebar.verticalScrollBar()->maximum(), 0);
    const ColorWorkflow before = shell.model.colorWorkflow();
    for (QComboBox* picker : {&content.outputControls().colour().modePicker().comboBox(),
                              &content.outputControls().presets().picker().comboBox()}) {
        ASSERT_FALSE(picker->hasFocus());
        const int index = picker->currentIndex();
        const int scrolled = sidebar.verticalScrollBar()->value();
        wheelDown(*picker);
        settle();
        // The picker's index is unchanged; only the sidebar's scroll value may move.
        EXPECT_EQ(picker->currentIndex(), index);
        EXPECT_FALSE(picker->hasFocus()) << "the wheel gives no focus";
        EXPECT_GT(sidebar.verticalScrollBar()->value(), scrolled) << "the sidebar scrolled instead";
    }
    EXPECT_EQ(shell.model.colorWorkflow(), before);

    // Once the operator has chosen the picker, the wheel is its own.
    QComboBox& mode = content.outputControls().colour().modePicker().comboBox();
    // TabFocusReason gives the picker focus as keyboard navigation would.
    mode.setFocus(Qt::TabFocusReason);
    const int scrolled = sidebar.verticalScrollBar()->value();
    wheelDown(mode);
    settle();
    // Starting from driver mode, one notch down moves the focused picker to the next entry,
    // app-managed. The model follows the picker.
    EXPECT_EQ(shell.model.colorWorkflow().mode, ColorManagementMode::appManaged);
    // The picker takes the wheel, so the sidebar stays where it was.
    EXPECT_EQ(sidebar.verticalScrollBar()->value(), scrolled);
}

TEST_P(OutputControlsTest, DriverModeShowsTheMediaAndAQuietColourSection)
{
    Shell shell;
    PanelWindow window(shell.model);
    MediaControls& media = window.media();
    ColorControls& colour = window.colour();

    // The default media name the model starts with in a plain Shell.
    EXPECT_EQ(media.mediaNameField().text(), "HP Professional Matte Canvas · J3E87B");
    EXPECT_EQ(media.mediaNameField().placeholderText(), text("介质名称", "Media name"));
    EXPECT_EQ(media.paperSourceLine().text(), text("纸张来源：卷纸 · 当前 60 英寸宽", "Paper source: roll · Current width 60 in"));
    EXPECT_EQ(media.mediaNoteField().placeholderText(), text("介质名称 / 纸卷宽度备注", "Media / roll-width notes"));
    EXPECT_EQ(media.qualityPicker().comboBox().currentText(), text("沿用佳能当前设置", "Use current Canon settings"));

    // The intent stays visible, and readable, while the driver manages colour.
    EXPECT_EQ(colour.modePicker().comboBox().currentText(), ColorManagementMode(ColorManagementMode::driverManaged).label());
    EXPECT_TRUE(colour.intentPicker().isVisible());
    // Visible but disabled: the intent is shown for reading but can only be changed in app mode.
    EXPECT_FALSE(colour.intentPicker().isEnabled());
    EXPECT_EQ(colour.intentPicker().comboBox().currentText(),
              ColorRenderingIntent(ColorRenderingIntent::relativeColorimetric).label());
    // No profile has been imported yet, so its block stays hidden. Import is open because the
    // preset store is available.
    EXPECT_FALSE(colour.profileBlock().isVisible());
    EXPECT_TRUE(colour.importButton().isVisible());
    EXPECT_TRUE(colour.importButton().isEnabled());
    EXPECT_FALSE(colour.confirmationBlock().isVisible());
    EXPECT_FALSE(colour.preflightWarning().isVisible());
    EXPECT_EQ(colour.modeNote().text(),
              text("保留源图像色彩空间，由佳能流程管理颜色。所选 ICC 仅随预设记录，不用于此 PDF 转换。",
                   "Preserve the source colour space and let the Canon workflow manage colour. The selected ICC is "
                   "recorded with the preset and is not used to convert this PDF."));

    // An imported profile shows with its clear button in driver mode too.
    VaskelModelTestAccess::setIcc(shell.model, printerProfile());
    settle();
    EXPECT_TRUE(colour.profileBlock().isVisible());
    EXPECT_TRUE(colour.clearButton().isVisible());
    EXPECT_FALSE(colour.preflightWarning().isVisible());
    window.fit();
    saveScreenshot(window.panel, QStringLiteral("output-controls-driver"));
}

TEST_P(OutputControlsTest, AppModeShowsTheProfileTheConfirmationAndThePreflight)
{
    Shell shell;
    // The roll is placed before the panel is built, so the preflight has artworks to check from
    // the start.
    placeExportableRoll(shell.model);
    PanelWindow window(shell.model);
    ColorControls& colour = window.colour();

    chooseMode(colour, ColorManagementMode::appManaged);
    EXPECT_EQ(shell.model.colorWorkflow().mode, ColorManagementMode::appManaged);
    EXPECT_TRUE(colour.intentPicker().isEnabled());
    EXPECT_TRUE(colour.confirmationBlock().isVisible());
    EXPECT_FALSE(colour.confirmationBox().isChecked());
    // With no profile chosen, the preflight asks for one first.
    EXPECT_EQ(colour.preflightWarning().text(),
              text("请选择匹配打印机、画布与质量的 ICC。", "Choose an ICC that matches the printer, canvas and quality."));
    EXPECT_EQ(colour.modeNote().text(),
              text("色彩引擎转换原分辨率像素并嵌入输出配置；预览未做软打样。ICC 必须匹配 iPF9400、画布与质量，不能用 HP 打印机 ICC 代替。",
                   "The colour engine converts original-resolution pixels and embeds the output profile. The preview "
                   "is not soft-proofed. The ICC must match the iPF9400, canvas and quality; an HP printer ICC is not "
                   "a substitute."));

    VaskelModelTestAccess::setIcc(shell.model, printerProfile());
    // The asset carries the same 64-character hash as printerProfile.
    VaskelModelTestAccess::setIccAsset(shell.model, ManagedICCAsset{QString(64, 'a') + ".icc", QString(64, 'a'), "Matte canvas.icc"});
    settle();
    EXPECT_EQ(colour.profileName().text(), "Matte Canvas CMYK");
    EXPECT_EQ(colour.profileDescription().text(), text("4 通道 · CMYK · prtr", "4 channels · CMYK · prtr"));
    EXPECT_EQ(colour.usageNote().text(), printerProfile().usageNote());
    // Once a profile is in place, the warning turns to the artworks' source profiles.
    EXPECT_EQ(colour.preflightWarning().text(),
              text("有作品未确认嵌入的源 ICC，不能猜测色彩空间。请补齐源配置或交给佳能管理颜色。",
                   "Some artworks have no confirmed embedded source ICC. The colour space cannot be guessed. Add the "
                   "source profile or let Canon manage colour."));
    window.fit();
    saveScreenshot(window.panel, QStringLiteral("output-controls-app"));

    // The label beside the box toggles it as the box does.
    QTest::mouseClick(&colour.confirmationLabel(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(shell.model.colorWorkflow().driverColorCorrectionDisabledConfirmed);
    EXPECT_TRUE(colour.confirmationBox().isChecked());

    // Away and back: the confirmation has to be given again.
    chooseMode(colour, ColorManagementMode::driverManaged);
    // Leaving app mode and entering it again clears the confirmation, as the two checks below
    // expect.
    chooseMode(colour, ColorManagementMode::appManaged);
    EXPECT_FALSE(shell.model.colorWorkflow().driverColorCorrectionDisabledConfirmed);
    EXPECT_FALSE(colour.confirmationBox().isChecked());

    QComboBox& intents = colour.intentPicker().comboBox();
    // No settle is needed before the check: the model is read directly, and it is written by the
    // activation itself.
    emit intents.activated(intents.findData(QStringLiteral("perceptual")));
    EXPECT_EQ(shell.model.colorWorkflow().intent, ColorRenderingIntent::perceptual);
}

TEST_P(OutputControlsTest, WithoutThePresetStoreImportIsOffAndClearStillWorks)
{
    // The presets path is a plain file here, so the preset store cannot open.
    Shell shell(brokenPresets);
    ASSERT_FALSE(shell.model.presetsAvailable());
    VaskelModelTestAccess::setIcc(shell.model, OutputICCProfile{.name = "Studio display", .profileClass = "mntr", .colorModel = "RGB",
                                                                .componentCount = 3, .sha256 = QString(64, 'b')});
    PanelWindow window(shell.model);
    ColorControls& colour = window.colour();
    // Import needs the preset store, so it is off even though a profile is shown.
    EXPECT_FALSE(colour.importButton().isEnabled());
    EXPECT_EQ(colour.profileDescription().text(), text("3 通道 · RGB · mntr", "3 channels · RGB · mntr"));
    EXPECT_EQ(colour.usageNote().text(),
              text("此 ICC 不是打印机输出类配置，只适合转换验证，不能代替匹配油画布的打印机 ICC。",
                   "This is not a printer output profile. Use it only to verify conversion, not as a substitute for a "
                   "printer ICC matched to the canvas."));
    // PlainText, so a profile name is never read as rich text.
    EXPECT_EQ(colour.profileName().textFormat(), Qt::PlainText);

    // Clearing still reaches the model without the store, leaving no profile and hiding its block.
    QTest::mouseClick(&colour.clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shell.model.icc(), std::nullopt);
    EXPECT_FALSE(colour.profileBlock().isVisible());
}

TEST_P(OutputControlsTest, TheQualityRecordKeepsAChoiceTheDriverDoesNotOffer)
{
    Shell shell;
    PanelWindow window(shell.model);
    TitledPicker& quality = window.media().qualityPicker();
    const QString current = text("沿用佳能当前设置", "Use current Canon settings");
    const QString unavailable = text(" · 当前不可用", " · Currently unavailable");
    using Entries = std::vector<TitledPicker::Entry>;

    // A preset recorded 600 while no printer is selected.
    shell.model.setQualityChoice("600");
    settle();
    // The first entry has empty data and stands for the current Canon settings. A recorded choice
    // the driver lacks is kept as its own entry, marked unavailable, and stays selected at index
    // 1.
    EXPECT_EQ(quality.entries(), (Entries{{current, ""}, {"600" + unavailable, "600"}}));
    EXPECT_EQ(quality.comboBox().currentIndex(), 1);
    window.fit();
    saveScreenshot(window.media(), QStringLiteral("output-controls-quality-unavailable"));

    // The same record once a printer offering it is selected (selecting resets the choice).
    shell.printingSystem.queues = [] { return std::vector{printerOffering({"300", "600"})}; };
    shell.model.refresh();
    shell.model.setQualityChoice("600");
    settle();
    EXPECT_EQ(quality.entries(), (Entries{{current, ""}, {"300", "300"}, {"600", "600"}}));
    EXPECT_EQ(quality.comboBox().currentText(), "600");

    // Activating entry 1 writes 300 to the model at once.
    emit quality.comboBox().activated(1);
    EXPECT_EQ(shell.model.qualityChoice(), "300");

    // A choice that differs only in letter case is not offered.
    shell.model.setQualityChoice("600DPI");
    shell.printingSystem.queues = [] { return std::vector{printerOffering({"600dpi"})}; };
    shell.model.refresh();
    settle();
    EXPECT_EQ(quality.entries(), (Entries{{current, ""}, {"600dpi", "600dpi"}, {"600DPI" + unavailable, "600DPI"}}));
    EXPECT_EQ(quality.comboBox().currentIndex(), 2);
}

TEST_P(OutputControlsTest, FieldsWriteTheModelAtEveryKeystrokeAndThePaperLineFollowsTheWidth)
{
    Shell shell;
    PanelWindow window(shell.model);
    MediaControls& media = window.media();
    const DocumentSettings before = shell.model.settings();

    media.mediaNoteField().setFocus();
    QTest::keyClicks(&media.mediaNoteField(), "ab");
    // No settle is needed: each keystroke writes the note to the model synchronously.
    EXPECT_EQ(shell.model.settings().mediaNote, "ab");
    DocumentSettings expected = before;
    expected.mediaNote = "ab";
    // Only the note changed; every other setting is as it was before typing.
    EXPECT_EQ(shell.model.settings(), expected);
    QTest::keyClick(&media.mediaNoteField(), Qt::Key_Backspace);
    EXPECT_EQ(shell.model.settings().mediaNote, "a");

    // The field is cleared first, so the typed text replaces the default media name rather than
    // being appended to it.
    media.mediaNameField().clear();
    QTest::keyClicks(&media.mediaNameField(), "Linen");
    EXPECT_EQ(shell.model.mediaName(), "Linen");

    RollLayout layout;
    layout.widthInches = 44.5;
    // Setting a new layout width must update the paper line, shown here with its one decimal.
    VaskelModelTestAccess::setRollLayout(shell.model, layout);
    settle();
    EXPECT_EQ(media.paperSourceLine().text(), text("纸张来源：卷纸 · 当前 44.5 英寸宽", "Paper source: roll · Current width 44.5 in"));
}

TEST_P(OutputControlsTest, StagingNeedsAnIdleModelAnExportableRollAndTheQueue)
{
    auto runner = std::make_unique<testing::ManualRunner>();
    // A reference is kept before ownership moves into Shell, so the test can count the jobs the
    // runner holds back.
    testing::ManualRunner& manual = *runner;
    Shell shell(std::move(runner));
    PanelWindow window(shell.model);
    OutputControlsPanel& panel = window.panel;
    EXPECT_FALSE(panel.queueNote().isVisible());
    // An empty roll cannot be staged.
    EXPECT_FALSE(panel.stageButton().isEnabled()); // an empty roll
    // The print button follows the model's canPrintCurrent rather than the staging rules.
    EXPECT_EQ(panel.printButton().isEnabled(), shell.model.canPrintCurrent());
    EXPECT_EQ(panel.stageButton().text(), text("整卷加入待打印队列", "Add roll to print queue"));
    EXPECT_EQ(panel.printButton().text(), text("打印整卷…", "Print roll…"));
    // The stage button spans the panel's width, within one pixel of rounding.
    EXPECT_GE(panel.stageButton().width(), panel.width() - 1);

    placeExportableRoll(shell.model);
    settle();
    EXPECT_TRUE(panel.stageButton().isEnabled());
    {
        // While the hold lives, staging and presets are off, but media and colour stay editable.
        // The scope's end releases the hold.
        const BusyHold hold = shell.model.holdBusy();
        settle();
        EXPECT_FALSE(panel.stageButton().isEnabled());
        EXPECT_FALSE(panel.presets().isEnabled());
        EXPECT_TRUE(panel.media().isEnabled());
        EXPECT_TRUE(panel.colour().isEnabled());
    }
    settle();
    EXPECT_TRUE(panel.presets().isEnabled());
    // A click stages the roll. The model turns busy, and the job waits in the manual runner
    // instead of running.
    QTest::mouseClick(&panel.stageButton(), Qt::LeftButton);
    EXPECT_TRUE(shell.model.busy());
    EXPECT_EQ(manual.waitingJobs(), 1u);
}

TEST_P(OutputControlsTest, WithoutTheLocalQueueStagingIsOffAndSaysWhy)
{
    // The queue file does not parse, so the queue store is unavailable, though PDF export is not.
    Shell shell(brokenQueue);
    ASSERT_FALSE(shell.model.queueAvailable());
    placeExportableRoll(shell.model);
    PanelWindow window(shell.model);
    OutputControlsPanel& panel = window.panel;
    EXPECT_FALSE(panel.stageButton().isEnabled());
    EXPECT_TRUE(panel.queueNote().isVisible());
    EXPECT_EQ(panel.queueNote().text(), text("本地队列不可用，仍可导出 PDF；原有任务已保留。",
                                             "The local queue is unavailable. You can still export a PDF; existing "
                                             "jobs are preserved."));
    // The print button still follows canPrintCurrent when the queue is gone.
    EXPECT_EQ(panel.printButton().isEnabled(), shell.model.canPrintCurrent());
    saveScreenshot(panel, QStringLiteral("output-controls-queue-unavailable"));
}

} // namespace
} // namespace vaskel
