/*
 * Maps each observation result to its stored raw value and its localized label, and converts
 * observation records to and from JSON. fromRawValue hands the lookup to the shared enum helper.
 */
#include "kit/store/print_observation.h"

#include "base/raw_value_enum.h"
#include "base/uuid_text.h"
#include "kit/record_coding.h"
#include "localization/vaskel_language.h"

namespace vaskel {

std::optional<PrintObservationResult> PrintObservationResult::fromRawValue(std::string_view rawValue)
{
    return enumFromRawValue<PrintObservationResult>(rawValue);
}

std::string_view PrintObservationResult::rawValue() const
{
    // These texts are the stored form and stay Chinese in every language. Changing one would make
    // records already written fail to decode, because fromJson rejects a result that names no
    // case.
    switch (case_) {
    case normal:
        return "颜色正常";
    case purple:
        return "局部偏紫";
    case other:
        return "其他异常";
    }
    // Every enumerator returns above, so the end is marked unreachable and needs no return value.
    Q_UNREACHABLE();
}

QString PrintObservationResult::label() const
{
    switch (case_) {
    case normal:
        return localizedText("颜色正常", "Color normal");
    case purple:
        return localizedText("局部偏紫", "Local purple shift");
    case other:
        return localizedText("其他异常", "Other issue");
    }
    Q_UNREACHABLE();
}

PrintObservation PrintObservation::fromJson(const JsonObject& object)
{
    // The designated initialisers must follow the field order declared in PrintObservation.
    return {
        .id = decodedUuid(object, "id"),
        .createdAt = ReferenceDate(object.number("createdAt")),
        .sequenceNumber = object.integer("sequenceNumber"),
        .result = decodedCase<PrintObservationResult>(object, "result", "observation result"),
        .note = object.text("note"),
        .artwork = object.text("artwork"),
        .media = object.text("media"),
        .preset = object.text("preset"),
        .colorMode = object.text("colorMode"),
        .iccSHA256 = object.optionalText("iccSHA256"),
    };
}

nlohmann::json PrintObservation::toJson() const
{
    nlohmann::json json{
        {"id", uuidText(id)},
        {"createdAt", createdAt.secondsSinceReferenceDate()},
        {"sequenceNumber", sequenceNumber},
        {"result", result.rawValue()},
        {"note", note.toStdString()},
        {"artwork", artwork.toStdString()},
        {"media", media.toStdString()},
        {"preset", preset.toStdString()},
        {"colorMode", colorMode.toStdString()},
    };
    // iccSHA256 gets a key only when set, and fromJson's optionalText reads a missing key back as
    // absent.
    putIfPresent(json, "iccSHA256", iccSHA256);
    return json;
}

} // namespace vaskel
