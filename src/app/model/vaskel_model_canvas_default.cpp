/*
 * Records which printer and preset load automatically as the canvas default, and migrates the
 * bound canvas preset to inch-based bordered settings once. The binding is written to the defaults
 * file before any in-memory state changes, so a failed write leaves the model as it was. A marker
 * file beside the defaults file gates the migration. The migration backs up the preset file,
 * rewrites its settings, saves it, reloads the preset list and then writes the marker.
 */
#include "app/model/vaskel_model.h"

#include "base/atomic_file.h"
#include "base/file_bytes.h"
#include "kit/layout/art_print_layout.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <filesystem>

namespace vaskel {

namespace {

namespace fs = std::filesystem;

} // namespace

void VaskelModel::bindCanvasDefault()
{
    const PrintPreset* const preset = selectedPreset();
    // All three are needed because the binding names both a printer and a preset and is stored
    // beside the defaults file.
    if (!preset || !defaultsURL_ || selectedPrinterName_.isEmpty()) {
        setErrorMessage(localizedText("请先保存本地预设并选择打印机。", "Save a local preset and select a printer first."));
        return;
    }
    const CanvasPreference binding{.printerName = selectedPrinterName_, .presetID = preset->id};
    try {
        binding.write(*defaultsURL_);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    // The preference and its displayed name are updated only after the write succeeded.
    canvasPreference_ = binding;
    setCanvasDefaultName(preset->name);
    canvasApplied_ = true;
    setMessage(localizedText("下次打开自动载入此 Canvas 预设；面板介质和裁切仍由现有设置控制。",
                             "This canvas preset will load automatically next time. Existing settings still control "
                             "panel media and cutting."));
}

void VaskelModel::migrateDefaultCanvasToInches()
{
    if (!defaultsURL_ || !presetStore_) {
        return;
    }
    const fs::path folder = defaultsURL_->parent_path();
    const fs::path marker = folder / InchLayoutMarker::fileName;
    // Once the marker is present, the migration has already run and is skipped.
    if (anythingAt(marker)) {
        return;
    }
    if (const PrintPreset* const bound = boundCanvasPreset()) {
        PrintPreset preset = *bound;
        const fs::path backups = folder / InchLayoutMarker::backupFolderName;
        fs::create_directories(backups);
        const fs::path original = presetStore_->presetFilePath(preset.id);
        const fs::path backup = backups / original.filename();
        // The first attempt's copy is the file as it was before any migration: never replace it.
        if (!fs::exists(fs::symlink_status(backup))) {
            copyFileAtomically(original, backup);
        }
        // The page width is converted from millimetres to inches, and the preset's existing
        // settings are passed in as the base for the new ones.
        preset.settings = BorderedArtworkLayout::settingsForPageWidth(PrintUnits::inchesFromMM(preset.settings.widthMM),
                                                                      ArtPrintLayout::velkoPixelWidth,
                                                                      ArtPrintLayout::velkoPixelHeight, preset.settings);
        // Only this exact name is renamed; any other preset name is kept as the user set it.
        if (preset.name == QStringLiteral("HP J3E87B · VELKO 60 × 40")) {
            preset.name = QStringLiteral("HP J3E87B · 60 英寸 · 白边 2.5 英寸");
        }
        presetStore_->save(preset);
        setPresets(presetStore_->load());
    }
    // The marker is written even when no preset is bound, so a later binding is never migrated. It
    // is not reached if the backup, copy or save throws, so the next call retries.
    InchLayoutMarker::write(marker);
}

} // namespace vaskel
