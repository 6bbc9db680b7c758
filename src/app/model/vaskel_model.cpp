#include "app/model/vaskel_model.h"

#include "app/model/temporary_print_folder.h"
#include "base/full_disk.h"
#include "base/staged_file.h"
#include "kit/layout/art_print_layout.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <QCoreApplication>
#include <QFile>

#include <exception>
#include <filesystem>
#include <system_error>

namespace vaskel {
namespace {

// A start-up failure: the group's text followed by the description of the exception being handled.
QString failureMessage(const char* chinese, const char* english)
{
    return localizedText(chinese, english) + ErrorText::describe(std::current_exception());
}

// Whether `error` is a file system's refusal for want of room (meansFullDisk()).
bool failedOnFullDisk(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& failure) {
        return meansFullDisk(failure.code());
    } catch (...) {
        return false;
    }
}

// What a start tells the operator when the disk of the data folder `folder` has no room for a new
// file, in words that fit a disk whose space or whose inodes ran out alike.
QString fullDataFolderDiskMessage(const std::filesystem::path& folder)
{
    return localizedText("数据文件夹“%1”所在的磁盘已无法容纳新文件，或当前用户在该磁盘上的配额已用完。腾出空间之前，排版、预设、"
                         "任务和记录都无法保存到该文件夹；请从该磁盘上删除不再需要的文件。",
                         "The disk holding the data folder \"%1\" has no room for new files, or this user's quota on it "
                         "is used up. Until room is made there, layouts, presets, jobs and records cannot be saved in "
                         "this folder: delete files you no longer need from that disk.")
        .arg(QFile::decodeName(folder.c_str()));
}

constexpr QStringView errorSeparator = u"\n\n";

ModelServices checked(ModelServices services)
{
    services.requireComplete();
    return services;
}

} // namespace

VaskelModel::VaskelModel(ModelServices services, QObject* parent)
    : QObject(parent), services_(checked(std::move(services)))
{
    rollSaveMessage_ = localizedText("排版会自动保存", "Layouts save automatically");
    presetName_ = localizedText("HP Canvas · 60 英寸 · 白边 2.5 英寸", "HP Canvas · 60 in · 2.5-inch border");
    observationNote_ = localizedText("连续几张后出现，位置不固定", "Appears after several prints, in varying locations");
    message_ = localizedText("导入作品；保留机器面板上已经关闭的裁切设置。",
                             "Import artwork. The Cutting setting already disabled on the printer panel is preserved.");
    protectionMessage_ = localizedText("正在读取现有设置指纹…", "Reading existing settings fingerprints…");
    settings_ = BorderedArtworkLayout::draftForPageWidth(RollLayout::rollWidthInches, ArtPrintLayout::velkoPixelWidth,
                                                         ArtPrintLayout::velkoPixelHeight, DocumentSettings{});

    const bool queueFileRead = openQueueGroup();
    openPresetGroup();
    openJournalGroup();
    openBaselineGroup();
    sweepLeftovers(queueFileRead);
    loadSavedRollLayout();

    if (const auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &VaskelModel::stopBackgroundWork);
    }
}

VaskelModel::~VaskelModel()
{
    stopBackgroundWork();
    services_.runner->waitForDone();
    // Completions still due, and the decision an open print dialog waits for, may own busy holds
    // and a print's temporary folder: they let go while the model is whole.
    services_.runner.reset();
    services_.printDialogs.reset();
}

void VaskelModel::stopBackgroundWork()
{
    if (stopSource_.request_stop() && sendingPrint_) {
        recordFinishingPrint();
    }
}

BusyHold VaskelModel::holdBusy()
{
    return BusyHold(*this);
}

void VaskelModel::acquireBusy()
{
    if (busyOwners_++ == 0) {
        assignRaisingFlag(busy_, true);
    }
}

void VaskelModel::releaseBusy()
{
    Q_ASSERT(busyOwners_ > 0);
    if (--busyOwners_ == 0) {
        assign(busy_, false, Facet::status);
    }
}

void VaskelModel::assignRaisingFlag(bool& flag, bool value)
{
    if (value) {
        endKeyboardNudge();
    }
    assign(flag, value, Facet::status);
}

void VaskelModel::setBatchSizingPresented(bool value)
{
    assignRaisingFlag(batchSizingPresented_, value);
}

void VaskelModel::setTab(int value)
{
    if (value != tab_) {
        endKeyboardNudge();
    }
    assign(tab_, value, Facet::status);
}

std::optional<QString> VaskelModel::errorMessage() const
{
    return errorMessages_.isEmpty() ? std::nullopt : std::optional(errorMessages_.join(errorSeparator));
}

void VaskelModel::setErrorMessage(QString value)
{
    QStringList waiting = errorMessages_;
    if (!waiting.contains(value)) {
        waiting.append(std::move(value));
    }
    assign(errorMessages_, std::move(waiting), Facet::status);
}

void VaskelModel::withdrawErrorMessages(const QString& prefix)
{
    QStringList waiting = errorMessages_;
    waiting.removeIf([&prefix](const QString& message) { return message.startsWith(prefix); });
    assign(errorMessages_, std::move(waiting), Facet::status);
}

void VaskelModel::dismissErrorMessage(const QString& shown)
{
    QString alert;
    for (qsizetype count = 1; count <= errorMessages_.size(); ++count) {
        if (count > 1) {
            alert += errorSeparator;
        }
        alert += errorMessages_[count - 1];
        if (alert == shown) {
            assign(errorMessages_, errorMessages_.sliced(count), Facet::status);
            return;
        }
    }
}

std::pair<std::int64_t, std::int64_t> VaskelModel::artworkPixels() const
{
    return image_ ? std::pair(image_->pixelWidth, image_->pixelHeight)
                  : std::pair(ArtPrintLayout::velkoPixelWidth, ArtPrintLayout::velkoPixelHeight);
}

bool VaskelModel::openQueueGroup()
{
    bool queueFileRead = false;
    try {
        LocalQueueStore queue(services_.qaFolder);
        std::optional<std::vector<StagedJob>> stored = queue.storedJobs();
        queueFileRead = stored.has_value();
        setJobs(std::move(stored).value_or(std::vector<StagedJob>{}));
        store_ = std::move(queue);
        setQueueAvailable(true);
        defaultsURL_ = store_->directory() / CanvasPreference::fileName;
        canvasPreference_ = CanvasPreference::read(*defaultsURL_);
    } catch (...) {
        // Without a known binding file nothing in this run replaces or deletes the one on disk.
        defaultsURL_.reset();
        setErrorMessage(failureMessage("本地队列或默认绑定未能加载，原文件已保留：",
                                       "Could not load the local queue or default binding. Existing files are preserved: "));
    }
    return queueFileRead;
}

void VaskelModel::openPresetGroup()
{
    try {
        PresetStore presets(services_.qaFolder ? std::optional(*services_.qaFolder / "presets") : std::nullopt);
        setPresets(presets.load());
        presetStore_ = std::move(presets);
        setPresetsAvailable(true);
    } catch (...) {
        setErrorMessage(failureMessage("预设未能加载，原文件已保留：", "Could not load presets. Existing files are preserved: "));
        return;
    }
    // Without a bound preset the migration moves nothing and only writes its marker.
    const bool presetToMove = boundCanvasPreset() != nullptr;
    // The presets are loaded and usable whatever happens to the migration: its failure is its own.
    try {
        migrateDefaultCanvasToInches();
        if (canvasPreference_) {
            const PrintPreset* const bound = boundCanvasPreset();
            setCanvasDefaultName(bound ? std::optional(bound->name) : std::nullopt);
        }
    } catch (...) {
        // On a fresh data folder this is the start's first write, so the first to find its disk full.
        const bool fullDisk = failedOnFullDisk(std::current_exception());
        if (fullDisk) {
            setErrorMessage(fullDataFolderDiskMessage(defaultsURL_->parent_path()));
        }
        if (presetToMove || !fullDisk) {
            setErrorMessage(failureMessage("画布默认设置未能迁移为英寸，原文件已保留：",
                                           "Could not move the canvas default to inches. Existing files are preserved: "));
        }
    }
}

void VaskelModel::openJournalGroup()
{
    try {
        PrintJournalStore journal(services_.qaFolder);
        setObservations(journal.load());
        journalStore_ = std::move(journal);
    } catch (...) {
        setErrorMessage(failureMessage("实物观察记录未能读取：", "Could not read physical observation records: "));
    }
}

void VaskelModel::openBaselineGroup()
{
    try {
        ProtectedSettingsBaselineStore baselines(services_.qaFolder);
        protectedBaseline_ = baselines.load();
        protectionStore_ = std::move(baselines);
    } catch (...) {
        setProtectionMessage(localizedText("设置基线不可读取；原文件已保留。",
                                           "The settings baseline could not be read; the original file is preserved."));
    }
}

void VaskelModel::sweepLeftovers(bool queueFileRead) const
{
    // Only a queue file read without an error tells which PDFs are its own, and only while no
    // other program can be staging into it.
    if (queueFileRead && store_ && services_.dataFolderExclusive) {
        store_->removeUnlistedPDFs(jobs_);
    }
    TemporaryPrintFolder::removeAbandoned(services_.temporaryFolder);
    std::filesystem::path dataFolder;
    try {
        dataFolder = openDataFolder(services_.qaFolder);
    } catch (const std::filesystem::filesystem_error&) {
        return;
    }
    removeStaleTemporaries(dataFolder);
    removeStaleTemporaries(dataFolder / InchLayoutMarker::backupFolderName);
    if (presetStore_) {
        removeStaleTemporaries(presetStore_->directory());
        removeStaleTemporaries(presetStore_->profilesDirectory());
    }
}

} // namespace vaskel
