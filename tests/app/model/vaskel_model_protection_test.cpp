/*
 * Checks the protected-settings baseline. On the first refresh with a selected queue, the model
 * fingerprints the local lpoptions files and, for some queue names, the queue's PPD. It stores
 * that baseline in the data folder and compares the files against it on every later refresh,
 * setting protectionMessage and protectionChanges. The fixture writes the settings files into a
 * temporary home and configuration folder before each test calls start(). The InlineRunner
 * finishes each refresh inside the call. The baseline is never replaced once saved, and it is
 * never overwritten when it cannot be read.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_files.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::writeFile;
using testing::InlineRunner;
using testing::TestServices;

// The English texts the model shows for each outcome of the comparison.
const char* const recorded
    = "Existing local settings fingerprints were recorded. Driver settings are not written or restored.";
const char* const matching = "Local settings fingerprints match the baseline. Confirm panel cutting on the printer.";
const char* const readableUnchanged = "Readable local settings are unchanged; some files could not be verified. Confirm "
                                      "panel cutting on the printer.";
const char* const changed = "Local settings files have changed. Review the Canon settings; the app will not restore or "
                            "overwrite them automatically.";
const char* const reading = "Reading existing settings fingerprints…";

// Paths are compared as QStrings built from the native path, the form the snapshot's rootPaths
// holds.
QString text(const fs::path& path)
{
    return QString::fromStdString(path.native());
}

// A model whose settings files lie in a temporary home and configuration folder, with the printing
// system serving the given queues and every background step finished inside the call.
class ProtectedSettingsCheckTest : public ::testing::Test {
protected:
    // Both lpoptions files and two PPDs exist before the model starts, so the first baseline finds
    // all of them.
    ProtectedSettingsCheckTest()
    {
        writeFile(home() / ".cups" / "lpoptions", "Default A_9400\n");
        writeFile(cups() / "lpoptions", "Default A_9400 Resolution=600dpi\n");
        writeFile(cups() / "ppd" / "A_9400.ppd", "*PPD-Adobe: \"4.3\"\n");
        writeFile(cups() / "ppd" / "B.ppd", "*PPD-Adobe: \"4.3\"\n");
    }

    fs::path root() const { return folder_.path().toStdString(); }
    fs::path home() const { return root() / "home"; }
    fs::path cups() const { return root() / "cups"; }
    fs::path qa() const { return root() / "qa"; }
    fs::path baselineFile() const { return qa() / ProtectedSettingsBaselineStore::fileName; }

    // Builds a new model over the same folders, so a test can start again with a different queue
    // list after removing the baseline.
    void start(const QStringList& queues)
    {
        TestServices services(qa(), std::make_unique<InlineRunner>());
        services.bundle.settingsPaths = {.home = home(), .cupsConfiguration = cups()};
        services.printingSystem->queues = [queues] {
            std::vector<PrinterSnapshot> list;
            for (const QString& name : queues) {
                // Only the name is set; the remaining snapshot fields stay empty.
                list.push_back(PrinterSnapshot{name, {}, {}, {}, {}, {}, {}});
            }
            return list;
        };
        model_ = std::make_unique<VaskelModel>(std::move(services.bundle));
    }

    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
    std::unique_ptr<VaskelModel> model_;
};

// Without a queue, neither refresh records anything, so the message stays at the reading text and
// no file is written.
TEST_F(ProtectedSettingsCheckTest, WithoutAPrinterNothingIsRecorded)
{
    start({});
    model_->refresh();
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), reading);
    EXPECT_EQ(model_->protectedBaseline(), std::nullopt);
    EXPECT_FALSE(fs::exists(baselineFile()));
}

// The PPD joins the baseline only for a plain name such as A_9400. Names with non-ASCII letters, a
// space or path separators get none, even "../ppd/A_9400", which would lead to an existing file.
TEST_F(ProtectedSettingsCheckTest, TheFirstCycleWithAPrinterRecordsTheQueuesPPDOnlyForASafeName)
{
    struct Case {
        QString queue;
        bool withPPD;
    };
    for (const Case& testCase : {Case{"A_9400", true}, Case{"Café", false}, Case{"Canon iPF9400", false},
                                 Case{"../ppd/A_9400", false}}) {
        SCOPED_TRACE(testCase.queue.toStdString());
        // Removed so that each case records a new baseline instead of comparing against the one
        // saved by the previous case.
        fs::remove(baselineFile());
        start({testCase.queue});
        model_->refresh();
        // Expected order: the configuration lpoptions, then the PPD when it is included, then the
        // home lpoptions.
        QStringList expected{text(cups() / "lpoptions"), text(home() / ".cups" / "lpoptions")};
        if (testCase.withPPD) {
            expected.insert(1, text(cups() / "ppd" / "A_9400.ppd"));
        }
        ASSERT_TRUE(model_->protectedBaseline());
        EXPECT_EQ(model_->protectedBaseline()->rootPaths, expected);
        EXPECT_EQ(model_->protectionMessage(), recorded);
        EXPECT_EQ(ProtectedSettingsBaselineStore(qa()).load(), model_->protectedBaseline());
        EXPECT_TRUE(model_->protectionChanges().isEmpty());
    }
}

// Once saved, the baseline keeps only the files it first recorded. Other printers' files are never
// added. Changes are reported on every refresh until the files match again, and the stored bytes
// stay the same throughout.
TEST_F(ProtectedSettingsCheckTest, TheBaselineKeepsItsFilesAndIsNeverReplaced)
{
    start({"A_9400", "B"});
    model_->refresh();
    const std::string stored = fileBytes(baselineFile());
    const std::optional<ProtectedSettingsSnapshot> baseline = model_->protectedBaseline();

    // Another printer adds none of its files.
    model_->selectPrinter(QStringLiteral("B"));
    EXPECT_EQ(model_->protectionMessage(), matching);
    writeFile(cups() / "ppd" / "B.ppd", "changed");
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), matching);

    const QString ppd = text(cups() / "ppd" / "A_9400.ppd");
    const QString options = text(home() / ".cups" / "lpoptions");
    writeFile(cups() / "ppd" / "A_9400.ppd", "changed");
    fs::remove(home() / ".cups" / "lpoptions");
    for (int round = 0; round < 2; ++round) {
        model_->refresh();
        EXPECT_EQ(model_->protectionMessage(), changed);
        // The changed PPD and the removed home lpoptions are both listed, in the baseline's order.
        EXPECT_EQ(model_->protectionChanges(), (QStringList{ppd, options}));
    }
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        model_->refresh();
        EXPECT_EQ(model_->protectionMessage(), "检测到本机设置文件变化，请复核佳能设置；应用不会自动恢复或覆盖。");
    }
    EXPECT_EQ(model_->protectedBaseline(), baseline);
    EXPECT_EQ(fileBytes(baselineFile()), stored);

    // Back to what was recorded, the files match again.
    writeFile(cups() / "ppd" / "A_9400.ppd", "*PPD-Adobe: \"4.3\"\n");
    writeFile(home() / ".cups" / "lpoptions", "Default A_9400\n");
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), matching);
    EXPECT_TRUE(model_->protectionChanges().isEmpty());
}

// A symbolic link in place of the configuration lpoptions cannot be verified. While nothing else
// differs, this gives the "readable files unchanged" message with no listed changes; a real change
// elsewhere still gives the changed message.
TEST_F(ProtectedSettingsCheckTest, FilesThatCannotBeVerifiedAreNeverReportedAsChanged)
{
    // A link is fingerprinted by its target text only, so an unchanged link proves nothing.
    fs::remove(cups() / "lpoptions");
    fs::create_symlink(root() / "elsewhere", cups() / "lpoptions");
    start({"A_9400"});
    model_->refresh();
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), readableUnchanged);
    EXPECT_TRUE(model_->protectionChanges().isEmpty());

    writeFile(home() / ".cups" / "lpoptions", "changed");
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), changed) << "a change outweighs what cannot be verified";
}

TEST_F(ProtectedSettingsCheckTest, AFailedSaveIsReportedAndRetriedAtTheNextCycle)
{
    start({"A_9400"});
    // A folder at the baseline's path makes the save fail.
    fs::create_directories(baselineFile());
    model_->refresh();
    EXPECT_EQ(model_->protectedBaseline(), std::nullopt);
    EXPECT_TRUE(model_->protectionMessage().startsWith("Could not save the baseline: ")) << model_->protectionMessage().toStdString();
    // The message must carry a reason after the fixed prefix, not just the prefix.
    EXPECT_GT(model_->protectionMessage().size(), QString("Could not save the baseline: ").size());

    // Once the path is free, the next refresh records and saves the baseline as if for the first
    // time.
    fs::remove(baselineFile());
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), recorded);
    EXPECT_TRUE(fs::is_regular_file(baselineFile()));
}

// A baseline file that cannot be read is reported at start-up. Later refreshes keep that message,
// neither compare nor record, and leave the file's bytes as they were.
TEST_F(ProtectedSettingsCheckTest, AnUnreadableBaselineAtStartUpIsNeitherComparedNorReplaced)
{
    writeFile(baselineFile(), "{ not a baseline");
    start({"A_9400"});
    const QString startUp = model_->protectionMessage();
    EXPECT_EQ(startUp, "The settings baseline could not be read; the original file is preserved.");
    model_->refresh();
    EXPECT_EQ(model_->protectionMessage(), startUp);
    EXPECT_EQ(fileBytes(baselineFile()), "{ not a baseline");
}

} // namespace
} // namespace vaskel
