/*
 * Checks how VaskelModel starts on a QA workspace folder. Each case prepares files in a fresh
 * temporary folder and records SHA-256 digests of them. It then starts the model through an inline
 * runner and compares which stores opened, the error and protection messages, and whether failed
 * starts left every file as it was. Expected error text is rebuilt by rerunning, on the same
 * folder, the kit call that failed at start-up, describing what it threw and prefixing the group's
 * localized message, so the expectations follow the kit's own wording. Several failures are
 * expected in group order, joined by a blank line.
 */
#include "app/model/vaskel_model.h"

#include "base/file_bytes.h"
#include "base/uuid_text.h"
#include "kit/record_coding.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/error_text.h"
#include "qstring_printer.h"
#include "sparse_file.h"
#include "test_files.h"
#include "thrown_message.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::writeFile;
using testing::InlineRunner;
using testing::TestServices;

// The same text is parsed into boundID at the start of the first test, so a preset saved with
// boundID and a binding written from this text point at the same preset. Braced and truncated
// forms of it build the bad-binding cases.
const char* const boundIDText = "0F6B6C5E-8E2B-4C43-9A51-7D0D5B2E9C11";

// Only the services' bundle reaches the model, and the TestServices temporary ends with this
// statement. Tests that must set fake behaviour, such as the printer list, build their own
// TestServices instead.
std::unique_ptr<VaskelModel> startModel(const fs::path& qa)
{
    return std::make_unique<VaskelModel>(TestServices(qa, std::make_unique<InlineRunner>()).bundle);
}

// Relative path → SHA-256 of every regular file below `root`, or of `root` itself when it is one.
std::map<std::string, QByteArray> fileDigests(const fs::path& root)
{
    // Hashes the complete file contents, so any changed byte gives a different digest.
    const auto digest = [](const fs::path& file) {
        return QCryptographicHash::hash(QByteArray::fromStdString(fileBytes(file)), QCryptographicHash::Sha256);
    };
    std::map<std::string, QByteArray> digests;
    // A root that is itself a file gets the key ".", so the case that replaces the QA folder with
    // a file can still compare before and after.
    if (fs::is_regular_file(root)) {
        digests["."] = digest(root);
        return digests;
    }
    // Only regular files are recorded, keyed by their path relative to root, for example
    // "presets/broken.json". A newly created empty folder therefore leaves the map unchanged.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            digests[fs::relative(entry.path(), root).native()] = digest(entry.path());
        }
    }
    return digests;
}

// Splices the ID between quotes, so binding("0F6B6C5E") yields
// {"printerName":"Canon_iPF9400","presetID":"0F6B6C5E"}.
std::string binding(const std::string& presetID)
{
    return R"({"printerName":"Canon_iPF9400","presetID":")" + presetID + R"("})";
}

// Writes canvas-default.json at the QA root. The tests treat this file as the default binding, and
// its failures land in the queue group.
void putBinding(const fs::path& qa, const std::string& text)
{
    writeFile(qa / "canvas-default.json", text);
}

// One job with a fresh ID, enough for the expected job count of 1.
void putJob(const fs::path& qa)
{
    LocalQueueStore(qa).save({StagedJob{.id = QUuid::createUuid(), .title = QStringLiteral("Roll A")}});
}

// The caller picks the ID, so a binding case can either match this preset or miss it. The fixed
// timestamps keep the saved file the same on every run apart from the ID and name.
void putPreset(const fs::path& qa, const QUuid& id, const QString& name)
{
    PresetStore(qa / "presets").save({.id = id, .name = name, .createdAt = ReferenceDate(600'000'000),
                                      .updatedAt = ReferenceDate(600'000'000), .mediaName = QStringLiteral("Canvas")});
}

// One journal record, which the model should show as one observation.
void putObservation(const fs::path& qa)
{
    PrintJournalStore(qa).append({.sequenceNumber = 1});
}

// A baseline with only its timestamp set is enough for protectedBaseline() to hold a value.
void putBaseline(const fs::path& qa)
{
    ProtectedSettingsSnapshot baseline;
    baseline.timestamp = ReferenceDate(700'000'000);
    ProtectedSettingsBaselineStore(qa).save(baseline);
}

// The autosaved roll layout is read last; its failure carries no text of its own.
enum class Group { queue, presets, inchMigration, journal, rollLayout };

// Returns the prefix in the language currently in force. The roll layout has no prefix, so its
// failure shows only the described error. Binding failures share the queue's text, which names
// both.
QString groupMessage(Group group)
{
    switch (group) {
    case Group::queue:
        return localizedText("本地队列或默认绑定未能加载，原文件已保留：",
                             "Could not load the local queue or default binding. Existing files are preserved: ");
    case Group::presets:
        return localizedText("预设未能加载，原文件已保留：", "Could not load presets. Existing files are preserved: ");
    case Group::inchMigration:
        return localizedText("画布默认设置未能迁移为英寸，原文件已保留：",
                             "Could not move the canvas default to inches. Existing files are preserved: ");
    case Group::journal:
        return localizedText("实物观察记录未能读取：", "Could not read physical observation records: ");
    case Group::rollLayout:
        return {};
    }
    // Reached only for a value outside the enumerators, and keeps every path returning.
    return {};
}

// The test runs cause on the prepared folder inside thrownBy and appends the description of the
// thrown error to groupMessage(group).
struct Failure {
    Group group;
    // The kit call that fails on the workspace as start-up did: its description ends the message.
    std::function<void(const fs::path&)> cause;
};

// The defaults describe the empty folder: every store opens, nothing is loaded, the defaults path
// is set and there is no canvas preference. The "empty folder" case can therefore pass {}.
struct Expected {
    bool queueAvailable = true;
    bool presetsAvailable = true;
    bool journalOpen = true;
    bool baselineOpen = true;
    std::size_t jobs = 0;
    std::size_t presets = 0;
    std::size_t observations = 0;
    bool baselineStored = false;
    // Expected false in every case with a queue-group failure, including the bad queue file whose
    // binding is itself valid.
    bool defaultsURL = true;
    // True whenever the binding parses, even if its preset is missing or the preset store failed.
    // canvasDefaultName is only set when the bound preset is actually loaded.
    bool canvasPreference = false;
    std::optional<QString> canvasDefaultName{};
    // In the order of the groups.
    std::vector<Failure> errors{};
};

struct StartCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    Expected expected;
};

// Every case runs in every language because both the group prefixes and the protection message are
// localized.
TEST(VaskelModelStartUp, OpensEachStoreOnItsOwnAndReportsEveryFailure)
{
    // The constant is well-formed, so dereferencing the parse result is expected to hold.
    const QUuid boundID = *parseUuidText(boundIDText);
    // These lambdas discard what they load. They exist only to throw the same error start-up met,
    // which becomes the end of the expected message.
    const auto readBinding = [](const fs::path& qa) { CanvasPreference::read(qa / "canvas-default.json"); };
    const auto readQueue = [](const fs::path& qa) { LocalQueueStore(qa).load(); };
    const auto readPresets = [](const fs::path& qa) { PresetStore(qa / "presets").load(); };
    const auto readJournal = [](const fs::path& qa) { PrintJournalStore(qa).load(); };
    const StartCase cases[] = {
        {"empty folder", [](const fs::path&) {}, {}},
        {"stored records without a binding",
         [](const fs::path& qa) {
             putJob(qa);
             putPreset(qa, QUuid::createUuid(), "Matte 44");
             putObservation(qa);
             putBaseline(qa);
         },
         {.jobs = 1, .presets = 1, .observations = 1, .baselineStored = true}},
        {"binding to a stored preset",
         [&](const fs::path& qa) {
             putPreset(qa, boundID, "Canvas 60");
             putBinding(qa, binding(boundIDText));
         },
         {.presets = 1, .canvasPreference = true, .canvasDefaultName = "Canvas 60"}},
        {"binding to a missing preset", [](const fs::path& qa) { putBinding(qa, binding(boundIDText)); },
         {.canvasPreference = true}},
        {"binding that is not JSON",
         [](const fs::path& qa) {
             // The job shows that the queue still loads its record (jobs 1) while the binding,
             // reported in the same group, fails.
             putJob(qa);
             putBinding(qa, "printer=Canon");
         },
         {.jobs = 1, .defaultsURL = false, .errors = {{Group::queue, readBinding}}}},
        {"binding with a braced UUID",
         [](const fs::path& qa) { putBinding(qa, binding("{" + std::string(boundIDText) + "}")); },
         {.defaultsURL = false, .errors = {{Group::queue, readBinding}}}},
        {"binding with a short UUID",
         [&](const fs::path& qa) {
             // A valid preset with boundID is present, yet the truncated ID matches nothing, so
             // canvasDefaultName stays empty and presets still counts 1.
             putPreset(qa, boundID, "Canvas 60");
             putBinding(qa, binding("0F6B6C5E"));
         },
         {.presets = 1, .defaultsURL = false, .errors = {{Group::queue, readBinding}}}},
        {"bad queue file and bad journal",
         [](const fs::path& qa) {
             // "[{}]" is an array whose one entry has no fields, and "[" is cut-off JSON. Both
             // failures are expected in group order, queue first and then journal.
             writeFile(qa / "queue.json", "[{}]");
             writeFile(qa / "print-observations.json", "[");
             putBinding(qa, binding(boundIDText));
         },
         {.queueAvailable = false, .journalOpen = false, .defaultsURL = false,
          .errors = {{Group::queue, readQueue}, {Group::journal, readJournal}}}},
        {"bad preset file",
         [&](const fs::path& qa) {
             // A single unreadable file beside a valid preset is expected to close the whole
             // preset store. Presets count 0 and no default name resolves, but the parsed binding
             // still gives a canvas preference.
             putPreset(qa, boundID, "Canvas 60");
             putBinding(qa, binding(boundIDText));
             writeFile(qa / "presets" / "broken.json", "{}");
         },
         {.presetsAvailable = false, .canvasPreference = true,
          .errors = {{Group::presets, readPresets}}}},
        {"unreadable baseline", [](const fs::path& qa) { fs::create_directory(qa / "settings-preservation-baseline.json"); },
         {.baselineOpen = false}},
        {"QA folder that is a file",
         [](const fs::path& qa) {
             // With the QA path a plain file, every store is expected to fail. Errors are listed
             // for queue, presets, journal and roll layout, but not the inch migration. The
             // baseline reports through protectionMessage, not errorMessage.
             fs::remove(qa);
             writeFile(qa, "not a folder");
         },
         {.queueAvailable = false, .presetsAvailable = false, .journalOpen = false, .baselineOpen = false, .defaultsURL = false,
          .errors = {{Group::queue, readQueue},
                     {Group::presets, readPresets},
                     {Group::journal, readJournal},
                     {Group::rollLayout, [](const fs::path& qa) { openDataFolder(qa); }}}}},
    };
    // The override holds for every case of one language before the next language begins.
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        for (const auto& [name, prepare, expected] : cases) {
            SCOPED_TRACE(std::string(name) + " in " + std::string(language.rawValue()));
            // The stores use a "qa" subfolder rather than the temporary folder itself, so the file
            // case can delete it and put a file in its place.
            QTemporaryDir folder;
            const fs::path qa = fs::path(folder.path().toStdString()) / "qa";
            fs::create_directory(qa);
            prepare(qa);
            // Taken after preparation and before start-up, so only writes made by the model show
            // up as differences.
            const auto before = fileDigests(qa);

            const auto model = startModel(qa);

            EXPECT_EQ(model->queueAvailable(), expected.queueAvailable);
            EXPECT_EQ(model->store().has_value(), expected.queueAvailable);
            EXPECT_EQ(model->jobs().size(), expected.jobs);
            EXPECT_EQ(model->presetsAvailable(), expected.presetsAvailable);
            EXPECT_EQ(model->presetStore().has_value(), expected.presetsAvailable);
            EXPECT_EQ(model->presets().size(), expected.presets);
            EXPECT_EQ(model->journalStore().has_value(), expected.journalOpen);
            EXPECT_EQ(model->observations().size(), expected.observations);
            EXPECT_EQ(model->protectionStore().has_value(), expected.baselineOpen);
            EXPECT_EQ(model->protectedBaseline().has_value(), expected.baselineStored);
            EXPECT_EQ(model->defaultsURL().has_value(), expected.defaultsURL);
            EXPECT_EQ(model->canvasPreference().has_value(), expected.canvasPreference);
            EXPECT_EQ(model->canvasDefaultName(), expected.canvasDefaultName);
            // An open baseline store gives the in-progress text. An unreadable one gives the text
            // saying the original file is preserved.
            EXPECT_EQ(model->protectionMessage(),
                      expected.baselineOpen ? localizedText("正在读取现有设置指纹…", "Reading existing settings fingerprints…")
                                            : localizedText("设置基线不可读取；原文件已保留。",
                                                            "The settings baseline could not be read; the original file is preserved."));
            QStringList errors;
            for (const auto& [group, cause] : expected.errors) {
                // For the roll layout the prefix is empty. With no expected errors the message
                // must be nullopt rather than an empty string.
                errors.append(groupMessage(group) + ErrorText::describe(thrownBy([&] { cause(qa); })));
            }
            EXPECT_EQ(model->errorMessage(), errors.isEmpty() ? std::nullopt : std::optional(errors.join("\n\n")));
            // Successful starts may write store files, so the no-change check applies only to
            // starts where something failed.
            if (!expected.errors.empty() || !expected.baselineOpen) {
                // The one file a start with readable presets writes is the inch migration's marker.
                auto after = fileDigests(qa);
                after.erase("inch-layout-policy-v1.json");
                // Map equality compares names and digests, so an added, removed or altered file
                // all fail here.
                EXPECT_EQ(after, before);
            }
            // With the QA option, presets live in its "presets" subfolder and everything else in
            // the folder itself.
            if (expected.queueAvailable) {
                EXPECT_EQ(model->store()->directory(), qa);
            }
            if (expected.defaultsURL) {
                EXPECT_EQ(model->defaultsURL(), qa / "canvas-default.json");
            }
            if (expected.presetsAvailable) {
                EXPECT_EQ(model->presetStore()->directory(), qa / "presets");
            }
            if (expected.journalOpen) {
                EXPECT_EQ(model->journalStore()->directory(), qa);
            }
            if (expected.baselineOpen) {
                EXPECT_EQ(model->protectionStore()->directory(), qa);
            }
        }
    }
}

// A store file of a size no real one reaches is refused on its size before it is read, reported as
// that store reports a file it cannot read (the autosaved layout with the layout's limit), and kept
// exactly as it is.
TEST(VaskelModelStartUp, OversizedStoreFilesAreRefusedUnreadWithTheirStoresMessage)
{
    // English is pinned because the expected refusals below are English literals.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // %1 is filled with the full native path of the oversized file.
    const QString fileError = QStringLiteral("The file operation on “%1” failed: File too large.");
    // The start of the error message, nothing for the baseline, whose failure has a line of its
    // own; then the refusal, %1 the file.
    struct Case { const char* file; std::optional<QString> reportedAfter; QString refusal; };
    // The roll layout's group has an empty prefix, so its message is the refusal alone. The
    // baseline expects no entry in errorMessage and an empty refusal.
    const Case cases[] = {
        {"queue.json", groupMessage(Group::queue), fileError},
        {"canvas-default.json", groupMessage(Group::queue), fileError},
        {"print-observations.json", groupMessage(Group::journal), fileError},
        {"roll-layout.json", groupMessage(Group::rollLayout),
         "“%1” is larger than 64 MiB, the limit for a layout file; it is probably not a layout file."},
        {"settings-preservation-baseline.json", std::nullopt, {}},
    };
    for (const auto& [file, reportedAfter, refusal] : cases) {
        SCOPED_TRACE(file);
        QTemporaryDir folder;
        const fs::path qa = fs::path(folder.path().toStdString()) / "qa";
        fs::create_directory(qa);
        const fs::path oversized = qa / file;
        // One byte past largestStoredFile, beginning with "{", so only its size can be the reason
        // for refusal.
        writeSparseFile(oversized, "{", std::uintmax_t(largestStoredFile) + 1);
        // Captured before start-up and compared at the end to show the file was neither read into
        // nor rewritten.
        const auto state = fileState(oversized);

        const auto model = startModel(qa);

        if (reportedAfter) {
            // The path in the message is the same native path the test wrote.
            EXPECT_EQ(model->errorMessage(), *reportedAfter + refusal.arg(QString::fromStdString(oversized.native())));
        } else {
            EXPECT_FALSE(model->protectionStore().has_value());
            EXPECT_EQ(model->protectionMessage(), "The settings baseline could not be read; the original file is preserved.");
        }
        EXPECT_EQ(fileState(oversized), state);
    }
}

// A link in place of a store's file that leads nowhere (its disk not mounted yet, or through a file)
// is no absent file: that store's load fails and names it, the others open, and nothing the
// operator does in the run writes over the link or makes its target.
TEST(VaskelModelStartUp, ALinkThatLeadsNowhereInPlaceOfAStoreFailsItsLoadAndIsNeverWrittenOver)
{
    // English is pinned because the baseline's protection message is compared as an English
    // literal.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Store {
        const char* file;
        // Where its failure is reported: nothing for the baseline, which has a line of its own.
        std::optional<Group> group;
        // The kit call that fails as start-up did.
        std::function<void(const fs::path& qa)> load;
    };
    // Each entry pairs a file under the QA folder with the load that reports it. The preset entry
    // uses a fixed file name inside presets.
    const Store stores[] = {
        {"queue.json", Group::queue, [](const fs::path& qa) { LocalQueueStore(qa).load(); }},
        {"canvas-default.json", Group::queue,
         [](const fs::path& qa) { CanvasPreference::read(qa / CanvasPreference::fileName); }},
        {"presets/6f9619ff-8b86-d011-b42d-00c04fc964ff.json", Group::presets,
         [](const fs::path& qa) { PresetStore(qa / "presets").load(); }},
        {"inch-layout-policy-v1.json", Group::inchMigration,
         [](const fs::path& qa) { anythingAt(qa / InchLayoutMarker::fileName); }},
        {"print-observations.json", Group::journal, [](const fs::path& qa) { PrintJournalStore(qa).load(); }},
        {"roll-layout.json", Group::rollLayout,
         [](const fs::path& qa) { RollWorkspaceFile::read(qa / RollWorkspaceFile::autosaveFileName); }},
        {"settings-preservation-baseline.json", std::nullopt,
         [](const fs::path& qa) { ProtectedSettingsBaselineStore(qa).load(); }},
    };
    // The fake printing system reports one printer, so refresh and binding the canvas default have
    // a queue to work with.
    const auto start = [](const fs::path& qa) {
        TestServices services(qa, std::make_unique<InlineRunner>());
        services.printingSystem->queues = [] {
            PrinterSnapshot printer;
            printer.name = QStringLiteral("Canon_iPF9400");
            return std::vector{printer};
        };
        return std::make_unique<VaskelModel>(std::move(services.bundle));
    };
    // Every write the operator can cause in each store but the queue's, whose staging needs a
    // rendered roll (a link there is the roll export test's).
    const auto writeEveryStore = [](VaskelModel& model) {
        // The control block below shows that these calls together leave each store file other than
        // the queue and the fixed preset name as a regular file.
        model.refresh();
        model.setRollGap(1);
        model.recordObservation();
        model.setPresetName(QStringLiteral("Matte 44"));
        model.savePreset(true);
        model.bindCanvasDefault();
    };

    {
        // Without this run, a missing file after the link runs could mean the write never happened
        // rather than that the link stopped it.
        SCOPED_TRACE("without links, each of those writes reaches its store");
        QTemporaryDir folder;
        // Here the temporary folder itself is the QA folder.
        const fs::path qa = folder.path().toStdString();
        const auto model = start(qa);
        writeEveryStore(*model);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        ASSERT_EQ(model->presets().size(), 1u);
        // The saved preset's file is found through its own ID, because the name in stores is a
        // fixed UUID.
        EXPECT_TRUE(fs::is_regular_file(model->presetStore()->presetFilePath(model->presets()[0].id)));
        for (const Store& store : stores) {
            // Skips the queue, which these calls do not stage, and the fixed preset file name.
            if (!std::string_view(store.file).starts_with("presets/") && store.file != std::string_view("queue.json")) {
                EXPECT_TRUE(fs::is_regular_file(qa / store.file)) << store.file;
            }
        }
    }

    // target maps the temporary root and a store's relative file to where the link points.
    struct Link {
        const char* name;
        fs::path (*target)(const fs::path& root, const char* file);
    };
    // The first target lies inside an "unmounted" folder that is never created. The second must
    // pass through a-file, a regular file, so it cannot resolve.
    const Link links[] = {
        {"a link to a missing file", [](const fs::path& root, const char* file) { return root / "unmounted" / file; }},
        {"a link through a file", [](const fs::path& root, const char* file) { return root / "a-file" / file; }},
    };
    for (const Link& link : links) {
        for (const Store& store : stores) {
            SCOPED_TRACE(std::string(link.name) + " as " + store.file);
            QTemporaryDir folder;
            const fs::path root = folder.path().toStdString();
            const fs::path qa = root / "qa";
            // The presets folder must exist before the preset link can be created inside it.
            fs::create_directories(qa / "presets");
            writeFile(root / "a-file", "not a folder");
            const fs::path target = link.target(root, store.file);
            // The link is dangling from the start, so exists() on it is false even though the name
            // is taken.
            fs::create_symlink(target, qa / store.file);

            const auto model = start(qa);

            // Rerunning the store's own load on the same folder gives the exact failure start-up
            // should have reported.
            const QString failure = ErrorText::describe(thrownBy([&] { store.load(qa); }));
            if (store.group) {
                EXPECT_EQ(model->errorMessage(), groupMessage(*store.group) + failure);
            } else {
                // A baseline behind a dangling link leaves errorMessage empty and shows up only in
                // the protection message.
                EXPECT_EQ(model->errorMessage(), std::nullopt);
                EXPECT_EQ(model->protectionMessage(),
                          "The settings baseline could not be read; the original file is preserved.");
            }
            writeEveryStore(*model);
            std::error_code noLink;
            // If a write had replaced the link with a regular file, read_symlink fails. It then
            // returns an empty path and the error text is printed.
            EXPECT_EQ(fs::read_symlink(qa / store.file, noLink), target) << noLink.message();
            // symlink_status does not follow links, so this fails if either a file or a link was
            // created at the target.
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
            // Writing through the link in the "through a file" case would have had to touch
            // a-file, so its content must be unchanged.
            EXPECT_EQ(fileBytes(root / "a-file"), "not a folder");
        }
    }
}

// An earlier run killed while it wrote left hidden files in every folder the program writes: the
// start removes them and nothing else, the instance lock of the folder included.
TEST(VaskelModelStartUp, WhatInterruptedWritesLeftIsSweptAwayAndNothingElse)
{
    QTemporaryDir folder;
    const fs::path qa = fs::path(folder.path().toStdString()) / "qa";
    // Each folder the program writes gets its own leftover.
    const fs::path folders[] = {qa, qa / "presets", qa / "presets" / "profiles", qa / "layout-backup-before-inches"};
    for (const fs::path& written : folders) {
        fs::create_directories(written);
        // The ".tolve-file-" prefix with a UUID is the leftover name the sweep is expected to
        // remove.
        writeFile(written / ".tolve-file-6F9619FF-8B86-D011-B42D-00C04FC964FF", "partial");
    }
    // A partial roll export with the ".tolve-roll-" prefix, also expected to be removed.
    writeFile(qa / ".tolve-roll-0F6B6C5E-8E2B-4C43-9A51-7D0D5B2E9C11.pdf", "%PDF-1.5 partial");
    // The instance lock is not hidden and has no ".tolve-" prefix, so it must survive.
    writeFile(qa / "tolve-print-vaskel.lock", "");
    // Hidden, but not under the program's prefix, so it must also survive.
    writeFile(qa / ".roll-layout.json.Ab12Cd", "not the program's own name");
    const auto kept = fileDigests(qa);

    const auto model = startModel(qa);

    auto expected = kept;
    // Only files whose own name starts with ".tolve-" are dropped, the four per-folder leftovers
    // and the partial PDF.
    std::erase_if(expected, [](const auto& entry) { return fs::path(entry.first).filename().native().starts_with(".tolve-"); });
    auto after = fileDigests(qa);
    after.erase("inch-layout-policy-v1.json");
    EXPECT_EQ(after, expected);
    // Of the seven files written, the lock and the foreign hidden file remain, which also shows
    // the filter above removed something.
    EXPECT_EQ(expected.size(), 2u);
}

// Where no scheduler runs, the first refresh fails right after a store did.
TEST(VaskelModelStartUp, AStoreFailureStaysInTheAlertAboveALaterFailureUntilDismissed)
{
    // English is pinned because the refresh failure is compared as an English literal.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    QTemporaryDir folder;
    const fs::path qa = folder.path().toStdString();
    // A queue entry with no fields makes start-up record a store failure.
    writeFile(qa / "queue.json", "[{}]");
    TestServices services(qa, std::make_unique<InlineRunner>());
    // Every query for printers throws, so each refresh fails.
    services.printingSystem->queues = []() -> std::vector<PrinterSnapshot> {
        throw CUPSInspectionError::inspectionFailed(QStringLiteral("lpstat: scheduler not responding"));
    };
    VaskelModel model(std::move(services.bundle));
    ASSERT_TRUE(model.errorMessage());
    // Only its presence is asserted. Its text is kept so later comparisons stay independent of the
    // queue error's wording.
    const QString storeFailure = *model.errorMessage();
    const QString refreshFailure = QStringLiteral("Could not read printer status: lpstat: scheduler not responding");

    model.refresh();
    // The later failure is appended after a blank line, and the store failure stays first.
    EXPECT_EQ(model.errorMessage(), storeFailure + "\n\n" + refreshFailure);
    // An alert closed before it showed the later failure dismisses only what it showed.
    model.dismissErrorMessage(QStringLiteral("Another text"));
    // Dismissing the first text leaves only the refresh failure.
    model.dismissErrorMessage(storeFailure);
    EXPECT_EQ(model.errorMessage(), refreshFailure);
    // Once both shown texts are dismissed, the alert has nothing left.
    model.dismissErrorMessage(refreshFailure);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
}

TEST(VaskelModelStartUp, FreshModelHoldsTheInitialStateInTheCurrentLanguage)
{
    struct Texts {
        VaskelLanguage language;
        const char* rollSaveMessage;
        const char* presetName;
        const char* observationNote;
        const char* message;
    };
    // Each entry holds the initial texts expected in that language.
    const Texts languages[] = {
        {VaskelLanguage::simplifiedChinese, "排版会自动保存", "HP Canvas · 60 英寸 · 白边 2.5 英寸", "连续几张后出现，位置不固定",
         "导入作品；保留机器面板上已经关闭的裁切设置。"},
        {VaskelLanguage::english, "Layouts save automatically", "HP Canvas · 60 in · 2.5-inch border",
         "Appears after several prints, in varying locations",
         "Import artwork. The Cutting setting already disabled on the printer panel is preserved."},
    };
    for (const auto& texts : languages) {
        const VaskelLanguage::ScopedOverride scope(texts.language);
        QTemporaryDir folder;
        // The temporary folder itself serves as the QA folder. It is empty, so the model starts
        // from its defaults.
        const auto model = startModel(folder.path().toStdString());

        EXPECT_EQ(model->rollSaveMessage(), texts.rollSaveMessage);
        EXPECT_EQ(model->presetName(), texts.presetName);
        EXPECT_EQ(model->observationNote(), texts.observationNote);
        EXPECT_EQ(model->message(), texts.message);

        // The bordered 60-inch page of an 18000 × 12000 image: 55 × 36⅔ inches plus the borders.
        const DocumentSettings& settings = model->settings();
        // A 60-inch page width: 60 × 25.4 = 1524 mm.
        EXPECT_EQ(settings.widthMM, 1524);
        // 60 − 2 × 2.5 = 55 inches wide, an 18000 × 12000 image gives 55 × 2/3 ≈ 36.67 inches
        // tall, plus 5 inches of border ≈ 41.67 in ≈ 1058.33 mm.
        EXPECT_NEAR(settings.heightMM, (55.0 * 2 / 3 + 5) * 25.4, 1e-9);
        // The 2.5-inch border in millimetres: 2.5 × 25.4 = 63.5.
        EXPECT_EQ(settings.marginMM, 63.5);
        EXPECT_EQ(settings.placement, Placement::fit);
        // The same literal is expected in both languages.
        EXPECT_EQ(settings.paperSource, "卷纸");
        EXPECT_TRUE(settings.mediaNote.isEmpty());
        EXPECT_TRUE(settings.driverPageSize.isEmpty());

        // The roll layout starts as a default-constructed value, whose width is 60 inches.
        EXPECT_EQ(model->rollLayout(), RollLayout{});
        EXPECT_EQ(model->rollLayout().widthInches, 60);
        EXPECT_EQ(model->mediaName(), "HP Professional Matte Canvas · J3E87B");
        EXPECT_EQ(model->colorWorkflow(), ColorWorkflow{});
        EXPECT_EQ(model->observationResult(), PrintObservationResult::purple);
        // The observation sequence starts at 1 in an empty folder.
        EXPECT_EQ(model->observationSequence(), 1);
        EXPECT_EQ(model->rollZoom(), 1.0);
        EXPECT_TRUE(model->rollSnapToQuarter());
        EXPECT_EQ(model->arrangementGap(), 0);
        EXPECT_EQ(model->tab(), 0);
        EXPECT_FALSE(model->busy());
        EXPECT_FALSE(model->batchSizingPresented());
        EXPECT_TRUE(model->selectedPrinterName().isEmpty());
        EXPECT_TRUE(model->selectedPresetID().isEmpty());
        EXPECT_TRUE(model->qualityChoice().isEmpty());
        EXPECT_EQ(model->selectedArtworkID(), std::nullopt);
        EXPECT_EQ(model->telemetry(), std::nullopt);
        EXPECT_EQ(model->rollKeyboardInitialLayout(), std::nullopt);
        EXPECT_FALSE(model->canvasApplied());
        EXPECT_FALSE(model->nativePrintRequestPending());
    }
}

} // namespace
} // namespace vaskel
