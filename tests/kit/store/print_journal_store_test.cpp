/*
 * Checks the print journal store against a real folder under a temporary directory. Appends put
 * the newest entry first and write a JSON file that load reads back entry for entry. A sequence
 * number below one is refused before the file is read. A journal that fails to decode makes both
 * load and append throw while its bytes stay as they were. A removed directory surfaces as the
 * filesystem error. The canvas media name and link are also checked.
 */
#include "kit/store/print_journal_store.h"

#include "base/coding_error.h"
#include "kit/store/canvas_media.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "qstring_printer.h"
#include "thrown_message.h"

#include <QTemporaryDir>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::writeFile;

// Every field but the sequence number and the note is fixed, with the result always purple, so
// entries in a test differ only where the test means them to.
PrintObservation observation(std::int64_t sequenceNumber, const char* note = "")
{
    return {.sequenceNumber = sequenceNumber, .result = PrintObservationResult::purple, .note = note,
            .artwork = "未指定作品", .media = CanvasMedia::name, .preset = "自定义", .colorMode = "Driver"};
}

// Keeps the notes in stored order, so one vector comparison checks both the content and the order
// of the entries.
std::vector<std::string> notes(const std::vector<PrintObservation>& observations)
{
    std::vector<std::string> result;
    for (const PrintObservation& entry : observations) {
        result.push_back(entry.note.toStdString());
    }
    return result;
}

class PrintJournalStoreTest : public ::testing::Test {
protected:
    fs::path journalFile() const { return store_.directory() / "print-observations.json"; }

    // Declared before store_ so the temporary folder exists when the store's path is built from
    // it; swapping the two fields would read an unconstructed QTemporaryDir.
    QTemporaryDir folder_;
    PrintJournalStore store_{fs::path(folder_.path().toStdString()) / "journal"};
};

TEST_F(PrintJournalStoreTest, AppendPutsTheNewestFirst)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_TRUE(store_.load().empty());
    PrintObservation first = observation(1, "edge/left");
    // A 64-character digest, so the older of the two entries carries one through the file and
    // back.
    first.iccSHA256 = QStringLiteral("ab").repeated(32);
    EXPECT_EQ(notes(store_.append(first)), std::vector<std::string>{"edge/left"});
    // Sequence number 1 again is accepted: append does not reject duplicate sequence numbers.
    const std::vector<PrintObservation> both = store_.append(observation(1, "second"));
    EXPECT_EQ(notes(both), (std::vector<std::string>{"second", "edge/left"}));

    const std::string text = fileBytes(journalFile());
    // The slash in the note is written escaped as \/ in the file.
    EXPECT_NE(text.find(R"("note" : "edge\/left")"), std::string::npos) << text;
    // The result is stored as its Chinese raw value even while English is the language of the
    // moment.
    EXPECT_NE(text.find(R"("result" : "局部偏紫")"), std::string::npos) << text;
    const std::vector<PrintObservation> loaded = store_.load();
    ASSERT_EQ(loaded.size(), 2u);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Comparing the JSON form covers every field, including the digest of the older entry at
        // index 1.
        EXPECT_EQ(loaded[i].toJson(), both[i].toJson()) << i;
    }
    // Index 0 is the newest entry, which never had a digest; its absence survives the round trip
    // instead of coming back as an empty value.
    EXPECT_FALSE(loaded[0].iccSHA256.has_value());
}

TEST_F(PrintJournalStoreTest, SequenceBelowOneIsRefusedBeforeReading)
{
    // A damaged journal would fail the read: the sequence check has to come first.
    writeFile(journalFile(), "damaged");
    // Each value is tried in both languages, and the message follows the language that is active
    // at the time of the call.
    for (const std::int64_t sequenceNumber : {0, -1}) {
        const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.append(observation(sequenceNumber)); }),
                  "Enter the physical print sequence number.");
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.append(observation(sequenceNumber)); }), "请填写实物打印的张数。");
    }
    // The damaged contents are unchanged, so neither refused append wrote anything.
    EXPECT_EQ(fileBytes(journalFile()), "damaged");
}

TEST_F(PrintJournalStoreTest, UndecodableJournalIsNeverOverwritten)
{
    store_.append(observation(1));
    std::string text = fileBytes(journalFile());
    // The stored result is replaced with text that names no result, which makes decoding of entry
    // 0 fail.
    text.replace(text.find("局部偏紫"), std::string("局部偏紫").size(), "偏紫");
    writeFile(journalFile(), text);
    const std::string message = "The value of \"[0].result\" names no observation result: \"偏紫\".";
    EXPECT_EQ(thrownMessage<CodingError>([&] { store_.load(); }), message);
    // Append reads the journal first and throws the same decoding error, so it never replaces a
    // journal it cannot read.
    EXPECT_EQ(thrownMessage<CodingError>([&] { store_.append(observation(2)); }), message);
    EXPECT_EQ(fileBytes(journalFile()), text);
}

TEST_F(PrintJournalStoreTest, FailedWriteReportsThePlatformError)
{
    fs::remove_all(store_.directory());
    // The write error propagates as std::filesystem::filesystem_error, and append does not
    // recreate the missing directory.
    EXPECT_THROW(store_.append(observation(1)), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(store_.directory()));
}

TEST(CanvasMedia, NameAndSourceLink)
{
    // The media name contains a middle dot (U+00B7), so it is compared after UTF-8 decoding.
    EXPECT_EQ(QString::fromUtf8(CanvasMedia::name), QStringLiteral("HP Professional Matte Canvas \u00B7 J3E87B"));
    EXPECT_TRUE(CanvasMedia::sourceURL().isValid());
    EXPECT_EQ(CanvasMedia::sourceURL().scheme(), "https");
}

} // namespace
} // namespace vaskel
