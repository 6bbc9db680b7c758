/*
 * Drives the batch sizing sheet through a real window over a three-artwork fixture. It covers
 * opening the sheet from the model flag, the menu and the screen's button, typing and normalising
 * sizes, selecting rows, pasting sizes, calculating, applying, refused applies and cancelling.
 * Background work goes to a ManualRunner, so a calculation stays pending until finishWork runs it.
 * That lets tests inspect the locked sheet mid-work and deliver a result after cancel.
 * VASKEL_PER_LANGUAGE runs each TEST_P per language, and text(Chinese, English) supplies the
 * expected string. The last test checks detailText alone, without a window.
 */
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/model/artwork_size_text.h"
#include "app/model/batch_sizing_state.h"
#include "app/views/batch/batch_roll_preview.h"
#include "app/views/batch/batch_size_field.h"
#include "app/views/batch/batch_sizing_presenter.h"
#include "app/views/batch/batch_sizing_row.h"
#include "app/views/batch/batch_sizing_sheet.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/busy_indicator.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/content_view.h"
#include "app/views/window/file_commands.h"
#include "base/decimal_format.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace vaskel {
namespace {

using testing::ManualRunner;
using testing::placeIn;
using testing::quietTask;
using testing::saveScreenshot;
using testing::settle;
using testing::Shell;
using testing::showActive;

// Hands ownership of the runner to the caller and leaves a raw pointer in keep. That pointer stays
// valid only while the owner, here the shell, holds the runner.
std::unique_ptr<BackgroundRunner> manualRunner(ManualRunner*& keep)
{
    auto runner = std::make_unique<ManualRunner>();
    keep = runner.get();
    return runner;
}

// The window over the three-artwork fixture (harbour 24 × 16, portrait 16 × 20, field 10 × 20 turned
// a quarter), with the background work in the test's hands.
class BatchSizingSheetTest : public testing::LanguageTest {
protected:
    // runner_ is declared before shell_, so its nullptr initializer has already run when
    // manualRunner stores the real pointer into it; in the reverse order it would be reset to
    // null. original_ is read after the window settles and is the layout every test compares
    // against.
    BatchSizingSheetTest() : shell_(manualRunner(runner_), ScreenshotFixture::named("three-artworks"))
    {
        EXPECT_TRUE(showActive(window()));
        settle();
        original_ = shell_.model.rollLayout();
    }

    VaskelWindow& window() { return shell_.window(quietTask()); }

    // Raises the model's flag and waits for the sheet to be the active window.
    BatchSizingSheet& openSheet()
    {
        shell_.model.setBatchSizingPresented(true);
        settle();
        BatchSizingSheet* sheet = window().batchSizing().sheet();
        // Throws instead of using ASSERT because gtest's ASSERT macros only compile in functions
        // returning void; the exception still fails the test.
        if (sheet == nullptr) {
            throw std::logic_error("no sheet");
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        return *sheet;
    }

    // Lets every background job finish and the views catch up.
    void finishWork()
    {
        // Every job queued so far is run, then settle lets results reach the views.
        runner_->finishAll();
        settle();
    }

    void calculate(BatchSizingSheet& sheet)
    {
        QTest::mouseClick(&sheet.calculateButton(), Qt::LeftButton);
        finishWork();
        // On failure, prints the state's issue, or an empty string when it has none.
        ASSERT_TRUE(sheet.state().preview().has_value()) << sheet.state().issue().value_or("").toStdString();
    }

    bool sheetOpen() { return window().batchSizing().sheet() != nullptr; }

    // Selects all first, so the typed keys replace the field's text rather than add to it.
    static void typeInto(QLineEdit& field, const QString& text)
    {
        field.setFocus(Qt::MouseFocusReason);
        field.selectAll();
        QTest::keyClicks(&field, text);
    }

    static bool showsPreview(const BatchSizingSheet& sheet)
    {
        // The preview area stacks its pages; the page holding the size line is the calculated
        // preview, and any other page is the placeholder.
        return sheet.previewArea().currentWidget() == sheet.sizeLine().parentWidget();
    }

    // Declared first, so the en_US locale is set before the shell and window are built and is
    // restored only after they are destroyed.
    ScopedDefaultLocale locale_{"en_US"};
    ManualRunner* runner_ = nullptr;
    Shell shell_;
    RollLayout original_;
};

VASKEL_PER_LANGUAGE(BatchSizingSheetTest);

TEST_P(BatchSizingSheetTest, OpensOverTheWindowWithEveryRowCheckedAndNormalised)
{
    BatchSizingSheet& sheet = openSheet();
    EXPECT_EQ(sheet.parentWidget(), &window());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.size(), QSize(1000, 710));
    EXPECT_EQ(sheet.minimumSize(), QSize(900, 620));
    EXPECT_EQ(sheet.windowTitle(), text("批量尺寸与省布排版", "Batch Sizes & Canvas Optimization"));
    // The preview column is fixed at 280 pixels, while the sizing column gets at least 520.
    EXPECT_EQ(sheet.previewArea().parentWidget()->width(), 280);
    EXPECT_GE(sheet.sizingColumn().width(), 520);

    ASSERT_EQ(sheet.rows().size(), 3u);
    const BatchSizingRow& third = *sheet.rows()[2];
    EXPECT_EQ(sheet.rows()[0]->title().text(), "1. Harbour at dusk.png");
    EXPECT_EQ(third.title().text(), "3. Long field.png");
    EXPECT_EQ(sheet.rows()[0]->field(BatchDimension::width).text(), "24.00");
    EXPECT_EQ(sheet.rows()[0]->field(BatchDimension::height).text(), "16.00");
    EXPECT_EQ(third.field(BatchDimension::width).text(), "10.00") << "across the roll, as laid";
    EXPECT_EQ(third.field(BatchDimension::height).text(), "20.00");
    EXPECT_EQ(third.field(BatchDimension::width).accessibleName(),
              text("第 3 幅画面宽度（英寸）", "Artwork 3, Artwork width, inches"));
    EXPECT_EQ(third.checkBox().accessibleName(), text("选择第 3 幅", "Select artwork 3"));
    EXPECT_FALSE(third.issue().isVisible());
    EXPECT_EQ(sheet.selectionCount().text(), text("勾选 3 / 3 幅", "3 of 3 selected"));

    EXPECT_FALSE(showsPreview(sheet));
    EXPECT_EQ(sheet.placeholderText().text(), text("填写后点击“计算省布预览”", "Enter sizes, then click “Calculate Preview”"));
    EXPECT_FALSE(sheet.messageLine().isVisible());
    EXPECT_FALSE(sheet.progress().isVisible());
    EXPECT_TRUE(sheet.calculateButton().isEnabled());
    EXPECT_FALSE(sheet.applyButton().isEnabled());
    EXPECT_TRUE(sheet.applyButton().isDefault());
    // Only Apply may be a default button. Every other push button has autoDefault off, so Return
    // in the sheet can only reach Apply.
    for (const QPushButton* button : sheet.findChildren<QPushButton*>()) {
        EXPECT_TRUE(button == &sheet.applyButton() || !button->autoDefault()) << button->text().toStdString();
    }
    EXPECT_TRUE(sheet.rotationBox().isChecked());
    EXPECT_FALSE(sheet.pasteArea().isVisible());

    // The window waits: its six commands are off and the arrow keys move nothing.
    FileCommands& commands = window().commands();
    for (QAction* action : {&commands.addArtworks(), &commands.exportPDF(), &commands.saveLayout(),
                            &commands.openLayout(), &commands.batchSizes(), &commands.printRoll()}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    // Both a direct model nudge and an arrow key are tried, and the layout must still equal the
    // one read before the sheet opened.
    shell_.model.nudgeSelectedArtwork(RollNudgeDirection::right, true);
    QTest::keyClick(&window(), Qt::Key_Right);
    EXPECT_EQ(shell_.model.rollLayout(), original_);
    saveScreenshot(sheet, QStringLiteral("batch-sheet-opened"));
}

TEST_P(BatchSizingSheetTest, ALongNameFillsBothLinesOfItsRow)
{
    // 200 characters without a space: no line holds the name, which starts beside its number.
    RollLayout named = original_;
    // 16 characters × 13 = 208, cut to 196 with .png added: exactly 200, with no space to break
    // at.
    named.items[0].title = QStringLiteral("Harbour_at_dusk_").repeated(13).left(196) + QStringLiteral(".png");
    ASSERT_EQ(named.items[0].title.size(), 200);
    VaskelModelTestAccess::setRollLayout(shell_.model, named);
    BatchSizingSheet& sheet = openSheet();
    const LineLimitedLabel& title = sheet.rows()[0]->title();
    const QStringList lines = title.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1. Harbour_at_dusk_"))) << lines[0].toStdString();
    // More than three quarters of the width filled shows the name was broken mid-word to fill the
    // first line.
    EXPECT_GT(title.fontMetrics().horizontalAdvance(lines[0]), title.width() * 3 / 4) << "the first line is full";
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    // Exactly two line spacings tall: the label stops at two lines, and the ellipsis ends the
    // second.
    EXPECT_EQ(title.height(), 2 * title.fontMetrics().lineSpacing());
    EXPECT_EQ(sheet.rows()[1]->title().shownLines(), QStringList{QStringLiteral("2. Portrait study.png")});
    saveScreenshot(sheet, QStringLiteral("batch-sheet-long-name"));
}

TEST_P(BatchSizingSheetTest, ThePasteBoxShowsWhereTheSizesGo)
{
    BatchSizingSheet& sheet = openSheet();
    QTest::mouseClick(&sheet.pasteDisclosure(), Qt::LeftButton);
    settle();
    QPlainTextEdit& editor = sheet.pasteEditor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.placeholderText(), text("在此粘贴尺寸，每行一组，例如 24 × 16",
                                              "Paste sizes here, one per line, such as 24 × 16"));
    saveScreenshot(sheet, QStringLiteral("batch-sheet-paste-open"));

    // The editor lies in a box framed in the line colour and filled with the surface, unlike the
    // sheet around it; the example shows in the muted colour until something is typed.
    const QImage image = sheet.grab().toImage();
    // The box is taken in sheet coordinates so it can index the sheet's grab.
    const QRect box = placeIn(*editor.parentWidget(), sheet);
    const int middle = box.center().y();
    // From the left: one pixel outside is the sheet background, the edge column is the line colour
    // and two pixels in is the surface. The bottom and right edges are checked the same way.
    EXPECT_EQ(image.pixelColor(box.left() - 1, middle), VaskelTheme::background.color());
    EXPECT_EQ(image.pixelColor(box.left(), middle), VaskelTheme::line.color());
    EXPECT_EQ(image.pixelColor(box.left() + 2, middle), VaskelTheme::surface.color());
    EXPECT_EQ(image.pixelColor(box.center().x(), box.bottom() - 2), VaskelTheme::surface.color());
    EXPECT_EQ(image.pixelColor(box.right(), middle), VaskelTheme::line.color());
    // Takes a fresh grab on each call and counts the pixels that are exactly the muted colour
    // inside the box.
    const auto mutedPixels = [&sheet, &box] {
        const QImage shown = sheet.grab().toImage().copy(box);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                count += shown.pixelColor(x, y) == VaskelTheme::muted.color();
            }
        }
        return count;
    };
    EXPECT_GT(mutedPixels(), 0) << "the example";
    editor.setFocus();
    QTest::keyClicks(&editor, QStringLiteral("24 × 16"));
    EXPECT_EQ(mutedPixels(), 0) << "typed text takes the example's place";
}

TEST_P(BatchSizingSheetTest, SelectionDecidesWhatCanBeCalculated)
{
    BatchSizingSheet& sheet = openSheet();
    QTest::mouseClick(&sheet.deselectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.selectionCount().text(), text("勾选 0 / 3 幅", "0 of 3 selected"));
    EXPECT_FALSE(sheet.calculateButton().isEnabled());
    EXPECT_FALSE(sheet.rows()[1]->field(BatchDimension::height).isEnabled());

    QTest::mouseClick(&sheet.rows()[1]->checkBox(), Qt::LeftButton);
    EXPECT_EQ(sheet.selectionCount().text(), text("勾选 1 / 3 幅", "1 of 3 selected"));
    EXPECT_TRUE(sheet.calculateButton().isEnabled());
    EXPECT_TRUE(sheet.rows()[1]->field(BatchDimension::height).isEnabled());

    QTest::mouseClick(&sheet.selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.selectionCount().text(), text("勾选 3 / 3 幅", "3 of 3 selected"));
    EXPECT_TRUE(sheet.rows()[0]->checkBox().isChecked());
}

TEST_P(BatchSizingSheetTest, ChecksRotationAndPastedTextClearThePreviewTheDisclosureDoesNot)
{
    // Previews are loaded from each artwork's source, so the roll preview has images to draw.
    std::map<QUuid, ImageMetadata> previews;
    for (const RollArtwork& artwork : original_.items) {
        previews.emplace(artwork.id, ImageMetadata::load(artwork.sourceURL));
    }
    VaskelModelTestAccess::setArtworkPreviews(shell_.model, std::move(previews));
    BatchSizingSheet& sheet = openSheet();
    calculate(sheet);
    const BatchArrangementPreview preview = *sheet.state().preview();
    EXPECT_TRUE(showsPreview(sheet));
    EXPECT_TRUE(sheet.applyButton().isEnabled());
    // The size line reads the roll width, 60, times the calculated length, formatted with
    // batchNumber, followed by the unit.
    EXPECT_EQ(sheet.sizeLine().text(), "60 × " + batchNumber(preview.layout.lengthInches()) + text(" 英寸", " in"));
    EXPECT_EQ(sheet.detailLines().text(), BatchSizingSheet::detailText(preview));
    EXPECT_EQ(sheet.rollPreview().roll(), preview.layout);
    // The display images are made on the runner once the drawing asks for them.
    sheet.rollPreview().grab();
    finishWork();
    saveScreenshot(sheet, QStringLiteral("batch-sheet-calculated"));

    // The disclosure toggles: the first click opens the paste area and the second closes it, and
    // neither clears the preview.
    QTest::mouseClick(&sheet.pasteDisclosure(), Qt::LeftButton);
    EXPECT_TRUE(sheet.pasteArea().isVisible());
    QTest::mouseClick(&sheet.pasteDisclosure(), Qt::LeftButton);
    EXPECT_TRUE(showsPreview(sheet)) << "opening and closing the paste area keeps the preview";

    // Unchecking a row changes the inputs, so the preview and Apply go away until the next
    // calculation.
    QTest::mouseClick(&sheet.rows()[2]->checkBox(), Qt::LeftButton);
    EXPECT_FALSE(showsPreview(sheet));
    EXPECT_FALSE(sheet.applyButton().isEnabled());

    calculate(sheet);
    // The rotation box counts as an input too: changing it drops the new preview.
    sheet.rotationBox().click();
    EXPECT_FALSE(showsPreview(sheet));

    calculate(sheet);
    // Typing into the paste editor also drops the preview, whereas opening it did not.
    QTest::mouseClick(&sheet.pasteDisclosure(), Qt::LeftButton);
    sheet.pasteEditor().setFocus();
    QTest::keyClicks(&sheet.pasteEditor(), QStringLiteral("24 × 16"));
    EXPECT_FALSE(showsPreview(sheet));
    EXPECT_FALSE(sheet.applyButton().isEnabled());
}

TEST_P(BatchSizingSheetTest, CalculatingLocksTheInputsAndCancelDropsTheLateResult)
{
    BatchSizingSheet& sheet = openSheet();
    QTest::mouseClick(&sheet.calculateButton(), Qt::LeftButton);
    // The ManualRunner holds the calculation, so the sheet can be checked mid-work with exactly
    // one job waiting.
    ASSERT_EQ(runner_->waitingJobs(), 1u);
    EXPECT_TRUE(sheet.progress().isVisible());
    EXPECT_FALSE(sheet.sizingColumn().isEnabled());
    EXPECT_FALSE(sheet.rows()[0]->field(BatchDimension::width).isEnabled());
    EXPECT_FALSE(sheet.rotationBox().isEnabled());
    EXPECT_FALSE(sheet.calculateButton().isEnabled());
    EXPECT_FALSE(sheet.applyButton().isEnabled());
    EXPECT_TRUE(sheet.cancelButton().isEnabled());
    EXPECT_FALSE(showsPreview(sheet));
    EXPECT_EQ(sheet.placeholderText().text(), text("正在比较省布方案…", "Comparing canvas-saving layouts…"));
    saveScreenshot(sheet, QStringLiteral("batch-sheet-calculating"));

    // The model's message is kept to show the cancelled calculation changes nothing visible.
    const QString message = shell_.model.message();
    QTest::mouseClick(&sheet.cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheetOpen());
    EXPECT_FALSE(shell_.model.batchSizingPresented());
    // The job runs only after the sheet has closed. Its result must reach neither the layout, the
    // undo stack nor the message.
    finishWork();
    EXPECT_EQ(shell_.model.rollLayout(), original_);
    EXPECT_TRUE(shell_.model.rollUndo().empty());
    EXPECT_EQ(shell_.model.message(), message);
}

TEST_P(BatchSizingSheetTest, LeavingASizeFieldNormalisesItsRowUnlessTheRowFailed)
{
    BatchSizingSheet& sheet = openSheet();
    BatchSizingRow& harbour = *sheet.rows()[0];
    BatchSizeField& width = harbour.field(BatchDimension::width);
    // 24.1 stays as typed while editing. Tab moves focus to the height field, and the row then
    // shows its normalised width of 24.00.
    typeInto(width, QStringLiteral("24.1"));
    EXPECT_EQ(width.text(), "24.1") << "what is typed stays while typing";
    EXPECT_EQ(harbour.field(BatchDimension::height).text(), "16.00");
    QTest::keyClick(&width, Qt::Key_Tab);
    EXPECT_TRUE(harbour.field(BatchDimension::height).hasFocus());
    EXPECT_EQ(width.text(), "24.00");

    // A number no sizing accepts: the row says why and keeps what was typed, also on leaving.
    BatchSizingRow& portrait = *sheet.rows()[1];
    // A negative width makes the row's issue visible, with the same text as that row's sizingIssue
    // in the state, shown as plain text. The typed -2 survives leaving the field.
    typeInto(portrait.field(BatchDimension::width), QStringLiteral("-2"));
    EXPECT_TRUE(portrait.issue().isVisible());
    EXPECT_EQ(portrait.issue().text(), *sheet.state().rows()[1].sizingIssue);
    EXPECT_EQ(portrait.issue().textFormat(), Qt::PlainText);
    QTest::keyClick(&portrait.field(BatchDimension::width), Qt::Key_Tab);
    EXPECT_EQ(portrait.field(BatchDimension::width).text(), "-2");
    EXPECT_EQ(portrait.field(BatchDimension::height).text(), "20.00");
    saveScreenshot(sheet, QStringLiteral("batch-sheet-row-issue"));

    // No number at all: silent in the row, named by the calculation, never near the layout.
    typeInto(portrait.field(BatchDimension::width), QStringLiteral("abc"));
    EXPECT_FALSE(portrait.issue().isVisible());
    QTest::mouseClick(&sheet.calculateButton(), Qt::LeftButton);
    EXPECT_EQ(portrait.field(BatchDimension::width).text(), "abc");
    EXPECT_EQ(runner_->waitingJobs(), 0u);
    EXPECT_TRUE(sheet.messageLine().isVisible());
    EXPECT_EQ(sheet.messageLine().text(), text("「Portrait study.png」：请输入大于零的有效英寸尺寸。",
                                               "“Portrait study.png”: Enter a valid size greater than zero, in inches."));
    EXPECT_EQ(shell_.model.rollLayout(), original_);
}

TEST_P(BatchSizingSheetTest, PastedSizesOfTheWrongCountChangeNoRow)
{
    BatchSizingSheet& sheet = openSheet();
    QTest::mouseClick(&sheet.pasteDisclosure(), Qt::LeftButton);
    sheet.pasteEditor().setFocus();
    // Two lines for three rows, so the count does not match.
    QTest::keyClicks(&sheet.pasteEditor(), QStringLiteral("24 × 16"));
    QTest::keyClick(&sheet.pasteEditor(), Qt::Key_Return);
    QTest::keyClicks(&sheet.pasteEditor(), QStringLiteral("12 × 15"));
    EXPECT_TRUE(sheetOpen()) << "Return in the paste editor is a line break";
    EXPECT_EQ(sheet.state().pastedSizes(), "24 × 16\n12 × 15");
    // The button's position in sheet coordinates is compared before and after the message line
    // appears, so a moving layout would show.
    const auto buttonPlace = [&sheet] { return sheet.fillPastedButton().mapTo(&sheet, QPoint(0, 0)); };
    const QPoint before = buttonPlace();
    QTest::mouseClick(&sheet.fillPastedButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheet.messageLine().isVisible());
    EXPECT_EQ(sheet.messageLine().text(), sheet.state().issue().value_or(QString()));
    EXPECT_EQ(buttonPlace(), before) << "the message line's space is kept for it";
    // Both rows keep their values, so no pasted size was filled in.
    EXPECT_EQ(sheet.rows()[0]->field(BatchDimension::width).text(), "24.00");
    EXPECT_EQ(sheet.rows()[1]->field(BatchDimension::height).text(), "20.00");
}

TEST_P(BatchSizingSheetTest, ReturnInASizeFieldCommitsOnlyThenReturnAppliesAsOneUndoStep)
{
    BatchSizingSheet& sheet = openSheet();
    calculate(sheet);
    BatchSizeField& width = sheet.rows()[0]->field(BatchDimension::width);
    width.setFocus(Qt::TabFocusReason);
    // Return in a focused field commits it and drops focus without applying. The later Return on
    // the sheet reaches Apply as the default button.
    QTest::keyClick(&width, Qt::Key_Return);
    settle();
    EXPECT_FALSE(width.hasFocus());
    EXPECT_TRUE(sheetOpen()) << "a merely focused field never applies";
    EXPECT_EQ(shell_.model.rollLayout(), original_);

    const RollLayout proposal = sheet.state().preview()->layout;
    // Applying installs the calculated proposal, closes the sheet and clears the flag. A single
    // undo restores the layout from before the sheet, so the whole apply is one step.
    QTest::keyClick(&sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(sheetOpen());
    EXPECT_FALSE(shell_.model.batchSizingPresented());
    EXPECT_EQ(shell_.model.rollLayout(), proposal);
    EXPECT_TRUE(shell_.model.message().startsWith(text("已应用批量尺寸与省布排版", "Applied batch sizes and optimized layout")));
    shell_.model.undoRollEdit();
    EXPECT_EQ(shell_.model.rollLayout(), original_);
}

TEST_P(BatchSizingSheetTest, ARefusedApplyKeepsTheSheetWithItsMessage)
{
    BatchSizingSheet& sheet = openSheet();
    calculate(sheet);
    // Changing the model's layout after calculating makes the sheet's original out of date, and
    // Apply then refuses rather than overwrite the change.
    RollLayout changed = original_;
    changed.items[0].xInches += 1;
    VaskelModelTestAccess::setRollLayout(shell_.model, changed);
    QTest::mouseClick(&sheet.applyButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheetOpen());
    EXPECT_TRUE(sheet.messageLine().isVisible());
    EXPECT_EQ(sheet.messageLine().text(),
              text("当前排版已经改变，请重新打开批量尺寸窗口，以免覆盖新修改。",
                   "The layout has changed. Reopen Batch Sizes to avoid overwriting your latest edits."));
    EXPECT_TRUE(showsPreview(sheet)) << "so the operator can recalculate or cancel";
    EXPECT_EQ(shell_.model.rollLayout(), changed);
    saveScreenshot(sheet, QStringLiteral("batch-sheet-refused"));
}

TEST_P(BatchSizingSheetTest, EscapeTheMenuAndTheFlagOpenAndCloseFreshSheets)
{
    BatchSizingSheet& first = openSheet();
    // Text is typed into the common size field before Escape, so the next test can show that a new
    // sheet starts empty.
    typeInto(first.commonSizeField(), QStringLiteral("12"));
    QTest::keyClick(&first.commonSizeField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheetOpen());
    EXPECT_FALSE(shell_.model.batchSizingPresented());

    // The menu command opens a new sheet, and setting the flag false closes it; neither touches
    // the layout.
    window().commands().batchSizes().trigger();
    settle();
    ASSERT_TRUE(sheetOpen());
    EXPECT_EQ(window().batchSizing().sheet()->commonSizeField().text(), QString()) << "nothing typed survives";

    shell_.model.setBatchSizingPresented(false);
    settle();
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(shell_.model.rollLayout(), original_);
}

TEST_P(BatchSizingSheetTest, TheScreensButtonCommitsANudgeSeriesAsOneStepThenOpensTheSheetOverIt)
{
    VaskelModelTestAccess::setSelectedArtworkID(shell_.model, original_.items[0].id);
    // Three nudges happen before the button is pressed. They must end up as one undo step, and the
    // sheet's original must be the nudged layout.
    for (int step = 0; step < 3; ++step) {
        shell_.model.nudgeSelectedArtwork(RollNudgeDirection::down, false);
    }
    const RollLayout nudged = shell_.model.rollLayout();
    ASSERT_NE(nudged, original_);
    QTest::mouseClick(&window().content().rollWorkspace().batchButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(sheetOpen());
    EXPECT_EQ(shell_.model.rollUndo().size(), 1u);
    EXPECT_EQ(window().batchSizing().sheet()->state().original(), nudged);
}

TEST(BatchSizingSheetText, DetailLinesShowOneDigitPercentagesAndNeverANegativeSaving)
{
    const ScopedDefaultLocale locale("de_DE");
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // One 55 × 55 artwork (60 × 60 with borders) on a 60-inch roll 120 inches long: half the roll.
    RollLayout layout;
    layout.items = {RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath("/art/square.png"), std::nullopt, 3000,
                                      3000, 10, 10, 55, 0, 60, 0)};
    // 130.5 − 120 = 10.5 inches saved. With borders, 60 × 60 / (60 × 120) = 50,0%. For the artwork
    // alone, 55 × 55 / 7200 = 3025 / 7200 ≈ 42,0%.
    EXPECT_EQ(BatchSizingSheet::detailText({layout, 130.5}),
              "Conventional layout at the same sizes: 130,5 in long\nCanvas saved: 10,5 in\n"
              "Utilization including borders: 50,0%\nArtwork utilization: 42,0%");
    // A conventional length of 100 would mean −20 inches saved, but it is shown as 0.
    EXPECT_EQ(BatchSizingSheet::detailText({layout, 100}).section(QLatin1Char('\n'), 1, 1), "Canvas saved: 0 in");
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(BatchSizingSheet::detailText({layout, 120}),
              "同尺寸常规排版：120 英寸长\n本方案节省：0 英寸\n含白边占布率：50,0%\n画面占布率：42,0%");
}

} // namespace
} // namespace vaskel
