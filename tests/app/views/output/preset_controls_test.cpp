/*
 * Tests PresetControls, the preset section of the output panel, once per language. The section is
 * shown alone in a SectionWindow at the panel's 276-pixel width. The cases save presets through
 * the section and check the files the store writes: one JSON per preset, named by its lowercase
 * UUID. They also cover picking by identity rather than name, updating, binding a default (a
 * separate preference file) and deleting. Other cases check that rebuilding the list never applies
 * a preset and that broken storage turns saving off. A last group runs inside the full
 * OutputControlsPanel to check that a busy model disables every control.
 */
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/output/output_controls_panel.h"
#include "app/views/output/preset_controls.h"
#include "app/views/output/titled_picker.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/widgets/wrapping_button.h"
#include "base/uuid_text.h"
#include "preset_fixture.h"

#include "qstring_printer.h"
#include "vaskel_model_test_access.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::idText;
using testing::makePreset;
using testing::saveScreenshot;
using testing::settle;
using testing::Shell;

// The output panel's width in a sidebar of its ideal width (less its margins and scroll bar).
constexpr int panelWidth = 276;
// Subtracted from the sidebar's minimum width, together with the style's scroll bar extent, to get
// the narrowest panel.
constexpr int sidebarMargins = 48;

// The output panel's width in the narrowest sidebar.
int narrowestPanel()
{
    // The scroll bar extent comes from the current application style, so the result follows the
    // style in use.
    return RollWorkspaceView::sidebarMinimumWidth - sidebarMargins
           - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void serveQueue(Shell& shell, const QString& name)
{
    // The name is captured by value, since the lambda outlives this call. The one printer it
    // returns has no options.
    shell.printingSystem.queues = [name] {
        PrinterSnapshot printer;
        printer.name = name;
        return std::vector{printer};
    };
    // refresh makes the model read the new queue. The default-binding button needs a printer to be
    // enabled.
    shell.model.refresh();
}

// The section alone at the panel's width, shown, so that it follows the model.
struct SectionWindow {
    explicit SectionWindow(VaskelModel& model) : section(model)
    {
        // A provisional 600-pixel height before showing; fit replaces it with the laid-out height.
        section.resize(panelWidth, 600);
        section.show();
        fit();
    }

    // The section at its laid-out height, for a screenshot.
    void fit()
    {
        settle();
        section.resize(panelWidth, section.layout()->totalHeightForWidth(panelWidth));
        settle();
    }

    PresetControls section;
};

QStringList entries(const QComboBox& picker)
{
    // Item texts in list order, so that entry lists can be compared whole.
    QStringList texts;
    for (int index = 0; index < picker.count(); ++index) {
        texts << picker.itemText(index);
    }
    return texts;
}

// The operator picks the entry at `index`, as the list reports it also for the entry shown.
void pick(PresetControls& section, int index)
{
    // Emitting activated fires even when the index equals the current one. This is how re-picking
    // the entry already shown gets tested.
    emit section.picker().comboBox().activated(index);
    settle();
}

// A data folder whose preset storage cannot be read.
void writeBrokenPresets(const fs::path& workspace)
{
    // The presets folder exists, but it holds a JSON file that is not a preset, so the store
    // reports itself unavailable.
    fs::create_directories(workspace / "presets");
    std::ofstream(workspace / "presets" / "broken.json") << "{}";
}

class PresetControlsTest : public testing::LanguageTest {
protected:
    // The binding line shows this hint whenever no default preset is bound.
    QString hint() const
    {
        return text("保存后可绑定默认预设，重开应用自动载入。",
                    "Save a preset, then make it the default to load automatically on reopening.");
    }
};

VASKEL_PER_LANGUAGE(PresetControlsTest);

TEST_P(PresetControlsTest, WithoutPresetsOnlyCustomSettingsAndSavingAreOffered)
{
    Shell shell;
    SectionWindow window(shell.model);
    PresetControls& section = window.section;

    EXPECT_EQ(section.picker().title().text(), text("载入", "Load"));
    // With no presets, only the custom-settings entry is listed, and it is selected.
    EXPECT_EQ(entries(section.picker().comboBox()), QStringList{text("自定义工作参数", "Custom settings")});
    EXPECT_EQ(section.picker().comboBox().currentIndex(), 0);
    EXPECT_EQ(section.nameField().text(), shell.model.presetName());
    EXPECT_EQ(section.nameField().placeholderText(), text("预设名称", "Preset name"));
    EXPECT_TRUE(section.saveNewButton().isEnabled());
    EXPECT_FALSE(section.updateButton().isEnabled());
    EXPECT_FALSE(section.deleteButton().isEnabled());
    EXPECT_FALSE(section.defaultButton().isEnabled());
    EXPECT_EQ(section.bindingLine().text(), hint());
    EXPECT_FALSE(section.unavailableNote().isVisible());
    // The section's minimum width fits the narrowest sidebar, so it never forces the sidebar
    // wider.
    EXPECT_LE(section.minimumSizeHint().width(), narrowestPanel());
    window.fit();
    saveScreenshot(section, QStringLiteral("preset-controls-empty"));
}

TEST_P(PresetControlsTest, SavingPickingUpdatingAndDeletingThroughTheSection)
{
    Shell shell(*ScreenshotFixture::named("three-artworks"));
    // A printer is served so the default button can be enabled once a preset is saved.
    serveQueue(shell, QStringLiteral("Canon_iPF9400"));
    SectionWindow window(shell.model);
    PresetControls& section = window.section;
    const QUuid selected = *shell.model.selectedArtworkID();
    const fs::path presets = shell.folder() / "presets";

    section.nameField().clear();
    // The name field writes the model's preset name as it is typed.
    QTest::keyClicks(&section.nameField(), QStringLiteral("Matte roll"));
    EXPECT_EQ(shell.model.presetName(), "Matte roll");
    QTest::mouseClick(&section.saveNewButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(shell.model.selectedPreset(), nullptr);
    const PrintPreset saved = *shell.model.selectedPreset();
    // The store writes one file per preset, named by the preset's lowercase UUID with a .json
    // suffix.
    EXPECT_TRUE(fs::is_regular_file(presets / (lowercaseUuidText(saved.id) + ".json")));
    EXPECT_EQ(entries(section.picker().comboBox()), (QStringList{text("自定义工作参数", "Custom settings"), "Matte roll"}));
    // The new preset becomes the selected entry, which enables update, delete and default.
    EXPECT_EQ(section.picker().comboBox().currentIndex(), 1);
    EXPECT_TRUE(section.updateButton().isEnabled());
    EXPECT_TRUE(section.deleteButton().isEnabled());
    EXPECT_TRUE(section.defaultButton().isEnabled());

    // Picking it back applies its values and sizes the selected 3 : 2 artwork to its 60-inch page:
    // 55 inches, 54.75 × 36.5 on the quarter-inch grid.
    ASSERT_EQ(saved.settings.widthMM, 1524);
    // Shrinking the artwork to 16 inches first makes the resize done by the pick observable.
    shell.model.resizeArtworkWidth(selected, 16);
    shell.model.setMediaName(QStringLiteral("edited"));
    pick(section, 1);
    EXPECT_EQ(shell.model.mediaName(), saved.mediaName);
    EXPECT_EQ(shell.model.selectedArtwork()->widthInches, 54.75);

    // Update rewrites the file; binding and deleting go through the file system too.
    shell.model.setMediaName(QStringLiteral("Canvas 44"));
    QTest::mouseClick(&section.updateButton(), Qt::LeftButton);
    // A fresh PresetStore reads the folder back, proving the update rewrote the same file under
    // the same id.
    EXPECT_EQ(PresetStore(presets).load().front().mediaName, "Canvas 44");
    EXPECT_EQ(PresetStore(presets).load().front().id, saved.id);
    QTest::mouseClick(&section.defaultButton(), Qt::LeftButton);
    settle();
    // Binding writes the CanvasPreference file in the shell's folder, and the binding line names
    // the preset.
    EXPECT_TRUE(fs::exists(shell.folder() / CanvasPreference::fileName));
    EXPECT_EQ(section.bindingLine().text(), text("自动载入：", "Auto-load: ") + "Matte roll");
    window.fit();
    saveScreenshot(section, QStringLiteral("preset-controls-bound"));

    QTest::mouseClick(&section.deleteButton(), Qt::LeftButton);
    settle();
    // Deleting the bound preset also removes the binding file, and the list falls back to custom
    // settings with no error.
    EXPECT_FALSE(fs::exists(shell.folder() / CanvasPreference::fileName));
    EXPECT_TRUE(PresetStore(presets).load().empty());
    EXPECT_EQ(entries(section.picker().comboBox()), QStringList{text("自定义工作参数", "Custom settings")});
    EXPECT_EQ(section.picker().comboBox().currentIndex(), 0);
    EXPECT_EQ(section.bindingLine().text(), hint());
    EXPECT_EQ(shell.model.errorMessage(), std::nullopt);
}

TEST_P(PresetControlsTest, ThePresetsFixtureShowsBothPresetsAndTheBoundOne)
{
    Shell shell(*ScreenshotFixture::named("presets"));
    SectionWindow window(shell.model);
    PresetControls& section = window.section;

    ASSERT_EQ(shell.model.presets().size(), 2u);
    // The fixture's two presets follow the custom entry in this order.
    EXPECT_EQ(entries(section.picker().comboBox()),
              (QStringList{text("自定义工作参数", "Custom settings"), "Gloss proof · 36 in", "Matte roll"}));
    EXPECT_EQ(section.bindingLine().text(), text("自动载入：Matte roll", "Auto-load: Matte roll"));

    // A loaded preset without a printer can be updated and deleted, not bound.
    pick(section, 2);
    EXPECT_EQ(section.picker().comboBox().currentIndex(), 2);
    EXPECT_TRUE(section.updateButton().isEnabled());
    EXPECT_TRUE(section.deleteButton().isEnabled());
    EXPECT_FALSE(section.defaultButton().isEnabled());
    window.fit();
    saveScreenshot(section, QStringLiteral("preset-controls-presets"));

    // Custom settings only forget which preset was loaded.
    const DocumentSettings page = shell.model.settings();
    const QString media = shell.model.mediaName();
    pick(section, 0);
    // Choosing custom settings clears the selected id to an empty string, but leaves the page
    // settings and media name untouched.
    EXPECT_EQ(shell.model.selectedPresetID(), "");
    EXPECT_EQ(shell.model.settings(), page);
    EXPECT_EQ(shell.model.mediaName(), media);
    EXPECT_FALSE(section.updateButton().isEnabled());
    EXPECT_FALSE(section.deleteButton().isEnabled());
}

TEST_P(PresetControlsTest, PresetsOfOneNameAreTwoEntriesPickedByIdentity)
{
    Shell shell;
    const PresetStore& store = *shell.model.presetStore();
    // Two presets share a name. The one saved first is called older, and load lists the later one
    // first, as entry 1.
    const PrintPreset older = store.save(makePreset(QStringLiteral("Matte roll"), 44));
    const PrintPreset newer = store.save(makePreset(QStringLiteral("Matte roll"), 24));
    VaskelModelTestAccess::setPresets(shell.model, store.load());
    SectionWindow window(shell.model);
    PresetControls& section = window.section;

    ASSERT_EQ(entries(section.picker().comboBox()), (QStringList{text("自定义工作参数", "Custom settings"), "Matte roll", "Matte roll"}));
    // Each entry's data is its preset's id text, which is what tells entries of one name apart.
    EXPECT_EQ(section.picker().comboBox().itemData(1).toString(), idText(newer));
    EXPECT_EQ(section.picker().comboBox().itemData(2).toString(), idText(older));
    pick(section, 2);
    EXPECT_EQ(shell.model.selectedPresetID(), idText(older));
    pick(section, 1);
    EXPECT_EQ(shell.model.selectedPresetID(), idText(newer));

    // Picking the entry shown applies it again.
    shell.model.setMediaName(QStringLiteral("edited"));
    // Re-picking the shown entry reapplies it and overwrites the edited media name.
    pick(section, 1);
    EXPECT_EQ(shell.model.mediaName(), newer.mediaName);

    // The keyboard picks too.
    section.picker().comboBox().setFocus();
    // With the picker focused, Down moves from entry 1 to entry 2 and selects the older preset.
    QTest::keyClick(&section.picker().comboBox(), Qt::Key_Down);
    EXPECT_EQ(shell.model.selectedPresetID(), idText(older));
}

TEST_P(PresetControlsTest, RebuildingTheListNeverChoosesAPreset)
{
    Shell shell(*ScreenshotFixture::named("presets"));
    SectionWindow window(shell.model);
    PresetControls& section = window.section;
    const PrintPreset first = shell.model.presets().front();
    // Entry 1 is the first preset, Gloss proof.
    pick(section, 1);
    VaskelModelTestAccess::setMessage(shell.model, QStringLiteral("kept"));
    // The message and media name are set after the pick, so any preset applied later would
    // overwrite them.
    shell.model.setMediaName(QStringLiteral("kept"));

    // A list that loses the entry shown, and an id that names no entry.
    VaskelModelTestAccess::setPresets(shell.model, {shell.model.presets().back()});
    settle();
    EXPECT_EQ(section.picker().comboBox().count(), 2);
    EXPECT_EQ(section.picker().comboBox().currentIndex(), -1);
    EXPECT_EQ(shell.model.selectedPresetID(), idText(first));
    // An id that matches no entry behaves the same way.
    VaskelModelTestAccess::setSelectedPresetID(shell.model, QStringLiteral("not an id"));
    settle();
    EXPECT_EQ(section.picker().comboBox().currentIndex(), -1);
    EXPECT_EQ(shell.model.selectedPresetID(), "not an id");
    // Both values are unchanged, so no rebuild applied a preset or cleared the message.
    EXPECT_EQ(shell.model.message(), "kept");
    EXPECT_EQ(shell.model.mediaName(), "kept");
}

TEST_P(PresetControlsTest, UnavailableStorageTurnsTheSaveRowOffAndSaysSo)
{
    // A fixture local to this test: unlike the output test's one, it writes a presets folder
    // holding an unreadable preset.
    const ScreenshotFixture broken{"broken-presets", "a preset file that is not a preset", writeBrokenPresets};
    Shell shell(broken);
    // A printer is served, so the unavailable storage is the only reason the default button can be
    // off.
    serveQueue(shell, QStringLiteral("Canon_iPF9400"));
    ASSERT_FALSE(shell.model.presetsAvailable());
    SectionWindow window(shell.model);
    PresetControls& section = window.section;

    EXPECT_FALSE(section.saveNewButton().isEnabled());
    EXPECT_FALSE(section.updateButton().isEnabled());
    EXPECT_FALSE(section.deleteButton().isEnabled());
    EXPECT_FALSE(section.defaultButton().isEnabled());
    EXPECT_TRUE(section.unavailableNote().isVisible());
    EXPECT_EQ(section.unavailableNote().text(),
              text("预设存储不可用，原有文件已保留。", "Preset storage is unavailable; existing files are preserved."));
    EXPECT_EQ(section.bindingLine().text(), hint());
    window.fit();
    saveScreenshot(section, QStringLiteral("preset-controls-unavailable"));
}

TEST_P(PresetControlsTest, TheOutputPanelTurnsEveryControlOffWhileTheModelIsBusy)
{
    Shell shell(*ScreenshotFixture::named("presets"));
    serveQueue(shell, QStringLiteral("Canon_iPF9400"));
    // The full panel at 2000 pixels tall, so every section is laid out at once.
    OutputControlsPanel panel(shell.model);
    panel.resize(panelWidth, 2000);
    panel.show();
    settle();
    PresetControls& section = panel.presets();
    ASSERT_EQ(panel.layout()->indexOf(&section), 0) << "the section is the panel's top";
    // Picking Matte roll with a printer served turns the default button on. This is the
    // precondition for seeing the busy state turn it off.
    pick(section, 2);
    ASSERT_TRUE(section.defaultButton().isEnabled());
    const std::initializer_list<QWidget*> controls{&section.picker().comboBox(),       &section.nameField(),
                                                   &section.saveNewButton(), &section.updateButton(),
                                                   &section.deleteButton(),  &section.defaultButton()};

    {
        // While the hold lives, all six controls are off; once it is released at the scope's end,
        // they are all on again.
        const BusyHold busy = shell.model.holdBusy();
        settle();
        for (QWidget* control : controls) {
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        }
    }
    settle();
    for (QWidget* control : controls) {
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    }
}

TEST_P(PresetControlsTest, TheDefaultButtonWrapsItsWholeTextWithinThePanel)
{
    Shell shell;
    SectionWindow window(shell.model);
    WrappingButton& button = window.section.defaultButton();
    QLabel& label = button.label();

    EXPECT_EQ(label.text(), text("设为此打印机的默认 Canvas 预设", "Use as this printer’s default canvas preset"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(button.width(), panelWidth);
    // The label is at least as tall as its wrapped text needs, so no line is cut.
    EXPECT_GE(label.height(), label.heightForWidth(label.width()));
    EXPECT_EQ(button.height(), button.heightForWidth(panelWidth));
    // Narrower, it grows taller instead of cutting the text.
    EXPECT_GT(button.heightForWidth(120), button.heightForWidth(panelWidth));

    // No preset is loaded here, so the button is off, and a click on its label must not reach the
    // model.
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(shell.model.errorMessage(), std::nullopt) << "a disabled button does nothing";
}

} // namespace
} // namespace vaskel
