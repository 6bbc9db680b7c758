/*
 * Tests for the artwork inspector in the roll workspace sidebar. They cover what it shows for the
 * selected artwork, how its inch fields commit edits, how its buttons call the model's commands,
 * how it behaves while busy, and how an unreadable original blocks export until a relink. The
 * Inspector fixture builds a Shell over an empty QA folder or a named screenshot fixture and shows
 * the window active. It also hands the tests the inspector's five fields and six buttons. Each
 * test places a roll layout with placeRoll, or loads one from a fixture, then calls settle before
 * reading widgets. One test swaps in a ManualRunner so the start-up reading can be held while it
 * is still in progress.
 */
#include "roll_view_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/roll/artwork_inspector.h"
#include "app/views/roll/roll_inch_field.h"
#include "app/views/roll/roll_summary_panel.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/line_limited_label.h"
#include "app/views/window/content_view.h"
#include "app/views/window/error_alert.h"
#include "app/views/window/file_commands.h"
#include "app/views/window/window_header.h"
#include "base/uuid_text.h"
#include "printcore/error_text.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::LanguageTest;
using testing::Shell;
using testing::appendedLayout;
using testing::makeArtwork;
using testing::pixelPreviewOf;
using testing::placeRoll;
using testing::saveScreenshot;
using testing::settle;
using testing::showActive;

// Sizing notes are keyed by the artwork id's text form, so this is the key setSizingDescriptions
// needs.
QString noteKey(const RollArtwork& artwork)
{
    return QString::fromStdString(uuidText(artwork.id));
}

// The window on the roll workspace, shown and active, over an empty QA folder or a screenshot
// fixture's.
class Inspector : public LanguageTest {
protected:
    void startWindow(const char* fixture = nullptr)
    {
        // An unknown fixture name fails the assertion with that name; because ASSERT only returns
        // from this function, the calling test then goes on without a window.
        const ScreenshotFixture* named = fixture ? ScreenshotFixture::named(fixture) : nullptr;
        ASSERT_TRUE(fixture == nullptr || named != nullptr) << fixture;
        // This replaces any earlier Shell, so one test can start a fresh window per fixture. With
        // the inline runner, start-up work is done by the time showActive returns, unlike the
        // ManualRunner test at the end.
        shell_ = std::make_unique<Shell>(std::make_unique<testing::InlineRunner>(), named);
        EXPECT_TRUE(showActive(shell_->window()));
        settle();
    }

    VaskelModel& model() const { return shell_->model; }
    RollWorkspaceView& workspace() const { return shell_->window().content().rollWorkspace(); }
    ArtworkInspector& inspector() const { return workspace().inspector(); }
    std::vector<RollInchField*> fields() const
    {
        // The order matches `Case::fields`: width, height, scale, left, start.
        return {&inspector().widthField(), &inspector().heightField(), &inspector().scaleField(),
                &inspector().leftField(), &inspector().startField()};
    }
    std::vector<QPushButton*> buttons() const
    {
        return {&inspector().rotateButton(), &inspector().duplicateButton(), &inspector().fitButton(),
                &inspector().referenceSizeButton(), &inspector().relinkButton(), &inspector().removeButton()};
    }
    // Types `text` into `field` and presses Return.
    static void enter(RollInchField& field, const QString& text)
    {
        // Selecting all first makes the typed text replace the field's value rather than extend
        // it; Return is what commits it.
        field.edit().setFocus();
        field.edit().selectAll();
        QTest::keyClicks(&field.edit(), text);
        QTest::keyClick(&field.edit(), Qt::Key_Return);
        settle();
    }

    // Declared before `shell_`, so numbers are formatted in en_US when the window is built, and
    // the locale is still in place while `shell_` is destroyed.
    ScopedDefaultLocale locale{"en_US"};
    std::unique_ptr<Shell> shell_;
};

VASKEL_PER_LANGUAGE(Inspector);

TEST_P(Inspector, ShowsTheFactsOfTheSelectedArtworkInItsOrientation)
{
    startWindow();
    struct Case {
        const char* name;
        // At 300 ppi.
        std::int64_t pixelWidth, pixelHeight, turns;
        double width;
        bool note;
        const char* fields[5];
        const char* reference;
        const char* frame;
        const char* ppi;
        const char* rotation;
    };
    // At 300 ppi, 6000 × 9000 turned once reads as 30 × 20 inches, and the frame adds 2.5 on each
    // side to make 35 × 25. In the last case, 19.5 of the 20-inch reference width gives scale 97.5
    // and 6000 / 19.5 ≈ 307.7, shown as 308 ppi, with height 19.5 × 4000 / 6000 = 13.00. The pixel
    // size stays in file order whatever the rotation.
    const Case cases[] = {
        {"20 × 30 turned once", 6000, 9000, 1, 30, true, {"30.00", "20.00", "100", "0", "0"}, "30 × 20", "35.00 × 25.00", "300", "90"},
        {"turned three times", 6000, 9000, 3, 30, false, {"30.00", "20.00", "100", "0", "0"}, "30 × 20", "35.00 × 25.00", "300", "270"},
        {"6000 px at 20", 6000, 4000, 0, 20, false, {"20.00", "13.333333", "100", "0", "0"}, "20 × 13.333", "25.00 × 18.333333", "300", "0"},
        {"6000 px at 19.5", 6000, 4000, 0, 19.5, false, {"19.50", "13.00", "97.5", "0", "0"}, "20 × 13.333", "24.50 × 18.00", "308", "0"},
    };
    for (const Case& theCase : cases) {
        SCOPED_TRACE(theCase.name);
        RollLayout layout;
        layout.append(makeArtwork("Harbour", theCase.width, 0, 0, theCase.pixelWidth, theCase.pixelHeight, theCase.turns), 0);
        const RollArtwork& artwork = layout.items[0];
        placeRoll(model(), layout, {{artwork.id, pixelPreviewOf(artwork, qRgb(200, 120, 60))}}, artwork.id);
        const QString note = QStringLiteral("文件标注 300 ppi");
        // Only the first case carries a note. With a note, the reference text's second line is the
        // note's localized source; without one, it is the fixed sentence.
        VaskelModelTestAccess::setSizingDescriptions(model(), theCase.note ? std::map<QString, QString>{{noteKey(artwork), note}}
                                                                           : std::map<QString, QString>{});
        settle();
        ASSERT_TRUE(inspector().artworkPage().isVisible());
        EXPECT_FALSE(inspector().promptPage().isVisible());
        EXPECT_EQ(inspector().title().text(), QStringLiteral("Harbour"));
        EXPECT_EQ(inspector().pixelSize().text(), QString::number(theCase.pixelWidth) + QStringLiteral(" × ")
                                                      + QString::number(theCase.pixelHeight) + text(" 像素", " pixels"));
        for (std::size_t index = 0; index < 5; ++index) {
            EXPECT_EQ(fields()[index]->edit().text(), QString::fromUtf8(theCase.fields[index])) << index;
        }
        const QString source = theCase.note ? ImageMetadata::localizedPhysicalSizeSource(note)
                                            : text("以文件记录的参考尺寸为准", "Uses the reference size recorded in the file");
        EXPECT_EQ(inspector().referenceText().text(), text("原始参考：", "Original reference: ")
                                                          + QString::fromUtf8(theCase.reference) + text(" 英寸", " in")
                                                          + QLatin1Char('\n') + source);
        EXPECT_EQ(inspector().frameText().text(),
                  text("白边外框：", "Border frame: ") + QString::fromUtf8(theCase.frame) + text(" 英寸", " in"));
        EXPECT_EQ(inspector().resolutionText().text(),
                  text("有效分辨率：", "Effective resolution: ") + QString::fromUtf8(theCase.ppi)
                      + text(" ppi\n旋转：", " ppi\nRotation: ") + QString::fromUtf8(theCase.rotation) + QStringLiteral("°"));
        EXPECT_FALSE(inspector().unavailableText().isVisible());
    }
    // This confirms the two sources differ, so the cases above really tell the note apart from the
    // fallback.
    EXPECT_NE(ImageMetadata::localizedPhysicalSizeSource(QStringLiteral("文件标注 300 ppi")),
              text("以文件记录的参考尺寸为准", "Uses the reference size recorded in the file"));

    // A long outside title takes at most three lines, literally; a missing preview shows the warning.
    RollLayout layout = appendedLayout({24});
    // A markup-bearing title long enough to need more than three lines, which must show literally
    // and stop at three.
    layout.items[0].title = QStringLiteral("<b>Harbour</b> at dusk, the second proof after the colour corrections of "
                                           "the spring exhibition, printed for the gallery's north wall.png");
    // The empty preview map leaves this artwork without a preview, which is what brings up the
    // unavailable warning.
    placeRoll(model(), layout, {}, layout.items[0].id);
    settle();
    const QStringList lines = inspector().title().shownLines();
    EXPECT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("<b>Harbour</b>")));
    EXPECT_TRUE(inspector().unavailableText().isVisible());
    EXPECT_EQ(inspector().unavailableText().text(),
              text("原图不可用；重新关联后才能导出。", "The original file is unavailable. Relink it before exporting."));
    saveScreenshot(inspector(), QStringLiteral("artwork-inspector-unavailable"));
}

TEST_P(Inspector, WithoutAnArtworkOfTheLayoutShowsThePromptWhichIsNeverOff)
{
    startWindow();
    EXPECT_TRUE(inspector().promptPage().isVisible());
    EXPECT_FALSE(inspector().artworkPage().isVisible());
    const RollLayout layout = appendedLayout({20});
    // The selected id belongs to no artwork of the layout, so nothing is shown; the prompt stays
    // visible and enabled even under a busy hold.
    placeRoll(model(), layout, {}, QUuid::createUuid());
    const BusyHold hold = model().holdBusy();
    settle();
    EXPECT_FALSE(inspector().shownArtwork().has_value());
    EXPECT_TRUE(inspector().promptPage().isVisible());
    EXPECT_TRUE(inspector().promptPage().isEnabled());
    const auto texts = inspector().promptPage().findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), text("加入第一幅作品", "Add Your First Artwork"));
    EXPECT_EQ(texts[1]->text(), text("可一次选择多张 JPEG、PNG、TIFF 或 HEIC。加入后，点击作品设置尺寸并拖动排版。",
                                     "Select multiple JPEG, PNG, TIFF, or HEIC files at once. Then select each "
                                     "artwork to set its size and drag it into place."));
    saveScreenshot(inspector(), QStringLiteral("artwork-inspector-prompt"));
}

TEST_P(Inspector, FieldsCommitToTheShownArtworkAndButtonsCallTheirCommands)
{
    startWindow();
    const RollLayout layout = appendedLayout({20, 10});
    const QUuid id = layout.items[0].id;
    placeRoll(model(), layout, {{id, pixelPreviewOf(layout.items[0], qRgb(90, 140, 200))}}, id);
    settle();
    // The artwork is looked up again on every call, because each commit replaces the layout; the
    // lookup assumes `id` is still there.
    const auto shown = [this, id] { return *std::ranges::find(model().rollLayout().items, id, &RollArtwork::id); };

    // A width of 30 gives a height of 20.00, so the first artwork is 3:2. A scale of 150 giving 15
    // inches puts its reference width at 10, and a height of 12 then gives 18 wide.
    enter(inspector().widthField(), QStringLiteral("30"));
    EXPECT_EQ(shown().widthInches, 30);
    EXPECT_EQ(inspector().heightField().edit().text(), QStringLiteral("20.00"));
    enter(inspector().scaleField(), QStringLiteral("150"));
    EXPECT_EQ(shown().widthInches, 15);
    enter(inspector().heightField(), QStringLiteral("12"));
    EXPECT_EQ(shown().widthInches, 18);
    enter(inspector().leftField(), QStringLiteral("30"));
    EXPECT_EQ(shown().xInches, 30);
    EXPECT_EQ(inspector().startField().edit().text(), QStringLiteral("0"));
    // A change made elsewhere shows at once.
    model().moveArtwork(id, 2, std::nullopt);
    settle();
    EXPECT_EQ(inspector().leftField().edit().text(), QStringLiteral("2"));
    // A draft still being typed when the selection goes commits to the artwork it was for.
    inspector().widthField().edit().setFocus();
    inspector().widthField().edit().selectAll();
    QTest::keyClicks(&inspector().widthField().edit(), QStringLiteral("12"));
    VaskelModelTestAccess::setSelectedArtworkID(model(), std::nullopt);
    settle();
    EXPECT_TRUE(inspector().promptPage().isVisible());
    EXPECT_EQ(shown().widthInches, 12);
    VaskelModelTestAccess::setSelectedArtworkID(model(), id);
    settle();
    // Six steps: width, scale, height, left, the model's move and the draft committed on
    // deselection.
    EXPECT_EQ(model().rollUndo().size(), 6U);

    QTest::mouseClick(&inspector().rotateButton(), Qt::LeftButton);
    EXPECT_EQ(shown().rotationQuarterTurns, 1);
    QTest::mouseClick(&inspector().fitButton(), Qt::LeftButton);
    EXPECT_EQ(shown().widthInches, 55);
    QTest::mouseClick(&inspector().referenceSizeButton(), Qt::LeftButton);
    // The turned reference width, 2000 px at 300 ppi, on the quarter-inch grid of its 2:3 aspect.
    EXPECT_EQ(shown().widthInches, 6.5);
    QTest::mouseClick(&inspector().duplicateButton(), Qt::LeftButton);
    EXPECT_EQ(model().rollLayout().items.size(), 3U);
    settle();
    QTest::mouseClick(&inspector().relinkButton(), Qt::LeftButton);
    ASSERT_EQ(shell_->fileDialogs.requests.size(), 1U);
    // The relink dialog's title names the artwork, here "A".
    EXPECT_EQ(shell_->fileDialogs.requests[0].title, text("重新关联 ", "Relink ") + QStringLiteral("A"));

    // Remove reads the selection at the click: none, nothing happens.
    VaskelModelTestAccess::setSelectedArtworkID(model(), std::nullopt);
    QTest::mouseClick(&inspector().removeButton(), Qt::LeftButton);
    EXPECT_EQ(model().rollLayout().items.size(), 3U);
    VaskelModelTestAccess::setSelectedArtworkID(model(), id);
    QTest::mouseClick(&inspector().removeButton(), Qt::LeftButton);
    ASSERT_EQ(model().rollLayout().items.size(), 2U);
    EXPECT_TRUE(std::ranges::none_of(model().rollLayout().items, [&](const RollArtwork& a) { return a.id == id; }));
}

TEST_P(Inspector, WhileBusyNoFieldOrButtonReacts)
{
    startWindow();
    const RollLayout layout = appendedLayout({20});
    placeRoll(model(), layout, {}, layout.items[0].id);
    // Held in an optional so the hold can be released partway through the test with reset.
    std::optional<BusyHold> hold(model().holdBusy());
    settle();
    EXPECT_FALSE(inspector().artworkPage().isEnabled());
    // The clicks and keystrokes land on disabled widgets. Afterwards the layout is unchanged, no
    // dialog was asked for and the title still reads "A".
    for (QPushButton* button : buttons()) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    for (RollInchField* field : fields()) {
        EXPECT_FALSE(field->edit().isEnabled());
        QTest::keyClicks(&field->edit(), QStringLiteral("7"));
        QTest::keyClick(&field->edit(), Qt::Key_Return);
    }
    settle();
    EXPECT_EQ(model().rollLayout(), layout);
    EXPECT_TRUE(shell_->fileDialogs.requests.empty());
    EXPECT_EQ(inspector().title().text(), QStringLiteral("A"));
    saveScreenshot(inspector(), QStringLiteral("artwork-inspector-busy"));
    hold.reset();
    settle();
    EXPECT_TRUE(inspector().artworkPage().isEnabled());
}

// The fixtures whose selected artwork's original is missing or has another pixel size: the
// warnings, the inspector's danger line, the export issue and a disabled export, until a relink.
TEST_P(Inspector, AnOriginalThatCannotBeUsedBlocksExportUntilRelinked)
{
    const QString title = QStringLiteral("Harbour at dusk.png");
    for (const char* fixture : {"missing-original", "changed-original"}) {
        SCOPED_TRACE(fixture);
        startWindow(fixture);
        // A copy, so the failed relink can be shown to leave the artwork exactly as it was.
        const RollArtwork before = model().rollLayout().items.at(0);
        const fs::path original = before.sourceURL.path();
        // The changed-original fixture keeps a file whose pixel size differs, which gives the
        // relink message. The missing-original fixture has none, so the reason is the error that
        // loading the file throws.
        const QString reason = fs::exists(original)
            ? text("原图尺寸已改变，请重新关联：", "The original image dimensions have changed. Relink: ") + title + text("。", ".")
            : ErrorText::describe(thrownBy([&] { ImageMetadata::load(before.sourceURL); }));
        EXPECT_FALSE(model().busy());
        EXPECT_EQ(workspace().summary().shownLoadWarnings(), QStringList{title + QStringLiteral("：") + reason});
        EXPECT_TRUE(inspector().unavailableText().isVisible());
        EXPECT_EQ(workspace().exportIssue().text(),
                  text("无法读取原图：", "Cannot read the original: ") + title + text("。请重新关联文件。", ". Relink the file."));
        EXPECT_FALSE(shell_->window().content().header().exportButton().isEnabled());
        EXPECT_FALSE(shell_->window().commands().exportPDF().isEnabled());
        // The other two show their previews.
        EXPECT_EQ(model().artworkPreviews().size(), 2U);

        // A file that holds no image: the alert, and nothing else.
        const fs::path notes = shell_->folder() / "notes.png";
        // The dialog fake answers the next request with this file, which holds no image.
        std::ofstream(notes) << "not an image";
        shell_->fileDialogs.answers.push_back({QString::fromStdString(notes.native())});
        QTest::mouseClick(&inspector().relinkButton(), Qt::LeftButton);
        settle();
        QMessageBox* box = shell_->window().content().alert().box();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->informativeText(), ErrorText::describe(thrownBy([&] { ImageMetadata::load(*FileURL::fromPath(notes)); })));
        box->accept();
        settle();
        // A failed relink leaves the artwork, the undo stack and the single load warning as they
        // were.
        EXPECT_EQ(model().rollLayout().items.at(0), before);
        EXPECT_TRUE(model().rollUndo().empty());
        EXPECT_EQ(model().rollLoadWarnings().size(), 1U);

        // A readable image beside the original: the artwork keeps its place and takes the new
        // title, and the one undo step holds the old artwork.
        const fs::path portrait = original.parent_path() / "Portrait study.png";
        shell_->fileDialogs.answers.push_back({QString::fromStdString(portrait.native())});
        QTest::mouseClick(&inspector().relinkButton(), Qt::LeftButton);
        settle();
        const RollArtwork after = model().rollLayout().items.at(0);
        EXPECT_TRUE(testing::keepsPlace(after, before));
        EXPECT_EQ(after.title, QStringLiteral("Portrait study.png"));
        EXPECT_EQ(model().rollUndo().size(), 1U);
        EXPECT_EQ(model().rollUndo()[0].items.at(0), before);
        EXPECT_TRUE(model().rollLoadWarnings().empty());
        EXPECT_TRUE(workspace().summary().shownLoadWarnings().isEmpty());
        EXPECT_FALSE(inspector().unavailableText().isVisible());
        // The shell is dropped here so the next fixture starts from a new window.
        shell_.reset();
    }
}

TEST_P(Inspector, AMissingOriginalsLongTitleIsCutAsAPresentOnesAndNothingWidensTheSidebar)
{
    // Every original is read again: the second artwork's must be a real file.
    startWindow("three-artworks");
    // A 200-character file name without a space, and one with a line break.
    const QString longName = QStringLiteral("Scan_") + QString(191, QLatin1Char('x')) + QStringLiteral(".tif");
    // The first artwork points at a file that does not exist in the folder, so rereading its
    // original must fail.
    RollLayout layout = model().rollLayout();
    layout.items[0].title = longName;
    layout.items[0].sourceURL = *FileURL::fromPath(shell_->folder() / longName.toStdString());
    layout.items[1].title = QStringLiteral("Harbour\nat dusk.png");
    placeRoll(model(), layout, {}, layout.items[0].id);
    // Rereading every original is what records the one load warning checked next.
    model().restoreRollPreviews(true);
    settle();
    ASSERT_EQ(model().rollLoadWarnings().size(), 1U) << "the original cannot be read";
    ASSERT_TRUE(inspector().unavailableText().isVisible());

    QScrollArea& sidebar = workspace().sidebar();
    for (const QSize size : {QSize(1440, 940), QSize(1120, 740)}) {
        shell_->window().resize(size);
        settle();
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(shell_->window().width(), size.width()) << "nothing widens the window";
        EXPECT_LE(sidebar.widget()->width(), sidebar.viewport()->width()) << "nothing is cut at the right";
        // The sidebar pane of the splitter never shrinks below its minimum, whatever the window
        // size.
        EXPECT_GE(workspace().splitter().sizes().at(1), RollWorkspaceView::sidebarMinimumWidth);
        const QStringList lines = inspector().title().shownLines();
        EXPECT_EQ(lines.size(), 3);
        // The title is cut at three lines, and the ellipsis marks the cut.
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("…")));
        const QWidget& note = inspector().unavailableText();
        EXPECT_LE(note.mapTo(sidebar.viewport(), QPoint(note.width(), 0)).x(), sidebar.viewport()->width());
        saveScreenshot(shell_->window(), QStringLiteral("inspector-missing-long-title-") + name);
    }

    // The same artwork with its original present is cut the same way.
    VaskelModelTestAccess::setArtworkPreviews(model(), {{layout.items[0].id, testing::previewOf(layout.items[0])}});
    settle();
    EXPECT_FALSE(inspector().unavailableText().isVisible());
    EXPECT_EQ(inspector().title().shownLines().size(), 3);

    // A line break in a title is a space where the title stands as one line.
    model().selectArtwork(layout.items[1].id);
    settle();
    EXPECT_EQ(inspector().title().shownLines(), QStringList{QStringLiteral("Harbour at dusk.png")});
}

// While the start-up restoration still reads the missing original, the views say so in muted
// text; the failure shows only once the reading has failed.
TEST_P(Inspector, AnOriginalStillBeingReadShowsAsReadingNotAsAFailure)
{
    const QString title = QStringLiteral("Harbour at dusk.png");
    // The manual runner holds the start-up jobs until finishAll, so the model stays busy and the
    // views show the reading state in muted text.
    auto runner = std::make_unique<testing::ManualRunner>();
    testing::ManualRunner& jobs = *runner;
    shell_ = std::make_unique<Shell>(std::move(runner), ScreenshotFixture::named("missing-original"));
    EXPECT_TRUE(showActive(shell_->window()));
    settle();
    ASSERT_TRUE(model().busy());
    EXPECT_TRUE(workspace().exportIssue().isVisible());
    EXPECT_EQ(workspace().exportIssue().text(),
              text("正在读取原图：", "Reading the original: ") + title
                  + text("。读取完成后即可导出。", ". Export is possible once it has been read."));
    EXPECT_EQ(workspace().exportIssue().palette().color(QPalette::Active, QPalette::WindowText), VaskelTheme::muted.color());
    EXPECT_TRUE(inspector().unavailableText().isVisible());
    EXPECT_EQ(inspector().unavailableText().text(), text("正在读取原图…", "Reading the original file…"));
    EXPECT_EQ(inspector().unavailableText().palette().color(QPalette::Active, QPalette::WindowText), VaskelTheme::muted.color());
    EXPECT_TRUE(workspace().summary().shownLoadWarnings().isEmpty());
    saveScreenshot(workspace(), QStringLiteral("roll-workspace-reading-originals"));

    // Finishing jobs can queue completions or further jobs, so the loop runs until nothing waits.
    while (jobs.waitingJobs() > 0 || jobs.waitingCompletions() > 0) {
        jobs.finishAll();
        settle();
    }
    EXPECT_FALSE(model().busy());
    EXPECT_EQ(workspace().exportIssue().text(),
              text("无法读取原图：", "Cannot read the original: ") + title + text("。请重新关联文件。", ". Relink the file."));
    // Once the reading has failed, both texts switch to the danger color and the summary gains its
    // one load warning.
    EXPECT_EQ(workspace().exportIssue().palette().color(QPalette::Active, QPalette::WindowText), VaskelTheme::danger.color());
    EXPECT_EQ(inspector().unavailableText().text(),
              text("原图不可用；重新关联后才能导出。", "The original file is unavailable. Relink it before exporting."));
    EXPECT_EQ(inspector().unavailableText().palette().color(QPalette::Active, QPalette::WindowText), VaskelTheme::danger.color());
    EXPECT_EQ(workspace().summary().shownLoadWarnings().size(), 1);
}

} // namespace
} // namespace vaskel
