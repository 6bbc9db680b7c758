/*
 * Converts a printer-to-preset binding to and from JSON, reads or atomically replaces the binding
 * file, and writes the inch-layout marker with fixed content.
 */
#include "app/model/canvas_preference.h"

#include "base/uuid_text.h"
#include "kit/layout/print_units.h"
#include "kit/record_coding.h"

namespace vaskel {

CanvasPreference CanvasPreference::fromJson(const JsonObject& object)
{
    return {.printerName = object.text("printerName"), .presetID = decodedUuid(object, "presetID")};
}

nlohmann::json CanvasPreference::toJson() const
{
    return {{"printerName", printerName.toStdString()}, {"presetID", uuidText(presetID)}};
}

std::optional<CanvasPreference> CanvasPreference::read(const std::filesystem::path& file)
{
    const auto document = readJsonFileIfPresent(file);
    // A missing file gives nothing; a present file that fails to decode throws instead of reading
    // as missing.
    return document ? std::optional(fromJson(JsonObject(*document))) : std::nullopt;
}

void CanvasPreference::write(const std::filesystem::path& file) const
{
    replaceJsonFile(file, toJson(), fileFormat);
}

void InchLayoutMarker::write(const std::filesystem::path& file)
{
    const nlohmann::json marker{{"preserveWholeArtwork", true},
                                {"units", "inches"},
                                {"version", 1},
                                {"whiteBorderInches", PrintUnits::whiteBorderInches}};
    // Uses default write options, not the binding's compact fileFormat.
    replaceJsonFile(file, marker, {});
}

} // namespace vaskel
