/*
 * Checks the store that keeps one JSON baseline of protected settings files in a folder it
 * creates. save validates a snapshot against structural rules before writing it, and load gives
 * nothing when no file exists. A stored file that fails to decode or to pass the rules is never
 * repaired or overwritten by either call. failureOf separates three kinds of failure:
 * SettingsPreservationError for broken rules, CodingError for undecodable JSON, and
 * filesystem_error for files that cannot be read or are too large. The last test runs the
 * SettingsPreservationService capture and compare steps through the store.
 */
#include "printcore/protected_settings_baseline_store.h"

#include "base/coding_error.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"
#include "printcore/settings_preservation_error.h"
#include "printcore/settings_preservation_service.h"
#include "qstring_printer.h"
#include "sparse_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::writeFile;
using Status = ProtectedSettingsFileStatus;

// A well-formed 64-character lowercase hexadecimal digest; the rule cases derive bad digests from
// it by length, letter case and a non-hex character.
const QString helloDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
// The English text of the code-1 error that both save and load raise when the rules refuse a
// baseline.
const QString invalidBaseline =
    "The settings protection baseline is invalid or its version is unsupported. The original file was kept.";

// This is a minimal snapshot that passes every rule: schema 1, timestamp 12.5, root /a with a
// directory entry, and /a/b.txt as a regular file with a digest. Each rule case changes exactly
// one thing in it.
ProtectedSettingsSnapshot validSnapshot()
{
    return {1,
            ReferenceDate(12.5),
            {"/a"},
            {{"/a", Status::directory, {}, {}}, {"/a/b.txt", Status::regularFile, helloDigest, {}}}};
}

// The what() and code of the SettingsPreservationError `operation` throws; code -1 when it throws
// nothing, -2 when it throws something else.
std::pair<int, std::string> preservationError(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const SettingsPreservationError& error) {
        // The domain is checked on every caught error, so a wrong domain fails any test that uses
        // this helper.
        EXPECT_STREQ(SettingsPreservationError::domain, "TolvePrintVaskel.SettingsPreservation");
        return {error.code(), error.what()};
    } catch (...) {
        return {-2, {}};
    }
    return {-1, {}};
}

class BaselineStoreTest : public ::testing::Test {
protected:
    // The path is two levels below a directory that does not exist yet, so the store's constructor
    // has to create the parent folders.
    fs::path folder() const { return fs::path(folder_.path().toStdString()) / "data" / "nested"; }

    // Declared before folder_ so that English is in force for the whole fixture, including the
    // store's messages.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

TEST_F(BaselineStoreTest, AbsentFileGivesNoBaselineAndSavedOnesReadBack)
{
    const ProtectedSettingsBaselineStore store(folder());
    EXPECT_TRUE(fs::is_directory(folder()));
    EXPECT_EQ(store.fileURL(), folder() / "settings-preservation-baseline.json");
    // An absent file is a normal state and gives nullopt rather than an error.
    EXPECT_EQ(store.load(), std::nullopt);

    // A snapshot with no roots, no files and a zero timestamp still passes every rule.
    const ProtectedSettingsSnapshot empty{1, ReferenceDate(0), {}, {}};
    store.save(empty);
    EXPECT_EQ(store.load(), empty);

    store.save(validSnapshot());
    EXPECT_EQ(store.load(), validSnapshot()) << "a valid baseline is replaced";
}

TEST_F(BaselineStoreTest, WritesSortedKeysWithSlashesAsTheyAre)
{
    const ProtectedSettingsBaselineStore store(folder());
    ProtectedSettingsSnapshot snapshot = validSnapshot();
    snapshot.files.push_back({"/a/c", Status::unreadable, {}, "filesystem error: x/y"});
    store.save(snapshot);
    // Keys are sorted at every level, indentation is two spaces, separators are " : ", absent
    // optionals are left out, slashes are not escaped, and there is no trailing newline.
    EXPECT_EQ(fileBytes(store.fileURL()),
              "{\n"
              "  \"files\" : [\n"
              "    {\n"
              "      \"path\" : \"/a\",\n"
              "      \"status\" : \"directory\"\n"
              "    },\n"
              "    {\n"
              "      \"path\" : \"/a/b.txt\",\n"
              "      \"sha256\" : \"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824\",\n"
              "      \"status\" : \"regularFile\"\n"
              "    },\n"
              "    {\n"
              "      \"diagnostic\" : \"filesystem error: x/y\",\n"
              "      \"path\" : \"/a/c\",\n"
              "      \"status\" : \"unreadable\"\n"
              "    }\n"
              "  ],\n"
              "  \"rootPaths\" : [\n"
              "    \"/a\"\n"
              "  ],\n"
              "  \"schemaVersion\" : 1,\n"
              "  \"timestamp\" : 12.5\n"
              "}");
}

TEST_F(BaselineStoreTest, StructuralRulesDecideWhatIsSaved)
{
    struct RuleCase {
        const char* name;
        std::function<void(ProtectedSettingsSnapshot&)> edit;
        bool accepted;
    };
    // Builds an edit that sets the digest of the last entry, /a/b.txt in validSnapshot.
    const auto lastDigest = [](std::optional<QString> digest) {
        return [digest](ProtectedSettingsSnapshot& snapshot) { snapshot.files.back().sha256 = digest; };
    };
    // The rules: the schema must be 1 and the timestamp finite; paths must be unique and absolute;
    // each entry must lie under a root at a slash boundary, so /ab is not under /a; each root
    // needs its own entry; a regular file or link needs a 64-character lowercase hex digest;
    // missing and unreadable entries are not held to that. Order is free.
    const std::vector<RuleCase> cases{
        {"schema version 2", [](auto& s) { s.schemaVersion = 2; }, false},
        {"infinite timestamp", [](auto& s) { s.timestamp = ReferenceDate(INFINITY); }, false},
        {"timestamp not a number", [](auto& s) { s.timestamp = ReferenceDate(NAN); }, false},
        {"entry path twice", [](auto& s) { s.files.push_back(s.files.back()); }, false},
        {"root twice", [](auto& s) { s.rootPaths.push_back("/a"); }, false},
        {"relative root", [](auto& s) { s.rootPaths = {"a"}; s.files = {{"a", Status::missing, {}, {}}}; }, false},
        {"relative entry", [](auto& s) { s.files.push_back({"a/c", Status::missing, {}, {}}); }, false},
        {"entry beside the root", [](auto& s) { s.files.push_back({"/ab", Status::missing, {}, {}}); }, false},
        {"root without entry", [](auto& s) { s.rootPaths.push_back("/z"); }, false},
        {"digest absent", lastDigest(std::nullopt), false},
        {"digest of 63 characters", lastDigest(helloDigest.left(63)), false},
        {"digest of 65 characters", lastDigest(helloDigest + "0"), false},
        {"upper-case digest", lastDigest(helloDigest.toUpper()), false},
        {"digest outside hexadecimal", lastDigest(helloDigest.left(63) + "g"), false},
        {"link without digest", [](auto& s) { s.files.back() = {"/a/b.txt", Status::symbolicLink, {}, {}}; }, false},
        {"link with digest", [](auto& s) { s.files.back().status = Status::symbolicLink; }, true},
        {"missing entry with any digest", [](auto& s) { s.files.push_back({"/a/m", Status::missing, "xyz", {}}); }, true},
        {"unreadable entry without digest", [](auto& s) { s.files.back() = {"/a/b.txt", Status::unreadable, {}, {}}; }, true},
        {"everything is under the root /",
         [](auto& s) { s.rootPaths = {"/"}; s.files = {{"/", Status::directory, {}, {}}, {"/ab", Status::missing, {}, {}}}; },
         true},
        {"second root covers an entry",
         [](auto& s) { s.rootPaths.push_back("/ab"); s.files.push_back({"/ab", Status::missing, {}, {}}); }, true},
        {"unsorted lists", [](auto& s) { std::ranges::reverse(s.files); }, true},
    };
    for (const RuleCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts from a removed folder, so a refused save can be shown to leave no file
        // behind.
        fs::remove_all(folder());
        const ProtectedSettingsBaselineStore store(folder());
        ProtectedSettingsSnapshot snapshot = validSnapshot();
        testCase.edit(snapshot);
        if (testCase.accepted) {
            EXPECT_NO_THROW(store.save(snapshot));
            EXPECT_EQ(store.load(), snapshot);
        } else {
            EXPECT_EQ(preservationError([&] { store.save(snapshot); }), std::pair(1, invalidBaseline.toStdString()));
            // The refusal comes before any write, so no file appears.
            EXPECT_FALSE(fs::exists(store.fileURL()));
        }
    }
}

TEST_F(BaselineStoreTest, InvalidBaselineMessageIsInTheCurrentLanguage)
{
    const ProtectedSettingsBaselineStore store(folder());
    ProtectedSettingsSnapshot snapshot = validSnapshot();
    snapshot.schemaVersion = 2;
    // The language is switched after the store is built, so the message follows the language in
    // force when the error is thrown.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    try {
        store.save(snapshot);
        FAIL() << "refused snapshot saved";
    } catch (const SettingsPreservationError& error) {
        EXPECT_EQ(error.message(), "配置保护基线无效或版本不受支持；原文件已保留。");
    }
}

enum class Failure { none, invalidBaseline, decoding, reading };

Failure failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const SettingsPreservationError&) {
        return Failure::invalidBaseline;
    } catch (const CodingError&) {
        return Failure::decoding;
    } catch (const fs::filesystem_error&) {
        return Failure::reading;
    }
    return Failure::none;
}

TEST_F(BaselineStoreTest, UnacceptableFilesAreNeverRepairedOrReplaced)
{
    struct StoredCase {
        const char* name;
        std::string contents;
        Failure failure;
    };
    // A compact stored form with an integer timestamp, which load must accept as it stands.
    const std::string valid = R"({"files":[{"path":"/a","status":"directory"}],"rootPaths":["/a"],"schemaVersion":1,"timestamp":3})";
    const auto withVersion = [&](const std::string& version) {
        std::string contents = valid;
        // 17 is the length of "schemaVersion":1 including its quotes and colon, so only the
        // version value is swapped.
        return contents.replace(contents.find("\"schemaVersion\":1"), 17, "\"schemaVersion\":" + version);
    };
    // 1.0 decodes as version 1 but 1.5 does not decode; unknown keys are ignored and null counts
    // as absent. Version 2 and a root without an entry decode but fail the rules, while the rest
    // fail to decode.
    const std::vector<StoredCase> cases{
        {"valid", valid, Failure::none},
        {"schema version written 1.0", withVersion("1.0"), Failure::none},
        {"unknown keys and null optionals",
         R"({"extra":true,"files":[{"path":"/a","status":"directory","sha256":null,"more":1}],"rootPaths":["/a"],"schemaVersion":1,"timestamp":3})",
         Failure::none},
        {"schema version 2", withVersion("2"), Failure::invalidBaseline},
        {"root without entry", R"({"files":[],"rootPaths":["/a"],"schemaVersion":1,"timestamp":3})", Failure::invalidBaseline},
        {"schema version 1.5", withVersion("1.5"), Failure::decoding},
        {"syntax error", valid.substr(0, valid.size() - 1), Failure::decoding},
        {"empty file", "", Failure::decoding},
        {"unknown status", R"({"files":[{"path":"/a","status":"folder"}],"rootPaths":["/a"],"schemaVersion":1,"timestamp":3})",
         Failure::decoding},
        {"timestamp missing", R"({"files":[],"rootPaths":[],"schemaVersion":1})", Failure::decoding},
        {"path of wrong type", R"({"files":[{"path":1,"status":"missing"}],"rootPaths":[],"schemaVersion":1,"timestamp":3})",
         Failure::decoding},
    };
    const ProtectedSettingsSnapshot replacement{1, ReferenceDate(7), {}, {}};
    const ProtectedSettingsBaselineStore store(folder());
    for (const StoredCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::ofstream(store.fileURL(), std::ios::binary | std::ios::trunc) << testCase.contents;
        EXPECT_EQ(failureOf([&] { store.load(); }), testCase.failure);
        // save meets the same failure as load, so a stored file it cannot accept stops the save
        // instead of being overwritten.
        EXPECT_EQ(failureOf([&] { store.save(replacement); }), testCase.failure);
        if (testCase.failure != Failure::none) {
            // The stored bytes are unchanged after both calls.
            EXPECT_EQ(fileBytes(store.fileURL()), testCase.contents);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder()), {}), 1) << "no temporary file left";
        }
    }

    // Something the store cannot read at all, such as a folder where the file belongs.
    fs::remove(store.fileURL());
    // A directory where the file belongs cannot be read as a file, and save must not remove it.
    fs::create_directory(store.fileURL());
    EXPECT_EQ(failureOf([&] { store.load(); }), Failure::reading);
    EXPECT_EQ(failureOf([&] { store.save(replacement); }), Failure::reading);
    EXPECT_TRUE(fs::is_directory(store.fileURL()));

    // A file no baseline comes near in size is refused on its size, unread.
    fs::remove(store.fileURL());
    // A sparse file one byte past largestStoredFile reaches the size limit without writing that
    // much data.
    writeSparseFile(store.fileURL(), "{", std::uintmax_t(largestStoredFile) + 1);
    // The captured file state shows that neither call changes the oversized file.
    const auto state = fileState(store.fileURL());
    const auto reason = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const fs::filesystem_error& error) {
            return error.code();
        }
        return std::error_code();
    };
    // Both calls refuse on size alone with file_too_large.
    EXPECT_EQ(reason([&] { store.load(); }), std::errc::file_too_large);
    EXPECT_EQ(reason([&] { store.save(replacement); }), std::errc::file_too_large);
    EXPECT_EQ(fileState(store.fileURL()), state);
}

TEST_F(BaselineStoreTest, StoredBaselineAndFreshCaptureShowExactlyWhatChanged)
{
    const fs::path tree = fs::path(folder_.path().toStdString()) / "settings";
    fs::create_directories(tree / "presets");
    writeFile(tree / "lpoptions", "Default roll");
    writeFile(tree / "presets" / "canvas.plist", "first");
    writeFile(tree / "presets" / "touched.plist", "same");
    // The relative link alias points to lpoptions, which is removed later.
    fs::create_symlink("lpoptions", tree / "alias");
    // The second path never exists, so it is absent from both captures and shows no change.
    const std::vector<FileURL> paths{*FileURL::fromPath(tree), *FileURL::fromPath(tree / "gone")};

    const ProtectedSettingsBaselineStore store(folder());
    store.save(SettingsPreservationService::capture(paths));

    writeFile(tree / "presets" / "canvas.plist", "second");
    // Only the modification time of touched.plist changes while its contents stay the same, and it
    // is missing from the expected changes.
    fs::last_write_time(tree / "presets" / "touched.plist", fs::file_time_type::clock::now() - std::chrono::hours(1));
    writeFile(tree / "presets" / "added.plist", "");
    fs::remove(tree / "lpoptions");

    // Compares the stored baseline with a fresh capture of the same paths.
    const auto comparison = SettingsPreservationService::compare(store.load().value(), SettingsPreservationService::capture(paths));
    const auto statusText = [](const std::optional<ProtectedSettingsFile>& entry) {
        return entry ? std::string(entry->status.rawValue()) : std::string("none");
    };
    std::vector<std::string> changes;
    for (const ProtectedSettingsChange& change : comparison.changes) {
        changes.push_back(change.path.toStdString() + ": " + statusText(change.before) + " -> " + statusText(change.after));
    }
    const std::string base = tree.native();
    // The changes are listed by path: a removed file, an added file, and a changed regular file
    // that keeps its status but changes its contents.
    EXPECT_EQ(changes, (std::vector<std::string>{base + "/lpoptions: regularFile -> none",
                                                 base + "/presets/added.plist: none -> regularFile",
                                                 base + "/presets/canvas.plist: regularFile -> regularFile"}));
    // The link is reported as unverifiable rather than listed among the changes.
    EXPECT_EQ(comparison.unverifiablePaths, QStringList{QString::fromStdString(base + "/alias")});
}

} // namespace
} // namespace vaskel
