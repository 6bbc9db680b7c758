#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "kit/layout/print_units.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <algorithm>
#include <filesystem>

namespace vaskel {

namespace {

QString idText(const PrintPreset& preset)
{
    return QString::fromStdString(uuidText(preset.id));
}

// The artwork width that leaves the two white borders of a page `pageWidthMM` wide.
double artworkWidthInches(double pageWidthMM)
{
    return PrintUnits::inchesFromMM(pageWidthMM) - 2 * PrintUnits::whiteBorderInches;
}

} // namespace

const PrintPreset* VaskelModel::selectedPreset() const
{
    const auto found = std::ranges::find(presets_, selectedPresetID_, idText);
    return found == presets_.end() ? nullptr : &*found;
}

const PrintPreset* VaskelModel::boundCanvasPreset() const
{
    if (!canvasPreference_) {
        return nullptr;
    }
    const auto found = std::ranges::find(presets_, canvasPreference_->presetID, &PrintPreset::id);
    return found == presets_.end() ? nullptr : &*found;
}

void VaskelModel::choosePreset(const QString& id)
{
    const auto found = std::ranges::find(presets_, id, idText);
    if (found == presets_.end()) {
        setSelectedPresetID(QString());
        return;
    }
    // A copy: applying may reach code that replaces the list.
    const PrintPreset preset = *found;
    applyPreset(preset, true);
}

bool VaskelModel::applyPreset(const PrintPreset& preset, bool resizeSelection)
{
    std::optional<OutputICCProfile> profile;
    if (preset.iccAsset && presetStore_) {
        try {
            // One read: the bytes that were verified are the bytes that are described.
            profile = OutputICCProfile::inspect(presetStore_->resolveICCBytes(*preset.iccAsset), preset.iccAsset->displayName);
        } catch (...) {
            setErrorMessage(ErrorText::describe(std::current_exception()));
            return false;
        }
    }
    const auto [pixelWidth, pixelHeight] = artworkPixels();
    setSettings(BorderedArtworkLayout::draftForPageWidth(PrintUnits::inchesFromMM(preset.settings.widthMM), pixelWidth,
                                                         pixelHeight, preset.settings));
    setMediaName(preset.mediaName);
    setQualityChoice(preset.driverQuality ? preset.driverQuality->value : QString());
    ColorWorkflow workflow = preset.colorWorkflow;
    workflow.driverColorCorrectionDisabledConfirmed = false;
    setColorWorkflow(workflow);
    setIccAsset(preset.iccAsset);
    setIcc(std::move(profile));
    setPresetName(preset.name);
    setSelectedPresetID(idText(preset));
    if (selectedArtworkID_) {
        if (resizeSelection) {
            resizeArtworkWidth(*selectedArtworkID_, artworkWidthInches(preset.settings.widthMM));
        }
        syncSelectedArtwork();
    }
    setMessage(localizedText("已载入本地预设 ", "Loaded local preset ") + preset.name
               + localizedText("，没有向驱动或设备写入参数。", ". No parameters were written to the driver or device."));
    return true;
}

void VaskelModel::savePreset(bool asNew)
{
    if (!presetStore_) {
        return;
    }
    if (!qualityChoice_.isEmpty() && !qualityChoices().contains(qualityChoice_, Qt::CaseSensitive)) {
        setErrorMessage(localizedText("当前驱动未提供这项质量选择，请重新选择或沿用当前设置。",
                                      "The current driver does not offer this quality choice. Select another or use "
                                      "the current settings."));
        return;
    }
    const PrintPreset* const selected = asNew ? nullptr : selectedPreset();
    const ReferenceDate now = services_.clock->now();
    const PrintPreset record{
        .id = selected ? selected->id : QUuid::createUuid(),
        .name = presetName_,
        .createdAt = now,
        .updatedAt = now,
        .settings = settings_,
        .mediaName = mediaName_,
        .driverQuality = qualityChoice_.isEmpty()
                             ? std::nullopt
                             : std::optional(DriverOptionSelection{QStringLiteral("Resolution"), qualityChoice_}),
        .colorWorkflow = colorWorkflow_,
        .iccAsset = iccAsset_,
    };
    PrintPreset stored;
    std::vector<PrintPreset> reloaded;
    try {
        stored = presetStore_->save(record);
        reloaded = presetStore_->load();
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setPresets(std::move(reloaded));
    setSelectedPresetID(idText(stored));
    if (canvasPreference_ && canvasPreference_->presetID == stored.id) {
        setCanvasDefaultName(stored.name);
    }
    setMessage(localizedText("已保存纸张、尺寸、ICC 与质量记录。裁切设置不在预设中。",
                             "Paper, size, ICC and quality choices were saved. Presets do not contain cutting settings."));
}

void VaskelModel::deletePreset()
{
    const PrintPreset* const selected = selectedPreset();
    if (!selected || !presetStore_) {
        return;
    }
    const QUuid id = selected->id;
    if (canvasPreference_ && canvasPreference_->presetID == id && defaultsURL_) {
        try {
            std::filesystem::remove(*defaultsURL_);
        } catch (...) {
            setErrorMessage(ErrorText::describe(std::current_exception()));
            return;
        }
        canvasPreference_.reset();
        setCanvasDefaultName(std::nullopt);
    }
    std::vector<PrintPreset> reloaded;
    try {
        presetStore_->deletePreset(id);
        reloaded = presetStore_->load();
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setPresets(std::move(reloaded));
    setSelectedPresetID(QString());
    setMessage(localizedText("已删除本地预设。", "The local preset was deleted."));
}

void VaskelModel::applyBoundCanvasPreset()
{
    if (canvasApplied_ || !canvasPreference_ || canvasPreference_->printerName != selectedPrinterName_) {
        return;
    }
    const PrintPreset* const bound = boundCanvasPreset();
    if (!bound) {
        return;
    }
    const PrintPreset preset = *bound;
    if (applyPreset(preset, false)) {
        canvasApplied_ = true;
        setMessage(localizedText("已自动载入 Canvas 本地预设；机器面板与佳能设置保持原样。",
                                 "The local canvas preset was loaded automatically. Printer panel and Canon settings "
                                 "are unchanged."));
    }
}

} // namespace vaskel
