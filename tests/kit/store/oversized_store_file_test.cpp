#include "base/coding_error.h"
#include "kit/record_coding.h"
#include "kit/store/local_queue_store.h"
#include "kit/store/preset_store.h"
#include "kit/store/print_journal_store.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "sparse_file.h"
#include "thrown_message.h"

#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Refused on its size: the file error "file too large" naming the file, or the preset store's
// wrapped message carrying it.
::testing::AssertionResult refusedForItsSize(const std::exception_ptr& thrown, const fs::path& file)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const fs::filesystem_error& error) {
        if (error.code() == std::errc::file_too_large && error.path1() == file) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << error.what();
    } catch (const VaskelError& error) {
        const std::string message = error.what();
        if (message.starts_with("Cannot read preset " + file.filename().native() + ": ")
            && message.find(std::strerror(EFBIG)) != std::string::npos) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << message;
    } catch (const std::exception& error) {
        return ::testing::AssertionFailure() << error.what();
    } catch (...) {
    }
    return ::testing::AssertionFailure() << "nothing or something unknown thrown";
}

// A store file of a size no real file reaches is refused before memory is taken for it, whatever
// operation reads it, and stays exactly as it was.
TEST(OversizedStoreFile, EveryStoreRefusesItUnreadAndLeavesIt)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    const LocalQueueStore queue(root / "queue");
    const PrintJournalStore journal(root / "journal");
    const PresetStore presets(root / "presets");
    const fs::path presetFile = presets.directory() / "6f9619ff-8b86-d011-b42d-00c04fc964ff.json";
    const fs::path journalFile = journal.directory() / "print-observations.json";
    struct Case { const char* operation; fs::path file; std::function<void()> read; };
    const Case cases[] = {
        {"queue load", queue.directory() / "queue.json", [&] { queue.load(); }},
        {"journal load", journalFile, [&] { journal.load(); }},
        {"journal append", journalFile, [&] { journal.append({.sequenceNumber = 1}); }},
        {"presets load", presetFile, [&] { presets.load(); }},
        {"preset save", presetFile, [&] { presets.save({.id = QUuid::createUuid(), .name = QStringLiteral("Matte")}); }},
    };
    for (const auto& [operation, file, read] : cases) {
        SCOPED_TRACE(operation);
        writeSparseFile(file, "[", std::uintmax_t(largestStoredFile) + 1);
        const auto before = fileState(file);
        EXPECT_TRUE(refusedForItsSize(thrownBy(read), file));
        EXPECT_EQ(fileState(file), before);
        fs::remove(file);
    }

    // A file of exactly the bound is read, and then judged by what it holds.
    const fs::path atTheBound = queue.directory() / "queue.json";
    writeSparseFile(atTheBound, "[", std::uintmax_t(largestStoredFile));
    EXPECT_THROW(queue.load(), CodingError);
}

} // namespace
} // namespace vaskel
