/*
 * Tests LocalQueueStore, which keeps staged jobs in queue.json inside its directory and finds each
 * job's PDF through pdfURL. Each test gets a fresh temporary folder. save writes the whole list.
 * load returns the jobs in saved order, or throws CodingError on a damaged file and leaves it
 * unchanged. remove saves the jobs to keep first, then deletes the removed job's PDF, and returns
 * whether that deletion happened; a failed save stops it before the PDF is touched.
 */
#include "kit/store/local_queue_store.h"

#include "base/coding_error.h"
#include "roll_fixtures.h"

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "forked_child.h"
#include "qstring_printer.h"
#include "thrown_message.h"

#include <QTemporaryDir>

#include <optional>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::folderSnapshot;
using testing::writeFile;

// One artwork of 3000 × 2000 pixels, which the fixture's 100 ppi makes 30 by 20 inches.
StagedJob job(const char* title)
{
    StagedJob staged{.id = QUuid::createUuid(), .title = title, .printerName = "Canon_iPF9400", .sourceProfile = "sRGB"};
    staged.rollLayout = testing::layout({testing::artwork(title, 3000, 2000)});
    return staged;
}

// Comparing titles alone keeps failure output readable when order is checked.
std::vector<std::string> titles(const std::vector<StagedJob>& jobs)
{
    std::vector<std::string> result;
    for (const StagedJob& staged : jobs) {
        result.push_back(staged.title.toStdString());
    }
    return result;
}

class LocalQueueStoreTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(folder_.path().toStdString()); }
    fs::path queueFile() const { return store_.directory() / "queue.json"; }

    void stagePdf(const StagedJob& staged) const { writeFile(store_.pdfURL(staged), "%PDF-1.4"); }

    QTemporaryDir folder_;
    // Declared after folder_, so the temporary folder already exists when root() builds the
    // store's path.
    LocalQueueStore store_{root() / "queue"};
};

TEST_F(LocalQueueStoreTest, NoQueueFileIsAnEmptyQueueAndCreatesNothing)
{
    EXPECT_TRUE(store_.load().empty());
    // is_empty would throw on a missing folder, so this shows the directory exists yet load wrote
    // nothing into it.
    EXPECT_TRUE(fs::is_empty(store_.directory()));
}

TEST_F(LocalQueueStoreTest, SavedJobsLoadInTheirOrderWithEscapedSlashes)
{
    const std::vector jobs{job("Newest"), job("Middle"), job("Oldest")};
    store_.save(jobs);
    const std::string text = fileBytes(queueFile());
    EXPECT_NE(text.find(R"("sourceURL" : "file:\/\/\/art\/Newest")"), std::string::npos) << text;
    EXPECT_EQ(text.find("file:///"), std::string::npos);
    const std::vector<StagedJob> loaded = store_.load();
    EXPECT_EQ(titles(loaded), (std::vector<std::string>{"Newest", "Middle", "Oldest"}));
    EXPECT_EQ(loaded[0].rollLayout, jobs[0].rollLayout);
    // A load followed by a save reproduces the same bytes.
    store_.save(loaded);
    EXPECT_EQ(fileBytes(queueFile()), text);

    // An empty list still leaves a file, holding "[]".
    store_.save({});
    EXPECT_EQ(fileBytes(queueFile()), "[]");
    EXPECT_TRUE(store_.load().empty());
}

TEST_F(LocalQueueStoreTest, DamagedQueueFailsToLoadAndStaysAsItWas)
{
    struct Case { std::string text; std::string failure; };
    const Case cases[] = {
        {"{}", "The value of the document must be an array, not object."},
        {"[42]", "The value of \"[0]\" must be an object, not number."},
        {R"([{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "printerName": "p", "createdAt": 0, "sourceProfile": "",
             "settings": {"widthMM": 1524, "heightMM": 3000, "marginMM": 0, "placement": "完整放入",
                          "paperSource": "卷纸", "mediaNote": "", "driverPageSize": ""}}])",
         "The key \"title\" is missing in [0]."},
    };
    for (const auto& [text, failure] : cases) {
        writeFile(queueFile(), text);
        // Each message names where the document went wrong, and the damaged text stays byte for
        // byte.
        EXPECT_EQ(thrownMessage<CodingError>([&] { store_.load(); }), failure);
        EXPECT_EQ(fileBytes(queueFile()), text);
    }
    // An empty file is refused rather than read as an empty queue.
    writeFile(queueFile(), "");
    EXPECT_THROW(store_.load(), CodingError);
    EXPECT_EQ(fs::file_size(queueFile()), 0u);
}

TEST_F(LocalQueueStoreTest, RemoveSavesTheRestThenDeletesThePdf)
{
    const StagedJob kept = job("Kept");
    const StagedJob removed = job("Removed");
    store_.save({removed, kept});
    stagePdf(kept);
    stagePdf(removed);
    EXPECT_TRUE(store_.remove(removed, {kept}));
    EXPECT_EQ(titles(store_.load()), std::vector<std::string>{"Kept"});
    EXPECT_FALSE(fs::exists(store_.pdfURL(removed)));
    EXPECT_TRUE(fs::exists(store_.pdfURL(kept)));
    // A PDF that is already gone is no failure.
    EXPECT_TRUE(store_.remove(kept, {}));
    EXPECT_TRUE(store_.load().empty());
}

TEST_F(LocalQueueStoreTest, FailedSaveKeepsThePdf)
{
    const StagedJob staged = job("Staged");
    stagePdf(staged);
    // A folder holding a file where the queue file goes: the replacing rename fails, even as root.
    fs::create_directories(queueFile() / "inside");
    const auto before = folderSnapshot(store_.directory());
    // The throw comes from the save, and the unchanged snapshot shows the PDF was not deleted
    // afterwards.
    EXPECT_THROW(store_.remove(staged, {}), fs::filesystem_error);
    EXPECT_EQ(folderSnapshot(store_.directory()), before);
}

TEST_F(LocalQueueStoreTest, UndeletablePdfStillRemovesTheRecord)
{
    const StagedJob kept = job("Kept");
    const StagedJob removed = job("Removed");
    store_.save({removed, kept});
    // A folder in the PDF's place whose content the deleting process may not remove. Root may
    // remove anything, so the removal runs in a child without root's rights.
    const fs::path pdf = store_.pdfURL(removed);
    // Mode 0555 stops an unprivileged process from unlinking "page", and the folder cannot be
    // removed while it holds that file.
    fs::create_directory(pdf);
    writeFile(pdf / "page", "%PDF-1.4");
    fs::permissions(pdf, fs::perms(0555));
    // Both folders are opened to everyone so the unprivileged child can still rewrite queue.json.
    fs::permissions(root(), fs::perms(0777));
    fs::permissions(store_.directory(), fs::perms(0777));
    const std::optional<std::string> outcome = resultInForkedChild([&] {
        becomeNobody();
        return std::string(store_.remove(removed, {kept}) ? "the PDF was deleted" : "the PDF stayed");
    });
    // Restoring write permission lets the temporary folder be cleaned up.
    fs::permissions(pdf, fs::perms(0755));
    ASSERT_TRUE(outcome) << "cannot drop root, or the save failed";
    // remove reports false here even though the record below is gone.
    EXPECT_EQ(*outcome, "the PDF stayed");
    EXPECT_TRUE(fs::exists(pdf / "page"));
    EXPECT_EQ(titles(store_.load()), std::vector<std::string>{"Kept"});
}

} // namespace
} // namespace vaskel
