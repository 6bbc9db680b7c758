/*
 * Saves, loads and opens the roll workspace as a JSON file holding the layout, the selected
 * artwork, the sizing descriptions and the arrangement gap. `rollWorkspaceFile` gathers those four
 * from the model, and `applyRollWorkspace` puts them back, keeping a selection only if it exists
 * in the new layout. `rollDocumentURL_` is the shared state: once set, `persistRollLayout` writes
 * there after each change. `loadSavedRollLayout` points it at the autosave file in the data
 * folder, while saving or opening sets it only when none is set yet. Opening records an undo step
 * before applying the file, then restores previews and persists once that is done.
 */
#include "app/model/vaskel_model.h"

#include "base/file_bytes.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

namespace vaskel {
namespace {

FileType jsonFileType()
{
    return {.name = QStringLiteral("JSON"), .extensions = {QStringLiteral("json")}};
}

QString autosavedText()
{
    return localizedText("排版已自动保存", "Layout autosaved");
}

} // namespace

RollWorkspaceFile VaskelModel::rollWorkspaceFile() const
{
    return {.layout = rollLayout_,
            .selection = selectedArtworkID_,
            .sizingDescriptions = sizingDescriptions_,
            .gapInches = arrangementGap_};
}

// Keeps the candidate only if the layout still holds an artwork with that id. Otherwise it falls
// back to the first item, or to none for an empty layout; a selection removed by the swap moves to
// `items.front()`.
std::optional<QUuid> VaskelModel::selectionAfterSwap(const RollLayout& layout, const std::optional<QUuid>& candidate)
{
    if (candidate && findArtwork(layout, *candidate) != nullptr) {
        return candidate;
    }
    return layout.items.empty() ? std::nullopt : std::optional(layout.items.front().id);
}

void VaskelModel::applyRollWorkspace(RollWorkspaceFile file)
{
    setRollLayout(std::move(file.layout));
    // Reads `rollLayout_` after `setRollLayout`, so the file's selection is checked against the
    // layout just applied.
    setSelectedArtworkID(selectionAfterSwap(rollLayout_, file.selection));
    setSizingDescriptions(std::move(file.sizingDescriptions));
    setArrangementGap(file.gapInches);
}

void VaskelModel::persistRollLayout()
{
    // Previews are pruned and fitted even when there is no document to write to.
    pruneRollPreviews();
    fitRollPreviews();
    // Without a document path nothing is written, and neither the autosaved message nor the signal
    // is emitted.
    if (!rollDocumentURL_) {
        return;
    }
    try {
        rollWorkspaceFile().write(*rollDocumentURL_);
    } catch (...) {
        // Returning here means `rollLayoutAutosaved` is emitted only after a successful write.
        setRollSaveMessage(localizedText("排版尚未保存：", "Layout not saved: ") + ErrorText::describe(std::current_exception()));
        return;
    }
    setRollSaveMessage(autosavedText());
    emit rollLayoutAutosaved();
}

void VaskelModel::loadSavedRollLayout()
{
    try {
        const std::filesystem::path file = openDataFolder(services_.qaFolder) / RollWorkspaceFile::autosaveFileName;
        // A missing autosave file is not an error: its path is still adopted, so the next persist
        // creates it.
        if (anythingAt(file)) {
            applyRollWorkspace(RollWorkspaceFile::read(file));
        }
        rollDocumentURL_ = file;
    } catch (...) {
        // Clearing the path stops later autosaves from overwriting the unreadable file.
        rollDocumentURL_.reset();
        setRollSaveMessage(localizedText("自动排版文件不可读取，原文件已保留；请另存排版。",
                                         "The autosaved layout could not be read. The original file has been retained. "
                                         "Save the layout as a new file."));
        setErrorMessage(ErrorText::describe(std::current_exception()));
    }
}

void VaskelModel::saveRollProject()
{
    if (busy_) {
        return;
    }
    const auto chosen = services_.fileDialogs->saveFile(localizedText("velko-卷布排版.json", "velko-roll-layout.json"),
                                                        jsonFileType());
    // The dialog's event loop may have let a queued operation raise busy meanwhile.
    if (!chosen || busy_) {
        return;
    }
    const std::filesystem::path file = localPath(*chosen);
    try {
        rollWorkspaceFile().write(file);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    // The saved file becomes the autosave target only when no path was set before.
    if (!rollDocumentURL_) {
        rollDocumentURL_ = file;
        setRollSaveMessage(autosavedText());
    }
    setMessage(localizedText("排版已保存，引用原图；介质与 ICC 由打印预设管理。",
                             "Layout saved with references to the originals. Print presets manage media and ICC choices."));
}

void VaskelModel::openRollProject()
{
    if (busy_) {
        return;
    }
    // A pending series becomes its own undo step before the opened layout replaces it.
    endKeyboardNudge();
    const auto chosen = services_.fileDialogs->openFile(localizedText("打开卷布排版", "Open Roll Layout"), {jsonFileType()});
    if (!chosen || busy_) {
        return;
    }
    const std::filesystem::path file = localPath(*chosen);
    std::optional<RollWorkspaceFile> opened;
    try {
        opened = RollWorkspaceFile::read(file);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    // The snapshot is the layout on screen before the opened one replaces it, so undo returns to
    // it.
    recordRollUndo();
    applyRollWorkspace(std::move(*opened));
    // Cleared so that `restoreRollPreviews(false, …)` reads previews for the new layout instead of
    // calling its completion at once.
    rollPreviewsRestored_ = false;
    clearColorCorrectionConfirmation();
    if (!rollDocumentURL_) {
        rollDocumentURL_ = file;
    }
    setTab(0);
    setMessage(localizedText("已打开作品排版；介质与 ICC 沿用当前打印预设。",
                             "Artwork layout opened. Media and ICC choices remain in the current print preset."));
    // Persisting is deferred to the completion, after the previews are restored.
    restoreRollPreviews(false, [this] { persistRollLayout(); });
}

} // namespace vaskel
