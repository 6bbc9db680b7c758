/*
 * Exercises the native print dialog, its pre-print safety panel, the inch formatting both share,
 * and the host that opens the dialog over a window. Each case builds a PrintDialogRequest through
 * request(), which fixes the title, queue and a 60 × 200 inch roll, and varies only the colour
 * mode, the driver options and an optional refusal. The dialog's summary rows must match
 * NativePrintSafetyAccessory::summaryItems for the same size and workflow. changedOptions reports
 * only pickers moved off the choice first shown. WidgetPrintDialogs opens the dialog without
 * blocking and hands the decision to a callback exactly once. Parameterised tests give each
 * expected string in Chinese and English through text().
 */
#include "view_harness.h"

#include "app/views/print/native_print_dialog.h"
#include "app/views/print/native_print_safety_accessory.h"
#include "app/views/print/widget_print_dialogs.h"
#include "kit/layout/roll_artwork.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace vaskel {
namespace {

using testing::LanguageTest;
using testing::labelTexts;
using testing::saveScreenshot;
using testing::settle;

// A roll 60 inches wide and 200 long, in points.
constexpr Size roll60x200{60 * 72, 200 * 72};

// Only the mode is set; every other ColorWorkflow field keeps its default, so two calls with the
// same mode compare equal.
ColorWorkflow workflowOf(ColorManagementMode mode)
{
    ColorWorkflow workflow;
    workflow.mode = mode;
    return workflow;
}

// A nullopt default means the driver reported none; the dialog then shows that picker with no
// choice at all, index -1.
DriverOption option(const QString& keyword, const QString& label, QStringList choices,
                    std::optional<QString> defaultChoice)
{
    return {.keyword = keyword, .label = label, .choices = std::move(choices), .defaultChoice = std::move(defaultChoice)};
}

// The options of a large-format driver as an inspection lists them, without the page size.
std::vector<DriverOption> driverOptions()
{
    // Picker indexes in later tests follow this order: 0 is Resolution with default 600dpi, 1 is
    // CNCutMode with default Manual, 2 is CNMediaType with no default.
    return {option("Resolution", "Output Resolution", {"300dpi", "600dpi", "1200dpi"}, "600dpi"),
            option("CNCutMode", "Cut Mode", {"Automatic", "Manual", "Off"}, "Manual"),
            option("CNMediaType", "Media Type", {"Plain", "HPMatteCanvas", "Glossy"}, std::nullopt)};
}

// No refusal, so the dialog allows printing; the refused-page test copies this request and sets
// refusal itself.
PrintDialogRequest request(ColorManagementMode mode, std::vector<DriverOption> options)
{
    return {.title = QStringLiteral("velko print vaskel · 2 artworks"),
            .queueName = QStringLiteral("Canon_iPF9400"),
            .paperSizePoints = roll60x200,
            .workflow = workflowOf(mode),
            .driverOptions = std::move(options),
            .refusal = std::nullopt};
}

// An empty fixture; its test parameter decides which language text() returns.
class NativePrintSafetyPanel : public LanguageTest {};

VASKEL_PER_LANGUAGE(NativePrintSafetyPanel);

// Only the colour note, at index 3, changes between the two modes. The other four notes and all
// the geometry checks are shared.
TEST_P(NativePrintSafetyPanel, ShowsTheFiveNotesForEachColourModeAtTheirWidthAndHeight)
{
    // Scoping en_US makes inch values format with a period and no grouping, whatever the host
    // locale is.
    const ScopedDefaultLocale locale("en_US");
    const QString driverNote = text("颜色：保留图像配置，由佳能驱动管理。",
                                    "Colour: the image profile is preserved for the Canon driver to manage.");
    const QString appNote = text("颜色：此 PDF 已由应用转换，请关闭佳能颜色校正，避免重复转换。",
                                 "Colour: the app has converted this PDF. Turn off Canon colour correction to avoid "
                                 "converting it twice.");
    for (const auto& [mode, colourNote] : {std::pair{ColorManagementMode::driverManaged, driverNote},
                                           std::pair{ColorManagementMode::appManaged, appNote}}) {
        // The panel is never shown. Every width, height and font checked below must therefore
        // already be set when the panel is constructed.
        const NativePrintSafetyAccessory panel(roll60x200, workflowOf(mode));
        EXPECT_EQ(panel.windowTitle(), text("velko print vaskel · 打印前核对", "velko print vaskel · Pre-print review"));
        EXPECT_EQ(labelTexts(panel.notes()),
                  (QStringList{
                      text("原始 PDF：60 × 200 英寸 · 比例固定为 100%", "Original PDF: 60 × 200 in · Scale fixed at 100%"),
                      text("Manual Cutting：机器上已关闭。请在佳能“自动裁切”中核对本次作业遵从机器设置（Printer "
                           "Default）或已关闭；本程序不填写裁切参数。",
                           "Manual Cutting: disabled on the printer. In Canon Automatic Cutting, confirm that this job "
                           "uses Printer Default or cutting is off. This app does not fill in cutter parameters."),
                      text("Canvas 介质和打印质量请沿用你已正常工作的佳能设置。",
                           "For canvas media and print quality, keep the Canon settings that already work for you."),
                      colourNote,
                      text("打印机纸边的虚线可能被不可打印区域截掉；不要用缩放补偿。",
                           "Trim guides near the paper edge may be clipped by non-printable margins. Do not compensate "
                           "by scaling."),
                  }));

        // The size note is 14 pixels medium, the cutting note pink, the others 12 pixels.
        int textHeights = 0;
        for (std::size_t index = 0; index < panel.notes().size(); ++index) {
            const QLabel& note = *panel.notes()[index];
            SCOPED_TRACE(index);
            EXPECT_EQ(note.textFormat(), Qt::PlainText);
            EXPECT_TRUE(note.wordWrap());
            EXPECT_EQ(note.width(), NativePrintSafetyAccessory::labelWidth);
            EXPECT_EQ(note.font().pixelSize(), index == 0 ? 14 : 12);
            EXPECT_EQ(note.font().weight(), index == 0 ? QFont::Medium : QFont::Normal);
            // A bool comparison: it passes for note 1 only when that note is pink, and for every
            // other note only when it is not.
            EXPECT_EQ(note.palette().color(QPalette::WindowText) == QColor(255, 55, 95), index == 1);
            // The text is measured wrapped at 408 pixels with unbounded height. The label must
            // then be at least as tall as that height rounded up, so no wrapped line is cut off.
            const QRectF box = QFontMetricsF(note.font()).boundingRect(QRectF(0, 0, 408, INT_MAX), Qt::TextWordWrap,
                                                                        note.text());
            // Heights are rounded up one by one before they are summed, the same way the per-label
            // check above rounds them.
            textHeights += int(std::ceil(box.height()));
            // Every line of the note fits its label.
            EXPECT_GE(note.height(), std::ceil(box.height()));
        }
        EXPECT_EQ(panel.width(), 440);
        // The panel's height is 80 plus the sum of the note heights, but never below 300. Notes
        // totalling 180 give 300; notes totalling 250 give 330.
        EXPECT_EQ(panel.height(), std::max(300, 80 + textHeights));
    }
}

TEST_P(NativePrintSafetyPanel, SummarisesSizeCuttingAndColourMode)
{
    const ScopedDefaultLocale locale("en_US");
    using Item = NativePrintSafetyAccessory::SummaryItem;
    const std::vector<Item> expected{
        {text("原始 PDF 尺寸", "Original PDF size"), text("60 × 200 英寸", "60 × 200 in")},
        {"Manual Cutting",
         text("由佳能驱动和机器面板控制；请核对本次设置。",
              "Controlled by the Canon driver and printer panel. Check this job’s settings.")},
        {text("颜色", "Colour"), text("应用转换到选定 ICC", "Convert in the app to the selected ICC")},
    };
    // appManaged yields three items in the order size, cutting, colour, and the colour description
    // names conversion in the app.
    EXPECT_EQ(NativePrintSafetyAccessory::summaryItems(roll60x200, workflowOf(ColorManagementMode::appManaged)), expected);
    // A default-constructed workflow yields the description that leaves colour to the driver, so
    // the default is driver-managed colour.
    EXPECT_EQ(NativePrintSafetyAccessory::summaryItems(roll60x200, ColorWorkflow()).back().description,
              text("交给佳能驱动管理颜色", "Let the Canon driver manage color"));
}

// The dialog and its safety panel write inches as messages do.
TEST(PrintDialogInches, ShowUpToThreeDecimalsInTheLocaleWithoutGrouping)
{
    struct Case {
        const char* locale;
        double value;
        const char* text;
    };
    // Rounding is to three decimals with trailing zeros dropped: 1/3 gives 0.333, 44.0004 gives
    // 44, and 1234.5678 in de_DE gives 1234,568, with a comma and no thousands separator.
    const Case cases[] = {
        {"en_US", 60, "60"},         {"en_US", 0.5, "0.5"},        {"en_US", 1.0 / 3, "0.333"},
        {"de_DE", 42.5, "42,5"},     {"en_US", 1200, "1200"},      {"de_DE", 1234.5678, "1234,568"},
        {"en_US", 44.0004, "44"},
    };
    for (const Case& c : cases) {
        // The locale is scoped per case, so each case's locale is restored before the next case
        // sets its own.
        const ScopedDefaultLocale locale(c.locale);
        EXPECT_EQ(formatInchesForMessage(c.value), QString::fromLatin1(c.text)) << c.locale << " " << c.value;
    }
}

// Holding the locale as a member pins every test of this fixture to en_US for the fixture's whole
// lifetime.
class NativePrintDialogTest : public LanguageTest {
protected:
    const ScopedDefaultLocale locale_{"en_US"};
};

VASKEL_PER_LANGUAGE(NativePrintDialogTest);

TEST_P(NativePrintDialogTest, ShowsTheJobAsItPrintsWithTheQueuesOptionsAtTheirDefaults)
{
    NativePrintDialog dialog(request(ColorManagementMode::appManaged, driverOptions()));
    dialog.show();
    // Letting events settle after show() finishes layout, so the widths and visibility checked
    // below are final.
    settle();
    EXPECT_EQ(dialog.windowTitle(), "velko print vaskel · 2 artworks");
    EXPECT_EQ(dialog.queueValue().text(), "Canon_iPF9400");
    EXPECT_EQ(dialog.queueValue().textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.paperSizeValue().text(), text("60 × 200 英寸 · 100%（固定）", "60 × 200 in · 100% (fixed)"));
    EXPECT_EQ(dialog.copiesValue().text(), "1");
    ASSERT_EQ(dialog.summaryRows().size(), 3u);
    // The summary rows are compared row by row against summaryItems for the same roll and
    // workflow, so the dialog and the panel cannot disagree.
    const auto summary = NativePrintSafetyAccessory::summaryItems(roll60x200, workflowOf(ColorManagementMode::appManaged));
    for (std::size_t row = 0; row < summary.size(); ++row) {
        EXPECT_EQ(dialog.summaryRows()[row].first->text(), summary[row].name);
        EXPECT_EQ(dialog.summaryRows()[row].second->text(), summary[row].description);
    }
    EXPECT_TRUE(dialog.safetyPanel().isVisible());
    EXPECT_EQ(dialog.safetyPanel().width(), 440);

    ASSERT_EQ(dialog.optionPickers().size(), 3u);
    EXPECT_FALSE(dialog.noOptionsNote().isVisible());
    const QComboBox& resolution = *dialog.optionPickers()[0];
    EXPECT_EQ(resolution.accessibleName(), "Output Resolution");
    EXPECT_EQ(resolution.currentText(), "600dpi");
    EXPECT_EQ(dialog.optionPickers()[1]->currentText(), "Manual");
    // An option reported without a default shows no choice.
    EXPECT_EQ(dialog.optionPickers()[2]->currentIndex(), -1);
    // Every picker still shows its default, or shows no choice at all, so nothing counts as
    // changed.
    EXPECT_EQ(dialog.changedOptions(), JobOptions());
    EXPECT_EQ(dialog.printButton().text(), text("打印", "Print"));
    EXPECT_EQ(dialog.cancelButton().text(), text("取消", "Cancel"));
    // Every row and note is readable at the size the dialog opens with.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Only visible labels that do not wrap must reach their size hint; a wrapping label may be
        // narrower and still show all of its text.
        if (label->isVisible() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    saveScreenshot(dialog, QStringLiteral("native-print-dialog-app-managed"));
}

TEST_P(NativePrintDialogTest, WithoutDriverOptionsSaysSoAndShowsTheDriverColourNote)
{
    // An empty option list hides every picker and shows the note instead; the driver-managed mode
    // changes the colour note at index 3.
    NativePrintDialog dialog(request(ColorManagementMode::driverManaged, {}));
    dialog.show();
    settle();
    EXPECT_TRUE(dialog.optionPickers().empty());
    EXPECT_TRUE(dialog.noOptionsNote().isVisible());
    EXPECT_EQ(dialog.noOptionsNote().text(), text("驱动未报告任何选项。", "The driver reported no options."));
    EXPECT_EQ(dialog.safetyPanel().notes()[3]->text(),
              text("颜色：保留图像配置，由佳能驱动管理。", "Colour: the image profile is preserved for the Canon driver to manage."));
    EXPECT_EQ(dialog.changedOptions(), JobOptions());
    saveScreenshot(dialog, QStringLiteral("native-print-dialog-driver-managed-no-options"));
}

TEST_P(NativePrintDialogTest, ARefusedPageShowsTheQueuesLongestPageAndOffersOnlyCancel)
{
    PrintDialogRequest refused = request(ColorManagementMode::driverManaged, driverOptions());
    const QString reason = QStringLiteral("This roll is 200 in long, but the driver of Canon_iPF9400 takes pages of at "
                                          "most 120.5 in, so it cannot be printed. Export PDF still works.");
    // The longest page is given in points, 120.5 × 72 = 8676, and the dialog turns it back into
    // 120.5 inches.
    refused.refusal = PrintRefusal{120.5 * 72, reason};
    NativePrintDialog dialog(refused);
    dialog.show();
    settle();
    ASSERT_NE(dialog.longestPageValue(), nullptr);
    EXPECT_EQ(dialog.longestPageValue()->text(), text("120.5 英寸（此队列的驱动）", "120.5 in (this queue's driver)"));
    ASSERT_NE(dialog.refusalNote(), nullptr);
    EXPECT_EQ(dialog.refusalNote()->text(), reason);
    EXPECT_EQ(dialog.refusalNote()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.refusalNote()->isVisible());
    EXPECT_FALSE(dialog.printButton().isEnabled());
    saveScreenshot(dialog, QStringLiteral("native-print-dialog-page-too-long"));
    // A Return key press must go to the default button. The default button is Cancel because Print
    // is disabled, so exactly one rejected signal is expected.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(rejected.size(), 1) << "the default button is Cancel";

    // Without a refusal, both the longest-page label and the refusal note are null. They exist
    // only for a refused page.
    NativePrintDialog accepted(request(ColorManagementMode::driverManaged, driverOptions()));
    EXPECT_EQ(accepted.longestPageValue(), nullptr);
    EXPECT_EQ(accepted.refusalNote(), nullptr);
    EXPECT_TRUE(accepted.printButton().isEnabled());
}

// The summary's wrapped descriptions are taller at the card's fixed width than their one-line
// minimum, which once let the smallest dialog cut off the foot of the safety panel.
TEST_P(NativePrintDialogTest, AtItsSmallestTheDialogStillShowsTheWholeSafetyPanel)
{
    NativePrintDialog dialog(request(ColorManagementMode::appManaged, driverOptions()));
    dialog.show();
    // The resize happens after show(), so the minimum size is the one the laid-out dialog
    // computed.
    dialog.resize(dialog.minimumSize());
    settle();
    const QWidget& panel = dialog.safetyPanel();
    // Both checks must pass: the panel's bottom lies inside its parent, and the panel ends above
    // the Print button in dialog coordinates.
    EXPECT_LE(panel.geometry().bottom(), panel.parentWidget()->rect().bottom());
    EXPECT_LT(panel.mapTo(&dialog, QPoint(0, panel.height())).y(), dialog.printButton().y());
}

TEST(NativePrintDialog, SendsOnlyTheOptionsTheOperatorChangedFromTheShownDefault)
{
    struct Case {
        const char* name;
        // The choice set on each of the three pickers; empty leaves it.
        std::array<const char*, 3> choices;
        JobOptions sent;
    };
    // A change counts against the default the dialog showed, not against whether the picker was
    // touched. Setting 600dpi, the default, sends nothing. Any choice on the option without a
    // default is sent, and several changes arrive in picker order.
    const Case cases[] = {
        {"untouched", {"", "", ""}, {}},
        {"one changed", {"1200dpi", "", ""}, {{"Resolution", "1200dpi"}}},
        {"changed and back", {"600dpi", "", ""}, {}},
        {"an option without default", {"", "", "HPMatteCanvas"}, {{"CNMediaType", "HPMatteCanvas"}}},
        {"two in order", {"300dpi", "Off", ""}, {{"Resolution", "300dpi"}, {"CNCutMode", "Off"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativePrintDialog dialog(request(ColorManagementMode::driverManaged, driverOptions()));
        for (std::size_t index = 0; index < c.choices.size(); ++index) {
            // An empty string in the table leaves that picker alone; only its first character has
            // to be tested.
            if (*c.choices[index] != '\0') {
                dialog.optionPickers()[index]->setCurrentText(QString::fromLatin1(c.choices[index]));
            }
        }
        EXPECT_EQ(dialog.changedOptions(), c.sent);
    }
}

// The model hears of the operator's decision once, after the event loop it never blocks.
TEST(WidgetPrintDialogs, OpenWindowModalOverTheWindowAndReportTheDecisionOnce)
{
    QWidget window;
    window.resize(800, 600);
    // The window must be shown and active before any dialog opens over it.
    ASSERT_TRUE(testing::showActive(window));
    WidgetPrintDialogs dialogs;
    dialogs.setWindow(&window);
    struct Case {
        const char* name;
        std::function<void(NativePrintDialog&)> decide;
        std::optional<JobOptions> decided;
    };
    const Case cases[] = {
        {"Print", [](NativePrintDialog& dialog) {
             // Picker 1 is CNCutMode. Moving it from Manual to Automatic makes that option the
             // only one sent.
             dialog.optionPickers()[1]->setCurrentText("Automatic");
             QTest::mouseClick(&dialog.printButton(), Qt::LeftButton);
         }, JobOptions{{"CNCutMode", "Automatic"}}},
        {"Cancel", [](NativePrintDialog& dialog) { QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton); },
         std::nullopt},
        {"Escape", [](NativePrintDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, std::nullopt},
        {"closed", [](NativePrintDialog& dialog) { dialog.close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<JobOptions>> decisions;
        // Each decision the callback gets is appended to a vector, so a second report would show
        // up as a size of 2.
        dialogs.open(request(ColorManagementMode::driverManaged, driverOptions()),
                     [&](std::optional<JobOptions> options) { decisions.push_back(std::move(options)); });
        settle();
        QPointer<NativePrintDialog> dialog = dialogs.dialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // open() has returned and the dialog is visible, yet no decision has arrived, so the open
        // call does not wait for the operator.
        EXPECT_TRUE(decisions.empty());
        c.decide(*dialog);
        settle();
        // Deferred deletes are flushed so that a dialog removed with deleteLater is really gone
        // before the QPointer check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions.front(), c.decided);
        EXPECT_FALSE(dialog) << "the dialog outlived its decision";
    }

    // A dialog that goes with its window, or with its owner, decides nothing.
    bool decided = false;
    // The dialog is opened over a window that is then destroyed. The dialog goes with its parent,
    // and no callback may run.
    auto doomed = std::make_unique<QWidget>();
    dialogs.setWindow(doomed.get());
    dialogs.open(request(ColorManagementMode::driverManaged, {}), [&](std::optional<JobOptions>) { decided = true; });
    doomed.reset();
    settle();
    EXPECT_EQ(dialogs.dialog(), nullptr);
    // The owner is destroyed while its dialog is open, which must destroy the dialog without any
    // decision being reported.
    auto owner = std::make_unique<WidgetPrintDialogs>();
    owner->setWindow(&window);
    owner->open(request(ColorManagementMode::driverManaged, {}), [&](std::optional<JobOptions>) { decided = true; });
    const QPointer<NativePrintDialog> owned = owner->dialog();
    owner.reset();
    settle();
    EXPECT_FALSE(owned);
    EXPECT_FALSE(decided);
}

} // namespace
} // namespace vaskel
