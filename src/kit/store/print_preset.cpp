/*
 * Validates a preset rule by rule and converts it to and from its JSON file form. fromJson checks
 * nothing, so a decoded preset still has to pass validationError() before it is used or stored.
 */
#include "kit/store/print_preset.h"

#include "base/uuid_text.h"
#include "kit/record_coding.h"
#include "kit/store/character_count.h"
#include "localization/vaskel_language.h"

#include <cmath>

namespace vaskel {

std::optional<QString> PrintPreset::validationError() const
{
    // The version is checked first, so a file of another version reports that rather than some
    // field rule it may break.
    if (schemaVersion != currentSchemaVersion) {
        return localizedText("预设版本不受支持，已保留原文件。", "This preset version is unsupported. The original file was kept.");
    }
    // Blankness is judged on the trimmed name, but the limit applies to the name as stored. A name
    // of 199 characters plus two spaces has 201 characters and fails.
    if (name.trimmed().isEmpty() || characterCount(name) > 200) {
        return localizedText("预设名称需为 1–200 个字符。", "Preset names must contain 1–200 characters.");
    }
    // fromJson accepts any number for the dates, so a non-finite time is caught only here.
    if (!std::isfinite(createdAt.secondsSinceReferenceDate()) || !std::isfinite(updatedAt.secondsSinceReferenceDate())) {
        return localizedText("预设时间无效。", "The preset date is invalid.");
    }
    if (auto message = settings.validationError()) {
        return message;
    }
    if (driverQuality) {
        if (auto message = driverQuality->validationError()) {
            return message;
        }
    }
    // When an ICC asset is present, its own result is returned as it stands. The app-managed check
    // below therefore applies only to presets without one.
    if (iccAsset) {
        return iccAsset->validationError();
    }
    if (colorWorkflow.mode == ColorManagementMode::appManaged) {
        return localizedText("应用管理色彩的预设必须包含已导入的 ICC 配置文件。",
                             "An app-managed color preset must include an imported ICC profile.");
    }
    return std::nullopt;
}

PrintPreset PrintPreset::fromJson(const JsonObject& object)
{
    return {
        .schemaVersion = object.integer("schemaVersion"),
        .id = decodedUuid(object, "id"),
        .name = object.text("name"),
        .createdAt = ReferenceDate(object.number("createdAt")),
        .updatedAt = ReferenceDate(object.number("updatedAt")),
        .settings = DocumentSettings::fromJson(object.object("settings")),
        .mediaName = object.text("mediaName"),
        .driverQuality = optionalRecord<DriverOptionSelection>(object, "driverQuality"),
        .colorWorkflow = ColorWorkflow::fromJson(object.object("colorWorkflow")),
        .iccAsset = optionalRecord<ManagedICCAsset>(object, "iccAsset"),
    };
}

nlohmann::json PrintPreset::toJson() const
{
    nlohmann::json json{
        {"schemaVersion", schemaVersion},
        {"id", uuidText(id)},
        {"name", name.toStdString()},
        {"createdAt", createdAt.secondsSinceReferenceDate()},
        {"updatedAt", updatedAt.secondsSinceReferenceDate()},
        {"settings", settings.toJson()},
        {"mediaName", mediaName.toStdString()},
        {"colorWorkflow", colorWorkflow.toJson()},
    };
    // Absent optional fields get no key, matching the optionalRecord reads in fromJson.
    putIfPresent(json, "driverQuality", driverQuality);
    putIfPresent(json, "iccAsset", iccAsset);
    return json;
}

} // namespace vaskel
