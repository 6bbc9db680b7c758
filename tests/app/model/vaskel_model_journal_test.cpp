/*
 * Tests that recording a physical print observation builds a PrintObservation from the model's
 * current inputs, puts it at the front of the shown list, writes it to print-observations.json in
 * the model's folder and advances the sequence number. The fixture opens a fresh VaskelModel over
 * a temporary folder, with an inline runner and a fake clock, so each test controls the time and
 * the journal file directly. The last test checks three refusals. In each one, the list, the
 * number, the message and the journal's bytes must stay exactly as they were.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "error_dismissal.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_files.h"
#include "test_runners.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::InlineRunner;
using testing::TestServices;

// The same text serves as the managed asset's file stem and as its digest, so the test can check
// that the record copies the digest unchanged.
const QString shaOfICC = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");

// Reduces observations to their ids in order, so two lists are compared by identity and order
// without comparing every field.
std::vector<QUuid> idsOf(const std::vector<PrintObservation>& observations)
{
    std::vector<QUuid> ids;
    for (const PrintObservation& observation : observations) {
        ids.push_back(observation.id);
    }
    return ids;
}

// Each test gets its own temporary folder, so journal files never leak between tests.
class VaskelModelJournalTest : public ::testing::Test {
protected:
    // A model over the folder as it stands when this is called.
    void open()
    {
        // open() may be called more than once, as the refusal test does, replacing model_; each
        // call reads the folder as it is on disk at that moment.
        TestServices services(folder(), std::make_unique<InlineRunner>());
        // Only a borrowed pointer is kept; its time is what the model stamps on a new record, as
        // the first test checks against createdAt.
        clock_ = services.clock;
        model_ = std::make_unique<VaskelModel>(std::move(services.bundle));
    }

    fs::path folder() const { return folder_.path().toStdString(); }
    // The journal name that both the model and PrintJournalStore use inside the folder; tests
    // write, replace or inspect this path directly.
    fs::path journalFile() const { return folder() / "print-observations.json"; }

    // Each call makes a new random id, so two presets of the same name are still told apart.
    PrintPreset preset(const QString& name) const
    {
        PrintPreset result;
        result.id = QUuid::createUuid();
        result.name = name;
        return result;
    }

    QTemporaryDir folder_;
    // Null until open() runs.
    testing::FakeClock* clock_ = nullptr;
    std::unique_ptr<VaskelModel> model_;
};

TEST_F(VaskelModelJournalTest, RecordKeepsChineseFallbacksTheModeLabelOfItsLanguageAndAnICCInDriverMode)
{
    // English messages, yet the artwork and preset fallbacks below are expected in Chinese
    // whatever the language.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    open();
    model_->setObservationSequence(3);
    model_->setObservationResult(PrintObservationResult::purple);
    // Leading and trailing spaces are kept in the record and in the model, as the checks at the
    // end show.
    model_->setObservationNote(QStringLiteral("  top right, after the third print "));
    VaskelModelTestAccess::setIccAsset(*model_, ManagedICCAsset{shaOfICC + QStringLiteral(".icc"), shaOfICC, QStringLiteral("canvas.icc")});
    // A preset that is not selected does not name the record.
    VaskelModelTestAccess::setPresets(*model_, {preset(QStringLiteral("Unselected"))});
    // Driver-managed mode is the start-up default; the ICC digest is still recorded in that mode.
    ASSERT_EQ(model_->colorWorkflow().mode, ColorManagementMode::driverManaged);

    model_->recordObservation();

    ASSERT_EQ(model_->errorMessage(), std::nullopt);
    ASSERT_EQ(model_->observations().size(), 1u);
    const PrintObservation recorded = model_->observations().front();
    EXPECT_EQ(recorded.createdAt, clock_->time);
    EXPECT_EQ(recorded.sequenceNumber, 3);
    EXPECT_EQ(recorded.result, PrintObservationResult::purple);
    EXPECT_EQ(recorded.note, "  top right, after the third print ");
    EXPECT_EQ(recorded.artwork, "未指定作品");
    EXPECT_EQ(recorded.media, "HP Professional Matte Canvas · J3E87B");
    EXPECT_EQ(recorded.preset, "自定义");
    EXPECT_EQ(recorded.colorMode, "Let the Canon driver manage color");
    EXPECT_EQ(recorded.iccSHA256, shaOfICC);
    // A separate store reloads the file, so this compares what is on disk with what the model
    // shows.
    const std::vector<PrintObservation> stored = PrintJournalStore(folder()).load();
    EXPECT_EQ(idsOf(stored), idsOf(model_->observations())) << "the file holds the list shown";
    EXPECT_EQ(stored.front().toJson(), recorded.toJson());
    // The number moves from 3 to 4, while result and note stay set for the next record.
    EXPECT_EQ(model_->observationSequence(), 4);
    EXPECT_EQ(model_->observationResult(), PrintObservationResult::purple);
    EXPECT_EQ(model_->observationNote(), "  top right, after the third print ");
    EXPECT_EQ(model_->message(), "The physical observation was recorded. Local queuing or an idle status does not count "
                                 "as a successful print.");

    // The next record goes first, with the next number.
    clock_->advance(60);
    model_->recordObservation();
    ASSERT_EQ(model_->observations().size(), 2u);
    EXPECT_EQ(model_->observations()[0].sequenceNumber, 4);
    // The earlier record is untouched and now second.
    EXPECT_EQ(model_->observations()[1].toJson(), recorded.toJson());
    EXPECT_EQ(model_->observationSequence(), 5);
}

TEST_F(VaskelModelJournalTest, RecordNamesTheSelectedArtworkFileAndPresetAndStoresNoICCWithoutOne)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    open();
    // Only the file name, with its non-ASCII characters and space, goes into the record, not the
    // folder.
    VaskelModelTestAccess::setImage(*model_,
                                    ImageMetadata{*FileURL::fromPath("/art/港口 黄昏.tif"), 3000, 2000, {}, {}, 10, 6.5, {}, {}});
    const PrintPreset chosen = preset(QStringLiteral("HP Canvas · 60 in"));
    VaskelModelTestAccess::setPresets(*model_, {preset(QStringLiteral("Other")), chosen});
    // Selections are UUID texts in either case.
    VaskelModelTestAccess::setSelectedPresetID(*model_, chosen.id.toString(QUuid::WithoutBraces).toUpper());
    // App-managed mode with no ICC asset set, so the record carries no digest.
    model_->setColorWorkflow({ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, false});

    model_->recordObservation();

    ASSERT_EQ(model_->observations().size(), 1u);
    const PrintObservation& recorded = model_->observations().front();
    EXPECT_EQ(recorded.artwork, "港口 黄昏.tif");
    EXPECT_EQ(recorded.preset, "HP Canvas · 60 in");
    EXPECT_EQ(recorded.colorMode, "应用转换到选定 ICC");
    EXPECT_EQ(recorded.iccSHA256, std::nullopt);
    // No note was set after open(), so the model's prefilled Chinese note is recorded as it
    // stands.
    EXPECT_EQ(recorded.note, "连续几张后出现，位置不固定") << "the prefilled note";
    EXPECT_EQ(model_->message(), "已记录实物观察；本地排队和空闲状态不计为打印成功。");
}

TEST_F(VaskelModelJournalTest, RefusedRecordChangesNeitherJournalNorNumber)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case {
        const char* name;
        // False means the journal path is a directory before open(), so the model starts without
        // usable storage.
        bool readableAtStart;
        std::function<void(VaskelModel&, const fs::path& folder)> breakIt;
        // Only a substring the error message must contain.
        std::string error;
    };
    const Case cases[] = {
        {"no journal at start-up", false,
         [](VaskelModel&, const fs::path&) {},
         "Observation storage is unavailable. Existing records were not overwritten."},
        {"print number 0", true,
         [](VaskelModel& model, const fs::path&) { model.setObservationSequence(0); },
         "Enter the physical print sequence number."},
        {"journal turned into a folder", true,
         [](VaskelModel&, const fs::path& folder) {
             // The journal is replaced by a directory after open(), so the failure only shows when
             // the model tries to write.
             fs::remove(folder / "print-observations.json");
             fs::create_directory(folder / "print-observations.json");
         },
         "print-observations.json"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // remove_all clears a file or a directory left by the previous case.
        fs::remove_all(journalFile());
        if (!testCase.readableAtStart) {
            fs::create_directory(journalFile());
        } else {
            PrintObservation earlier;
            earlier.sequenceNumber = 2;
            // One earlier record numbered 2 gives the model a readable, non-empty journal at
            // start-up.
            PrintJournalStore(folder()).append(earlier);
        }
        open();
        // Start-up errors, such as the unreadable journal, are dismissed so the checks below see
        // only the record's own error.
        testing::dismissAllErrors(*model_);
        // Sets a valid number first; the zero case then overrides it in breakIt.
        model_->setObservationSequence(model_->observationSequence() + 1);
        testCase.breakIt(*model_, folder());
        const std::vector<QUuid> shown = idsOf(model_->observations());
        const std::int64_t sequence = model_->observationSequence();
        const QString message = model_->message();
        const bool journalIsFile = fs::is_regular_file(journalFile());
        // Bytes are only captured when a file exists to compare against.
        const std::string bytes = journalIsFile ? fileBytes(journalFile()) : std::string();

        model_->recordObservation();

        ASSERT_TRUE(model_->errorMessage().has_value());
        EXPECT_NE(model_->errorMessage()->toStdString().find(testCase.error), std::string::npos)
            << model_->errorMessage()->toStdString();
        EXPECT_EQ(idsOf(model_->observations()), shown);
        EXPECT_EQ(model_->observationSequence(), sequence);
        EXPECT_EQ(model_->message(), message);
        // A directory must stay a directory and a file a file.
        EXPECT_EQ(fs::is_regular_file(journalFile()), journalIsFile);
        if (journalIsFile) {
            EXPECT_EQ(fileBytes(journalFile()), bytes);
        }
    }
}

} // namespace
} // namespace vaskel
