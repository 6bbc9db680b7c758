/*
 * Manages the colour workflow: app-managed or driver-managed colour, importing an output ICC into
 * the preset store, handing its stored bytes to rendering, and checking whether printing may
 * proceed. Changing the mode or the ICC clears the user's confirmation that driver colour
 * correction is off, so preflight asks for it again. colorPreflight returns the first blocking
 * problem as localized text. outputICCData throws when app-managed colour has no asset.
 */
#include "app/model/vaskel_model.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

namespace vaskel {

void VaskelModel::setColorWorkflow(ColorWorkflow value)
{
    // Edits that keep the mode keep the confirmation. A switch, for example to app-managed, resets
    // it because the confirmation applied to the previous setup.
    if (value.mode != colorWorkflow_.mode) {
        value.driverColorCorrectionDisabledConfirmed = false;
    }
    assign(colorWorkflow_, value, Facet::output);
}

void VaskelModel::clearColorCorrectionConfirmation()
{
    ColorWorkflow workflow = colorWorkflow_;
    workflow.driverColorCorrectionDisabledConfirmed = false;
    setColorWorkflow(workflow);
}

void VaskelModel::inspectICC()
{
    const FileType profiles{.name = QStringLiteral("ICC"),
                            .extensions = {QStringLiteral("icc"), QStringLiteral("icm"), QStringLiteral("ICC"),
                                           QStringLiteral("ICM")}};
    // A cancelled dialog or a missing preset store returns silently without changing anything.
    const auto chosen = services_.fileDialogs->openFile(
        localizedText("导入匹配画布与质量的输出 ICC", "Import an output ICC matching your canvas and quality"), {profiles});
    if (!chosen || !presetStore_) {
        return;
    }
    const std::filesystem::path file = localPath(*chosen);
    try {
        // The chosen file is inspected before import, and the two SHA-256 values below tell
        // whether the import read the same bytes.
        OutputICCProfile profile = OutputICCProfile::inspect(file);
        const ManagedICCAsset asset = presetStore_->importICC(file);
        if (asset.sha256 != profile.sha256) {
            // The file changed between the two reads: describe the copy that will be rendered.
            profile = OutputICCProfile::inspect(presetStore_->resolveICCBytes(asset), asset.displayName);
        }
        // The profile and asset are set only after both reads succeed; on a throw the previous ICC
        // stays in place.
        setIcc(std::move(profile));
        setIccAsset(asset);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    // The confirmation is cleared only after a successful import, because a new profile needs a
    // fresh check.
    clearColorCorrectionConfirmation();
    setMessage(localizedText("已保留 ICC 托管副本；请核对它是否匹配 iPF9400、HP J3E87B 和打印质量。",
                             "A managed ICC copy has been saved. Confirm that it matches the iPF9400, HP J3E87B and "
                             "print quality."));
}

void VaskelModel::clearICC()
{
    setIcc(std::nullopt);
    setIccAsset(std::nullopt);
    clearColorCorrectionConfirmation();
}

std::optional<QByteArray> VaskelModel::outputICCData(const ColorWorkflow& workflow,
                                                     const std::optional<ManagedICCAsset>& asset) const
{
    // std::nullopt here means no output ICC is applied.
    if (workflow.mode != ColorManagementMode::appManaged) {
        return std::nullopt;
    }
    if (!asset || !presetStore_) {
        throw VaskelError::invalid(localizedText("缺少输出 ICC。", "An output ICC is missing."));
    }
    // The bytes that were verified are the bytes that are rendered: a second read could meet a
    // file replaced in between.
    return presetStore_->resolveICCBytes(*asset);
}

std::optional<QString> VaskelModel::colorPreflight() const
{
    if (colorWorkflow_.mode != ColorManagementMode::appManaged) {
        return std::nullopt;
    }
    if (!iccAsset_) {
        return localizedText("请选择匹配打印机、画布与质量的 ICC。", "Choose an ICC that matches the printer, canvas and quality.");
    }
    // Every artwork needs metadata with a tagged source profile; missing metadata counts the same
    // as an untagged source.
    for (const RollArtwork& artwork : rollLayout_.items) {
        const ImageMetadata* preview = metadata(artwork);
        if (preview == nullptr || !preview->sourceColorProfile.isTagged()) {
            return localizedText("有作品未确认嵌入的源 ICC，不能猜测色彩空间。请补齐源配置或交给佳能管理颜色。",
                                 "Some artworks have no confirmed embedded source ICC. The colour space cannot be "
                                 "guessed. Add the source profile or let Canon manage colour.");
        }
    }
    // This check comes last, so it is reported only once the ICC and every source profile are in
    // place.
    if (!colorWorkflow_.driverColorCorrectionDisabledConfirmed) {
        return localizedText("需核对佳能颜色校正已关闭，避免两次管理颜色；应用不会修改此设置。",
                             "Confirm that Canon colour correction is off to avoid double colour management. The app "
                             "does not change that setting.");
    }
    return std::nullopt;
}

} // namespace vaskel
