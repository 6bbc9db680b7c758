/*
 * Tests how the model handles output ICC profiles and colour preflight, over a RollModelTest
 * fixture that starts a model on a QA folder with faked file dialogs. A profile chosen in the
 * dialog is inspected and copied into the presets folder's profiles subfolder under its SHA-256
 * name, after which the model holds the profile, the managed asset and a cleared driver-correction
 * confirmation. Later tests fetch the copy's bytes for rendering, which are refused once the file
 * no longer matches, and ask the preflight and the export gate which condition of app-managed
 * colour is still missing. Several cases close the preset store by putting a file where its folder
 * goes.
 */
#include "app/model/vaskel_model.h"

#include "base/file_bytes.h"
#include "error_dismissal.h"
#include "icc_fixtures.h"
#include "image_bytes.h"
#include "image_writers.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "test_files.h"
#include "thrown_message.h"
#include "vaskel_model_test_access.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::appendedLayout;
using testing::appManagedWorkflow;
using testing::FakeFileDialogs;
using testing::previewOf;
using testing::RollModelTest;

// Expected English messages; each test that compares against them sets the English override first.
const QString choosePrinterICC = QStringLiteral("Choose an ICC that matches the printer, canvas and quality.");
const QString unconfirmedSource = QStringLiteral(
    "Some artworks have no confirmed embedded source ICC. The colour space cannot be guessed. Add the source profile "
    "or let Canon manage colour.");
const QString confirmCorrectionOff = QStringLiteral(
    "Confirm that Canon colour correction is off to avoid double colour management. The app does not change that "
    "setting.");
const QString importedMessage = QStringLiteral(
    "A managed ICC copy has been saved. Confirm that it matches the iPF9400, HP J3E87B and print quality.");

// Lower-case hex of the SHA-256 digest, 64 characters, which names a managed copy as the hex
// followed by ".icc".
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class ColorModelTest : public RollModelTest {
protected:
    fs::path writeProfile(const char* name, const QByteArray& bytes) const
    {
        return testing::saveFixture(folder_, name, bytes);
    }
    fs::path profiles() const { return qa_ / "presets" / "profiles"; }
    // File names directly inside the profiles folder, so tests can check whether an import added,
    // kept or removed a copy.
    std::set<fs::path> profileFiles() const
    {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(profiles())) {
            files.insert(entry.path().filename());
        }
        return files;
    }
    void importProfile(const fs::path& file)
    {
        // The answer is queued before inspectICC so that the dialog the model opens returns this
        // path.
        dialogs_->answers.push_back({QString::fromStdString(file.string())});
        model_->inspectICC();
    }
    // App-managed workflow with the driver correction confirmed off.
    void confirmAppManaged() { useWorkflow(appManagedWorkflow(true)); }
};

TEST_F(ColorModelTest, ImportDescribesTheManagedCopyAndClearsTheConfirmation)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    // Confirmed before the import so the test can show that importing clears it.
    confirmAppManaged();
    const QByteArray bytes = testing::icc::cmykPrinter();
    importProfile(writeProfile("Canvas.icc", bytes));

    ASSERT_EQ(dialogs_->requests.size(), 1u);
    const FakeFileDialogs::Request& request = dialogs_->requests[0];
    EXPECT_EQ(request.kind, FakeFileDialogs::Kind::openFile);
    EXPECT_EQ(request.title, "Import an output ICC matching your canvas and quality");
    EXPECT_EQ(request.types, (QList<FileType>{{"ICC", {"icc", "icm", "ICC", "ICM"}}}));

    ASSERT_TRUE(model_->icc());
    EXPECT_EQ(model_->icc()->name, "Test CMYK canvas");
    EXPECT_EQ(model_->icc()->profileClass, "prtr");
    EXPECT_EQ(model_->icc()->colorModel, "CMYK");
    EXPECT_EQ(model_->icc()->componentCount, 4);
    EXPECT_EQ(model_->icc()->sha256, sha256(bytes));
    // The copy's file name is the hash plus ".icc" whatever the source extension, while the
    // display name keeps the chosen file's name.
    EXPECT_EQ(model_->iccAsset(), (ManagedICCAsset{sha256(bytes) + ".icc", sha256(bytes), "Canvas.icc"}));
    EXPECT_EQ(model_->colorWorkflow(), appManagedWorkflow(false));
    EXPECT_EQ(model_->message(), importedMessage);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(readFileBytes(profiles() / (sha256(bytes) + ".icc").toStdString()), bytes);

    // The same profile again, under another name: one copy, the new name, the message again.
    VaskelModelTestAccess::setMessage(*model_, {});
    importProfile(writeProfile("Canvas again.icm", bytes));
    // Identical bytes give the same hash, so the second import adds no file but still updates the
    // display name.
    EXPECT_EQ(profileFiles(), (std::set<fs::path>{(sha256(bytes) + ".icc").toStdString()}));
    EXPECT_EQ(model_->iccAsset()->displayName, "Canvas again.icm");
    EXPECT_EQ(model_->message(), importedMessage);
}

TEST_F(ColorModelTest, ACancelledDialogOrAMissingPresetStoreChangesNothing)
{
    start();
    const QString message = model_->message();
    // No answer is queued, so the dialog is cancelled: it opens once and nothing changes.
    model_->inspectICC();
    EXPECT_EQ(dialogs_->requests.size(), 1u);
    EXPECT_EQ(model_->icc(), std::nullopt);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);

    // A file where the presets folder belongs keeps the preset store closed for the run.
    model_.reset();
    fs::remove_all(qa_ / "presets");
    std::ofstream(qa_ / "presets") << "not a folder";
    start();
    ASSERT_FALSE(model_->presetsAvailable());
    // Clears the start-up alerts about the store so that only the import's own effect is read.
    testing::dismissAllErrors(*model_);
    importProfile(writeProfile("Canvas.icc", testing::icc::cmykPrinter()));
    // The dialog still opens, but with no store the chosen file sets no profile and raises no
    // error.
    EXPECT_EQ(dialogs_->requests.size(), 1u);
    EXPECT_EQ(model_->icc(), std::nullopt);
    EXPECT_EQ(model_->iccAsset(), std::nullopt);
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
}

TEST_F(ColorModelTest, ARefusedFileKeepsTheProfileAndTheStoreAsTheyWere)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    // A first profile that every refused import below must leave in place.
    importProfile(writeProfile("Kept.icc", testing::icc::srgbDisplay()));
    const ManagedICCAsset kept = *model_->iccAsset();

    const QByteArray printer = testing::icc::cmykPrinter();
    const struct {
        const char* name;
        QByteArray bytes;
        // Prepares the store before the import.
        std::function<void()> prepare;
    } cases[] = {
        {"not a profile", QByteArray(300, 'x'), [] {}},
        {"an input profile", testing::icc::rgbScanner(), [] {}},
        {"a folder where the copy goes", printer,
         [&] { fs::create_directory(profiles() / (sha256(printer) + ".icc").toStdString()); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        item.prepare();
        const std::set<fs::path> before = profileFiles();
        const fs::path file = writeProfile("Refused.icc", item.bytes);
        // The expected alert is whatever inspecting and then importing the file directly throws;
        // in the third case inspection passes and the import into the blocked path fails.
        const QString expected = ErrorText::describe(thrownBy([&] {
            OutputICCProfile::inspect(file);
            PresetStore(qa_ / "presets").importICC(file);
        }));
        // Guards that each case really fails, so the checks below are not comparing empty texts.
        ASSERT_FALSE(expected.isEmpty());
        testing::dismissAllErrors(*model_);
        // The message is emptied so a refused import can be seen to set none.
        VaskelModelTestAccess::setMessage(*model_, {});
        importProfile(file);
        EXPECT_EQ(model_->errorMessage(), expected);
        EXPECT_EQ(model_->icc()->sha256, kept.sha256);
        EXPECT_EQ(model_->iccAsset(), kept);
        EXPECT_EQ(model_->message(), QString());
        EXPECT_EQ(profileFiles(), before);
    }
}

TEST_F(ColorModelTest, ClearForgetsTheProfileAndTheConfirmationButKeepsTheCopy)
{
    start();
    importProfile(writeProfile("Canvas.icc", testing::icc::cmykPrinter()));
    confirmAppManaged();
    const QString message = model_->message();
    // The profile was imported and then confirmed, so clearing is shown to reset a confirmation
    // that was true.
    model_->clearICC();
    EXPECT_EQ(model_->icc(), std::nullopt);
    EXPECT_EQ(model_->iccAsset(), std::nullopt);
    EXPECT_EQ(model_->colorWorkflow(), appManagedWorkflow(false));
    EXPECT_EQ(model_->message(), message);
    // The managed copy stays on disk after clearing.
    EXPECT_EQ(profileFiles().size(), 1u);
}

TEST_F(ColorModelTest, OutputBytesAreTheVerifiedCopyOnlyForAppManagedColour)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    const QByteArray bytes = testing::icc::cmykPrinter();
    importProfile(writeProfile("Canvas.icc", bytes));
    const std::optional<ManagedICCAsset> asset = model_->iccAsset();
    const auto bytesFor = [&](const ColorWorkflow& workflow, const std::optional<ManagedICCAsset>& chosen) {
        return ErrorText::describe(thrownBy([&] { model_->outputICCData(workflow, chosen); }));
    };

    // Driver-managed colour uses no ICC, so no bytes come back even when an asset is given.
    EXPECT_EQ(model_->outputICCData(ColorWorkflow{}, asset), std::nullopt);
    EXPECT_EQ(model_->outputICCData(appManagedWorkflow(true), asset), bytes);
    EXPECT_EQ(bytesFor(appManagedWorkflow(true), std::nullopt), "An output ICC is missing.");
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(bytesFor(appManagedWorkflow(true), std::nullopt), "缺少输出 ICC。");
    }

    // A copy replaced behind the program's back is never handed to the renderer.
    std::ofstream(profiles() / asset->filename.toStdString(), std::ios::binary | std::ios::app) << "tampered";
    EXPECT_EQ(bytesFor(appManagedWorkflow(true), asset),
              "ICC profile verification failed; the file may have been replaced: Canvas.icc.");
    // Driver-managed output never reads the copy, so the changed file raises nothing there.
    EXPECT_EQ(model_->outputICCData(ColorWorkflow{}, asset), std::nullopt);

    // Without the preset store there is no copy to render with.
    model_.reset();
    fs::remove_all(qa_ / "presets");
    std::ofstream(qa_ / "presets") << "not a folder";
    start();
    // With the store closed the copy cannot be read and is reported in the same words as having no
    // asset.
    EXPECT_EQ(bytesFor(appManagedWorkflow(true), asset), "An output ICC is missing.");
}

TEST_F(ColorModelTest, PreflightNamesTheFirstMissingConditionOfAppManagedColour)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    const RollLayout layout = appendedLayout({20, 15});
    // Made-up asset whose hash field is 64 'a' characters; here the preflight only needs an asset
    // to be present.
    const ManagedICCAsset asset{QString(64, 'a') + ".icc", QString(64, 'a'), "Canvas.icc"};
    // Each preview gets embedded sRGB data, which makes its source count as tagged.
    const auto tagged = [](const RollArtwork& artwork) {
        ImageMetadata preview = previewOf(artwork);
        preview.sourceColorProfile = {.embeddedICCData = testing::icc::srgbDisplay(), .name = "sRGB"};
        return preview;
    };
    // Edits of the second artwork's preview.
    const std::function<void(std::map<QUuid, ImageMetadata>&, const RollArtwork&)> keep = [](auto&, const auto&) {};
    const struct {
        const char* name;
        ColorWorkflow workflow;
        bool asset;
        std::function<void(std::map<QUuid, ImageMetadata>&, const RollArtwork&)> edit;
        std::optional<QString> expected;
    } cases[] = {
        {"driver-managed", ColorWorkflow{}, false, [](auto& previews, const auto& b) { previews.erase(b.id); }, std::nullopt},
        {"no ICC", appManagedWorkflow(true), false, keep, choosePrinterICC},
        {"ready", appManagedWorkflow(true), true, keep, std::nullopt},
        {"untagged source", appManagedWorkflow(true), true, [](auto& previews, const auto& b) { previews.insert_or_assign(b.id, previewOf(b)); },
         unconfirmedSource},
        {"no preview", appManagedWorkflow(true), true, [](auto& previews, const auto& b) { previews.erase(b.id); }, unconfirmedSource},
        {"preview of another file", appManagedWorkflow(true), true,
         [](auto& previews, const auto& b) { previews.at(b.id).url = *FileURL::fromPath("/art/other.jpg"); }, unconfirmedSource},
        {"preview of another pixel size", appManagedWorkflow(true), true,
         [](auto& previews, const auto& b) { previews.at(b.id).pixelHeight += 1; }, unconfirmedSource},
        {"not confirmed", appManagedWorkflow(false), true, keep, confirmCorrectionOff},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::map<QUuid, ImageMetadata> previews;
        for (const RollArtwork& artwork : layout.items) {
            previews.emplace(artwork.id, tagged(artwork));
        }
        // Only the second artwork's preview is edited, so a single unconfirmed artwork is enough
        // to fail the check.
        item.edit(previews, layout.items[1]);
        VaskelModelTestAccess::setRollLayout(*model_, layout);
        VaskelModelTestAccess::setArtworkPreviews(*model_, std::move(previews));
        useWorkflow(item.workflow);
        VaskelModelTestAccess::setIccAsset(*model_, item.asset ? std::optional(asset) : std::nullopt);
        // The cases show the order of checks: a missing ICC first, then any unconfirmed source,
        // then the driver-correction confirmation; driver-managed colour passes even with a
        // preview missing.
        EXPECT_EQ(model_->colorPreflight(), item.expected);
    }

    // An empty roll has no source to confirm; the gate still names the preflight after the layout.
    VaskelModelTestAccess::setRollLayout(*model_, RollLayout{});
    // The asset set by the last case is still in place and the roll has no artworks, so only the
    // confirmation is left to fail.
    model_->setColorWorkflow(appManagedWorkflow(false));
    EXPECT_EQ(model_->colorPreflight(), confirmCorrectionOff);
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(model_->colorPreflight(), "需核对佳能颜色校正已关闭，避免两次管理颜色；应用不会修改此设置。");
}

// An imported artwork whose embedded profile the gate refuses, damaged or describing no colours, is
// one without a profile: its picture is shown by the device rules, and app-managed colour is refused
// for it as for any untagged one.
TEST_F(ColorModelTest, AnArtworkWhoseProfileIsRefusedIsShownAndCheckedAsUntagged)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // Magenta and yellow ink: red on the screen.
    const QByteArray cmyk = testing::writeJpeg(
        {.width = 40, .height = 60, .colors = testing::JpegColors::cmyk, .samples = testing::solid({0, 200, 200, 0})});
    const QByteArray rgb = testing::writePng({.width = 40, .height = 60, .samples = testing::solid({255, 55, 55})});
    // Each file carries an embedded profile the gate refuses: one whose table cannot fit and one
    // describing no colours.
    const fs::path files[] = {
        testing::saveFixture(folder_, "refused.jpg", testing::withJpegProfile(cmyk, testing::icc::tableCannotFit())),
        testing::saveFixture(folder_, "colourless.png", testing::withPngProfile(rgb, testing::icc::describingNoColours())),
    };
    start();
    dialogs_->answers.push_back({QString::fromStdString(files[0].string()), QString::fromStdString(files[1].string())});
    model_->importRollArtworks();
    // Runs and completes queued jobs until none wait, so both imports and their previews finish
    // before the checks.
    while (runner_->waitingJobs() > 0) {
        runner_->runNext();
        runner_->completeNext();
    }

    ASSERT_EQ(model_->rollLayout().items.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        const ImageMetadata* reading = model_->metadata(artworkAt(index));
        ASSERT_NE(reading, nullptr) << index;
        EXPECT_FALSE(reading->sourceColorProfile.isTagged()) << index;
        ASSERT_TRUE(reading->preview.pixels) << index;
        // The top-left pixel shown must be the expected red within 3 levels per channel, as the
        // device rules show it.
        const std::vector<std::uint16_t> shown = testing::rasterPixel(reading->preview, 0, 0);
        const std::vector<int> red{255, 55, 55};
        for (std::size_t channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(shown.at(channel), red[channel], 3) << index << " " << channel;
        }
    }

    useWorkflow(appManagedWorkflow(true));
    // An asset is set so that the only condition left to fail is the confirmed source.
    VaskelModelTestAccess::setIccAsset(*model_, ManagedICCAsset{QString(64, 'a') + ".icc", QString(64, 'a'), "Canvas.icc"});
    EXPECT_EQ(model_->colorPreflight(), unconfirmedSource);
}

TEST_F(ColorModelTest, TheExportGateEndsWithThePreflight)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    start();
    place(appendedLayout({20}));
    // With the default driver-managed colour a one-artwork roll has no export issue.
    EXPECT_EQ(model_->rollExportIssue(), std::nullopt);
    model_->setColorWorkflow(appManagedWorkflow(true));
    // Switching to app-managed colour without an ICC makes the gate end on the preflight's first
    // missing condition.
    EXPECT_EQ(model_->rollExportIssue(), choosePrinterICC);
}

TEST_F(ColorModelTest, EveryChangeOfModeClearsTheConfirmation)
{
    start();
    confirmAppManaged();
    ColorWorkflow workflow = model_->colorWorkflow();
    workflow.intent = ColorRenderingIntent::perceptual;
    model_->setColorWorkflow(workflow);
    // Changing only the intent keeps the confirmation.
    EXPECT_TRUE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);

    workflow.mode = ColorManagementMode::driverManaged;
    model_->setColorWorkflow(workflow);
    // Changing the mode clears it, and switching back to app-managed does not restore it.
    EXPECT_FALSE(model_->colorWorkflow().driverColorCorrectionDisabledConfirmed);
    workflow.mode = ColorManagementMode::appManaged;
    model_->setColorWorkflow(workflow);
    EXPECT_EQ(model_->colorWorkflow(), (ColorWorkflow{ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, false}));
}

} // namespace
} // namespace vaskel
