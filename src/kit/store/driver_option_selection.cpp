/*
 * Validates and codes the one recorded driver option. The keyword rule is checked before any value
 * rule, so a non-quality keyword reports that message even when its value is also bad.
 */
#include "kit/store/driver_option_selection.h"

#include "kit/store/character_count.h"
#include "localization/vaskel_language.h"

#include <algorithm>

namespace vaskel {
namespace {

bool isControlOrFormat(char32_t scalar)
{
    // QChar::category takes a whole code point, so a character beyond U+FFFF is classed as itself,
    // not as two surrogate halves.
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

std::optional<QString> DriverOptionSelection::validationError() const
{
    if (keyword != QLatin1String("Resolution")) {
        return localizedText("预设仅可记录驱动实际公开的 Resolution 质量选项，不可记录裁切或其他驱动控制。",
                             "Presets may record only the Resolution quality option actually exposed by the driver, not cutting or other driver controls.");
    }
    // The value is scanned as UCS-4 scalars, so a control or format character outside the Basic
    // Multilingual Plane is caught too.
    const QList<uint> scalars = value.toUcs4();
    // The length rule counts grapheme clusters through characterCount, so a letter with a
    // combining accent uses one of the 256.
    if (value.isEmpty() || characterCount(value) > 256 || std::ranges::any_of(scalars, isControlOrFormat)) {
        return localizedText("打印质量选项无效，请从当前驱动实际公开的选项中选择。",
                             "Invalid print quality option. Select one actually exposed by the current driver.");
    }
    return std::nullopt;
}

DriverOptionSelection DriverOptionSelection::fromJson(const JsonObject& object)
{
    return {.keyword = object.text("keyword"), .value = object.text("value")};
}

nlohmann::json DriverOptionSelection::toJson() const
{
    return {{"keyword", keyword.toStdString()}, {"value", value.toStdString()}};
}

} // namespace vaskel
