/*
 * Converts the colour workflow's enums to and from their stored raw values, gives their labels in
 * the current language and maps rendering intents to the platform's and the colour engine's
 * numbering. ColorWorkflow's JSON form is built from these raw values, so each case must keep the
 * string it is stored under.
 */
#include "kit/color/color_workflow.h"

#include "base/raw_value_enum.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"

namespace vaskel {
std::optional<ColorManagementMode> ColorManagementMode::fromRawValue(std::string_view rawValue)
{
    // Goes through the shared raw-value decoding, so changing a string in rawValue() changes which
    // stored records still decode.
    return enumFromRawValue<ColorManagementMode>(rawValue);
}

std::string_view ColorManagementMode::rawValue() const
{
    // With two cases, any value but appManaged is driverManaged.
    return case_ == appManaged ? "appManaged" : "driverManaged";
}

QString ColorManagementMode::label() const
{
    return case_ == appManaged ? localizedText("应用转换到选定 ICC", "Convert in the app to the selected ICC")
                               : localizedText("交给佳能驱动管理颜色", "Let the Canon driver manage color");
}

std::optional<ColorRenderingIntent> ColorRenderingIntent::fromRawValue(std::string_view rawValue)
{
    return enumFromRawValue<ColorRenderingIntent>(rawValue);
}

std::string_view ColorRenderingIntent::rawValue() const
{
    switch (case_) {
    case perceptual:
        return "perceptual";
    case relativeColorimetric:
        return "relativeColorimetric";
    case saturation:
        return "saturation";
    case absoluteColorimetric:
        return "absoluteColorimetric";
    }
    // Every case returns inside the switch, so control reaches here only for a value outside Case.
    Q_UNREACHABLE();
}

QString ColorRenderingIntent::label() const
{
    switch (case_) {
    case perceptual:
        return localizedText("感知", "Perceptual");
    case relativeColorimetric:
        return localizedText("相对色度", "Relative colorimetric");
    case saturation:
        return localizedText("饱和度", "Saturation");
    case absoluteColorimetric:
        return localizedText("绝对色度", "Absolute colorimetric");
    }
    Q_UNREACHABLE();
}

int ColorRenderingIntent::cgIntent() const
{
    switch (case_) {
    case perceptual:
        return 3;
    case relativeColorimetric:
        return 2;
    case saturation:
        return 4;
    case absoluteColorimetric:
        return 1;
    }
    Q_UNREACHABLE();
}

cmsUInt32Number ColorRenderingIntent::lcmsIntent() const
{
    // Each case maps to the lcms2 intent constant of the same name, the value given to the engine
    // when a transform is built.
    switch (case_) {
    case perceptual:
        return INTENT_PERCEPTUAL;
    case relativeColorimetric:
        return INTENT_RELATIVE_COLORIMETRIC;
    case saturation:
        return INTENT_SATURATION;
    case absoluteColorimetric:
        return INTENT_ABSOLUTE_COLORIMETRIC;
    }
    Q_UNREACHABLE();
}

ColorWorkflow ColorWorkflow::fromJson(const JsonObject& object)
{
    // A missing or unknown mode or intent, or a missing confirmation flag, makes decoding fail
    // instead of falling back to the struct's defaults.
    return {
        .mode = decodedCase<ColorManagementMode>(object, "mode", "color management mode"),
        .intent = decodedCase<ColorRenderingIntent>(object, "intent", "rendering intent"),
        .driverColorCorrectionDisabledConfirmed = object.boolean("driverColorCorrectionDisabledConfirmed"),
    };
}

nlohmann::json ColorWorkflow::toJson() const
{
    // Writes the same three keys fromJson requires, with the raw values, so the result decodes
    // back to an equal workflow.
    return {
        {"mode", mode.rawValue()},
        {"intent", intent.rawValue()},
        {"driverColorCorrectionDisabledConfirmed", driverColorCorrectionDisabledConfirmed},
    };
}

} // namespace vaskel
