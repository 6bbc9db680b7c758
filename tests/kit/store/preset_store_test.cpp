/*
 * Tests PresetStore, which keeps each PrintPreset as a JSON file named by its lower-case UUID,
 * with imported ICC copies in a profiles folder named by their SHA-256 digest. The fixture gives
 * each test a temporary folder and English messages. put writes preset files directly, standing in
 * for files the store did not write itself. The tests cover several behaviours: save trims and
 * validates, load orders its results, a single bad file blocks load, save and delete, and ICC
 * copies are verified against their digest on import, resolve and list. Folder snapshots taken
 * around failing calls show that nothing changed on disk.
 */
#include "kit/store/preset_store.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "base/uuid_text.h"
#include "icc_fixtures.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::folderSnapshot;
using testing::writeFile;

// Used only with literal texts that parse; the result is dereferenced unchecked.
QUuid uuid(const char* text)
{
    return *parseUuidText(text);
}

// Both dates are fixed values, createdAt 600,000,000 and updatedAt 700,000,000 by default, so
// ordering tests control them exactly.
PrintPreset preset(const QString& name, const QUuid& id = QUuid::createUuid(), double updatedAt = 700'000'000)
{
    return {.id = id, .name = name, .createdAt = ReferenceDate(600'000'000), .updatedAt = ReferenceDate(updatedAt),
            .mediaName = QStringLiteral("HP canvas / 60 in")};
}

// Builds the whole message a bad preset file raises: the file name, the reason, then the notice
// that the file was kept.
std::string wrapped(const std::string& file, const std::string& reason)
{
    return "Cannot read preset " + file + ": " + reason + " The original file was kept. Repair or move it before continuing.";
}

class PresetStoreTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(folder_.path().toStdString()); }

    // Writes a preset file as another copy of the program would have, bypassing save().
    void put(const PrintPreset& stored, const std::string& fileName = {}) const
    {
        // With no name given, the file gets the name the store itself uses, the lower-case UUID
        // text plus ".json".
        writeFile(store_.directory() / (fileName.empty() ? lowercaseUuidText(stored.id) + ".json" : fileName),
                  writeJson(stored.toJson()));
    }

    fs::path profile(const char* name, const QByteArray& bytes) const
    {
        const fs::path file = root() / name;
        writeFile(file, bytes.toStdString());
        return file;
    }

    // The override lasts for the whole test, so expected messages are English unless a test nests
    // another language.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
    // Declared after folder_, so root() is valid when the store is built.
    PresetStore store_{root() / "presets"};
};

TEST_F(PresetStoreTest, OpensTheDefaultFolderWithItsProfiles)
{
    // The variable is saved and then restored right after construction; the path expected below
    // shows the store fixed its folder when it was built.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", root().c_str(), 1);
    const PresetStore defaultStore;
    previous ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultStore.directory(), root() / "TOLVE PRINT VASKEL" / "presets");
    // Building the default store also creates its profiles folder.
    EXPECT_TRUE(fs::is_directory(defaultStore.profilesDirectory()));
}

TEST_F(PresetStoreTest, ReadsOnlyVisibleJsonFiles)
{
    EXPECT_TRUE(store_.load().empty());
    // A hidden JSON file, a non-JSON file and a subfolder are all skipped, so the result stays
    // empty.
    writeFile(store_.directory() / ".draft.json", "not a preset");
    writeFile(store_.directory() / "notes.txt", "not a preset");
    fs::create_directory(store_.directory() / "archive");
    EXPECT_TRUE(store_.load().empty());
}

TEST_F(PresetStoreTest, SaveStoresTheTrimmedPresetAndKeepsItsCreationDate)
{
    // A leading ideographic space and a trailing newline are trimmed too, not only ASCII spaces.
    PrintPreset given = preset(QString::fromUtf8("\u3000 Canvas 60/50 \n"));
    given.colorWorkflow.driverColorCorrectionDisabledConfirmed = true;
    const ReferenceDate before = ReferenceDate::now();
    const PrintPreset first = store_.save(given);
    EXPECT_EQ(first.name, "Canvas 60/50");
    // The confirmation was set on the given preset, yet save returns it cleared.
    EXPECT_FALSE(first.colorWorkflow.driverColorCorrectionDisabledConfirmed);
    EXPECT_EQ(first.createdAt, given.createdAt);
    // updatedAt comes from the time of the save, not from the given preset.
    EXPECT_GE(first.updatedAt, before);

    const fs::path file = store_.directory() / (lowercaseUuidText(given.id) + ".json");
    const std::string text = fileBytes(file);
    EXPECT_NE(text.find("\"name\" : \"Canvas 60/50\""), std::string::npos) << text;
    // The file decodes to exactly the preset that save returned.
    EXPECT_EQ(PrintPreset::fromJson(JsonObject(parseJson(text))), first);
    EXPECT_EQ(store_.load(), std::vector{first});

    // Saving the same id again with a different createdAt keeps the date already stored in the
    // file.
    given.createdAt = ReferenceDate(1);
    given.name = "Canvas 60";
    const PrintPreset second = store_.save(given);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_GE(second.updatedAt, first.updatedAt);
    EXPECT_EQ(store_.load(), std::vector{second});
}

TEST_F(PresetStoreTest, LoadOrdersNewestFirstThenByNaturalNameThenByFile)
{
    // Natural name order depends on the locale, so the locale is pinned.
    const ScopedDefaultLocale locale("en_US");
    // File names run 1, 2, 3, 4: "Canvas 10" comes first by file, "Canvas 2" before "canvas 2".
    const PrintPreset ten = preset("Canvas 10", uuid("00000000-0000-0000-0000-000000000001"));
    const PrintPreset upper = preset("Canvas 2", uuid("00000000-0000-0000-0000-000000000002"));
    const PrintPreset lower = preset("canvas 2", uuid("00000000-0000-0000-0000-000000000003"));
    // Its updatedAt is one higher than the others', so it leads despite its name.
    PrintPreset newest = preset("Zebra", uuid("00000000-0000-0000-0000-000000000004"), 700'000'001);
    newest.colorWorkflow.driverColorCorrectionDisabledConfirmed = true;
    for (const PrintPreset& stored : {ten, upper, lower, newest}) {
        put(stored);
    }
    // load clears the stored confirmation, just as save does.
    newest.colorWorkflow.driverColorCorrectionDisabledConfirmed = false;
    // Newest first at 700,000,001; the other three tie at 700,000,000. Natural order puts 2 before
    // 10. "Canvas 2" and "canvas 2" are then ordered by their file names, ending in 2 and 3.
    EXPECT_EQ(store_.load(), (std::vector{newest, upper, lower, ten}));
}

TEST_F(PresetStoreTest, OneBadFileBlocksLoadSaveAndDeleteAndNothingChanges)
{
    // Importing once gives the edited-ICC case a managed copy to corrupt.
    const QByteArray icc = testing::icc::srgbDisplay();
    const ManagedICCAsset asset = store_.importICC(profile("Display.icc", icc));
    const std::string link = "The file is missing, is not a regular file, or is a link: ";
    const std::string mismatch = "The preset ID does not match its filename or is duplicated.";
    struct Case { const char* what; std::function<std::string()> damage; std::string reason; };
    const Case cases[] = {
        {"upper-case file name", [&] {
             const PrintPreset bad = preset("A", uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
             // The id matches the name except for case, and that is still refused.
             put(bad, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json");
             return std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json");
         }, mismatch},
        {"upper-case extension", [&] {
             const PrintPreset bad = preset("A");
             put(bad, lowercaseUuidText(bad.id) + ".JSON");
             return lowercaseUuidText(bad.id) + ".JSON";
         }, mismatch},
        {"another preset's name", [&] {
             // The file name is a valid UUID, but not the id stored inside the file.
             put(preset("A"), "00000000-0000-0000-0000-000000000009.json");
             return std::string("00000000-0000-0000-0000-000000000009.json");
         }, mismatch},
        {"symbolic link", [&] {
             const PrintPreset target = preset("A");
             put(target, "target.txt");
             const std::string name = lowercaseUuidText(target.id) + ".json";
             // The link is relative and points to a valid preset in the same folder, yet it is
             // still refused.
             fs::create_symlink("target.txt", store_.directory() / name);
             return name;
         }, link + "{file}."},
        {"folder", [&] {
             const std::string name = lowercaseUuidText(QUuid::createUuid()) + ".json";
             fs::create_directories(store_.directory() / name / "inside");
             return name;
         }, link + "{file}."},
        {"version 2", [&] {
             PrintPreset bad = preset("A");
             bad.schemaVersion = 2;
             put(bad);
             return lowercaseUuidText(bad.id) + ".json";
         }, "This preset version is unsupported. The original file was kept."},
        {"missing key", [&] {
             const PrintPreset bad = preset("A");
             nlohmann::json document = bad.toJson();
             // Removing one key leaves otherwise valid JSON.
             document.erase("mediaName");
             writeFile(store_.directory() / (lowercaseUuidText(bad.id) + ".json"), writeJson(document));
             return lowercaseUuidText(bad.id) + ".json";
         }, "The key \"mediaName\" is missing in the document."},
        {"edited ICC copy", [&] {
             PrintPreset bad = preset("A");
             bad.iccAsset = ManagedICCAsset{asset.filename, asset.sha256, "Canvas display.icc"};
             put(bad);
             QByteArray edited = icc;
             // Flipping the lowest bit of the last byte keeps the size but changes the digest.
             edited[edited.size() - 1] = char(edited.back() ^ 1);
             writeFile(store_.profilesDirectory() / asset.filename.toStdString(), edited.toStdString());
             return lowercaseUuidText(bad.id) + ".json";
         }, "ICC profile verification failed; the file may have been replaced: Canvas display.icc."},
    };
    for (const auto& [what, damage, reason] : cases) {
        SCOPED_TRACE(what);
        // Each case starts from an empty preset folder, so damage from the previous case is gone.
        fs::remove_all(store_.directory());
        const PresetStore store(store_.directory());
        // A good copy of the profile is written each round, since one case corrupts it.
        writeFile(store.profilesDirectory() / asset.filename.toStdString(), icc.toStdString());
        // The good preset gives save and deletePreset a valid target, so any refusal comes from
        // the damaged file.
        const PrintPreset good = store.save(preset("Good"));
        const std::string file = damage();
        std::string expected = wrapped(file, reason);
        // Reasons that name the file carry the six-character placeholder {file}, which is replaced
        // by the damaged file's name.
        if (const auto at = expected.find("{file}"); at != std::string::npos) {
            expected.replace(at, 6, file);
        }
        // The snapshot covers the whole root, including the profiles folder and the source
        // profile.
        const auto before = folderSnapshot(root());
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store.load(); }), expected);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store.save(good); }), expected);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store.deletePreset(good.id); }), expected);
        // None of the three refused calls changed any file.
        EXPECT_EQ(folderSnapshot(root()), before);
    }

    fs::remove_all(store_.directory());
    const PresetStore store(store_.directory());
    // A single file with an unsupported version produces the same kind of message in Chinese.
    PrintPreset future = preset("A", uuid("00000000-0000-0000-0000-00000000000a"));
    future.schemaVersion = 2;
    put(future);
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { store.load(); }),
              "无法读取预设 00000000-0000-0000-0000-00000000000a.json：预设版本不受支持，已保留原文件。 原文件已保留，请先修复或移出该文件。");
}

TEST_F(PresetStoreTest, SaveRefusesInvalidPresetsWithoutWriting)
{
    // Taken before any save, so the check at the end shows that no attempt wrote anything.
    const auto before = folderSnapshot(root());
    PrintPreset appManaged = preset("App");
    appManaged.colorWorkflow.mode = ColorManagementMode::appManaged;
    // "ab" repeated 32 times is a well-formed digest, but no copy of that name exists in profiles.
    const QString sha = QStringLiteral("ab").repeated(32);
    PrintPreset missingCopy = preset("Missing");
    missingCopy.iccAsset = ManagedICCAsset{sha + ".icc", sha, "Gone.icc"};
    struct Case { PrintPreset given; std::string message; };
    const Case cases[] = {
        {preset(" \n "), "Preset names must contain 1–200 characters."},
        {appManaged, "An app-managed color preset must include an imported ICC profile."},
    };
    for (const auto& [given, message] : cases) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.save(given); }), message);
    }
    // A missing copy fails as a filesystem error, not as a VaskelError.
    EXPECT_THROW(store_.save(missingCopy), fs::filesystem_error);
    EXPECT_EQ(folderSnapshot(root()), before);
}

TEST_F(PresetStoreTest, DeleteRemovesOnlyAKnownPresetFile)
{
    const ManagedICCAsset asset = store_.importICC(profile("Display.icc", testing::icc::srgbDisplay()));
    PrintPreset kept = preset("Kept");
    kept.iccAsset = asset;
    kept = store_.save(kept);
    const auto before = folderSnapshot(root());
    // Deleting an unknown id is no error and changes nothing.
    store_.deletePreset(QUuid::createUuid());
    EXPECT_EQ(folderSnapshot(root()), before);
    store_.deletePreset(kept.id);
    EXPECT_TRUE(store_.load().empty());
    // Deleting a preset keeps its ICC copy, which still resolves to the same path.
    EXPECT_EQ(store_.resolveICC(asset), store_.profilesDirectory() / asset.filename.toStdString());
}

// Callers back up and inspect the very file the store keeps for a preset, without touching it.
TEST_F(PresetStoreTest, PresetFileIsTheOneSaveWritesAndDeleteRemoves)
{
    const QUuid id = uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Computing the path creates nothing, as the check below shows.
    const fs::path file = store_.presetFilePath(id);
    EXPECT_EQ(file, store_.directory() / "e621e1f8-c36c-495a-93fc-0c247a3e6e5f.json");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(store_.directory() / "profiles"));

    const PrintPreset saved = store_.save(preset("Canvas", id));
    EXPECT_EQ(PrintPreset::fromJson(JsonObject(parseJson(fileBytes(file)))), saved);
    EXPECT_EQ(folderSnapshot(store_.directory()),
              (std::map<std::string, std::string>{{"profiles", "<folder>"}, {file.filename().native(), fileBytes(file)}}));
    store_.deletePreset(id);
    EXPECT_FALSE(fs::exists(file));
}

// The bytes handed out are the ones that were verified, with the same refusals as resolveICC.
TEST_F(PresetStoreTest, ResolvedBytesAreTheVerifiedCopy)
{
    const QByteArray icc = testing::icc::srgbDisplay();
    const ManagedICCAsset asset = store_.importICC(profile("Display.icc", icc));
    // The returned bytes equal the imported ones.
    EXPECT_EQ(store_.resolveICCBytes(asset), icc);

    const fs::path copy = store_.profilesDirectory() / asset.filename.toStdString();
    // Same file and digest under another display name, which the error message then uses.
    const ManagedICCAsset renamed{asset.filename, asset.sha256, "Canvas.icc"};
    QByteArray edited = icc;
    edited[edited.size() - 1] = char(edited.back() ^ 1);
    struct Case { const char* what; std::function<void()> damage; ManagedICCAsset asset; std::string message; };
    const Case cases[] = {
        {"edited copy", [&] { writeFile(copy, edited.toStdString()); }, renamed,
         "ICC profile verification failed; the file may have been replaced: Canvas.icc."},
        {"copy replaced by a link", [&] {
             fs::remove(copy);
             // The link's target has the same bytes, yet a link is refused all the same.
             fs::create_symlink(root() / "Display.icc", copy);
         }, asset,
         "The file is missing, is not a regular file, or is a link: " + asset.filename.toStdString() + "."},
        {"invalid reference", [] {}, ManagedICCAsset{"x.icc", asset.sha256, "Display.icc"},
         "Invalid ICC asset reference. Presets may reference only content-verified files managed by the app."},
    };
    for (const auto& [what, damage, given, message] : cases) {
        SCOPED_TRACE(what);
        // Each case starts from a good copy.
        fs::remove(copy);
        writeFile(copy, icc.toStdString());
        damage();
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.resolveICCBytes(given); }), message);
        // resolveICC refuses in the same way with the same message.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.resolveICC(given); }), message);
    }
    fs::remove(copy);
    // With the copy gone, the failure is a filesystem error rather than the link message.
    EXPECT_THROW(store_.resolveICCBytes(asset), fs::filesystem_error);
}

TEST_F(PresetStoreTest, ImportWritesEachProfileOnceUnderItsDigest)
{
    const QByteArray icc = testing::icc::srgbDisplay();
    // The expected digest is the lower-case hex SHA-256 of the profile bytes, 64 characters long.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(icc, QCryptographicHash::Sha256).toHex());
    const ManagedICCAsset first = store_.importICC(profile("Display.icc", icc));
    // The display name comes from the source file's name.
    EXPECT_EQ(first, (ManagedICCAsset{sha + ".icc", sha, "Display.icc"}));
    // The second import writes nothing at all, not even a temporary file: the folder keeps its
    // time, so a full disk cannot fail the import of a profile that is already there.
    const auto unwritten = fs::file_time_type(std::chrono::seconds(1'000'000'000));
    fs::last_write_time(store_.profilesDirectory(), unwritten);
    const ManagedICCAsset second = store_.importICC(profile("Copy of display.icc", icc));
    EXPECT_EQ(second, (ManagedICCAsset{sha + ".icc", sha, "Copy of display.icc"}));
    EXPECT_EQ(fs::last_write_time(store_.profilesDirectory()), unwritten);
    EXPECT_EQ(folderSnapshot(store_.profilesDirectory()), (std::map<std::string, std::string>{{first.filename.toStdString(), icc.toStdString()}}));
    // The list gives each copy its file name as display name, since the imported name is not kept
    // there.
    EXPECT_EQ(store_.listICCAssets(), (std::vector{ManagedICCAsset{first.filename, sha, first.filename}}));

    // Every ".icc" item in any case is listed, and one that is not named by its digest fails.
    writeFile(store_.profilesDirectory() / "Stray.ICC", icc.toStdString());
    EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.listICCAssets(); }),
              "Invalid ICC asset reference. Presets may reference only content-verified files managed by the app.");
}

TEST_F(PresetStoreTest, ImportRefusesUnreadableSourcesAndNeverReplacesACopy)
{
    const QByteArray icc = testing::icc::srgbDisplay();
    const std::string sha = QCryptographicHash::hash(icc, QCryptographicHash::Sha256).toHex().toStdString();
    const fs::path source = profile("Display.icc", icc);
    fs::create_symlink(source, root() / "Linked.icc");
    struct Case { fs::path file; std::string message; };
    const Case cases[] = {
        {profile("Short.icc", icc.left(127)), "Cannot parse the ICC profile."},
        {profile("Garbage.icc", QByteArray(icc.size(), 'x')), "Cannot parse the ICC profile."},
        {root() / "Linked.icc", "The file is missing, is not a regular file, or is a link: Linked.icc."},
        {root(), "The file is missing, is not a regular file, or is a link: " + root().filename().native() + "."},
    };
    for (const auto& [file, message] : cases) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.importICC(file); }), message) << file;
    }
    // None of the failed imports left anything in profiles.
    EXPECT_TRUE(fs::is_empty(store_.profilesDirectory()));

    // Another file under the digest's name, then a folder: verified and refused, never replaced.
    const fs::path copy = store_.profilesDirectory() / (sha + ".icc");
    // A different valid profile is placed under this digest's name.
    writeFile(copy, testing::icc::grayDisplay().toStdString());
    auto before = folderSnapshot(root());
    // The existing file is verified against the digest, fails, and is left in place rather than
    // overwritten.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.importICC(source); }),
              "ICC profile verification failed; the file may have been replaced: Display.icc.");
    EXPECT_EQ(folderSnapshot(root()), before);
    fs::remove(copy);
    // A folder in the copy's place is refused as not being a regular file.
    fs::create_directories(copy / "inside");
    before = folderSnapshot(root());
    EXPECT_EQ(thrownMessage<VaskelError>([&] { store_.importICC(source); }),
              "The file is missing, is not a regular file, or is a link: " + sha + ".icc.");
    EXPECT_EQ(folderSnapshot(root()), before);
}

} // namespace
} // namespace vaskel
