/*
 * Decodes, encodes and checks the roll workspace record. Read decodes and then validates, and
 * write validates before encoding and replacing the file, so neither path passes a record that
 * breaks the rules.
 */
#include "app/model/roll_workspace_file.h"

#include "base/uuid_text.h"
#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <cmath>

namespace vaskel {

void RollWorkspaceFile::validate() const
{
    // These checks share one message and run first, so a file of version 2 fails here before any
    // width or artwork check.
    if (version != currentVersion || layout.schemaVersion != RollLayout::currentSchemaVersion || layout.hasDuplicateIds()
        || !std::isfinite(gapInches) || gapInches < 0) {
        throw VaskelError::invalid(localizedText("排版文件版本或数据无效，原文件已保留。",
                                                 "The layout file version or data is invalid. The original file has been retained."));
    }
    throwIfInvalid(layout.widthValidationError());
    for (const RollArtwork& artwork : layout.items) {
        // Each artwork is checked against the layout's width, so a narrower roll can make an
        // artwork fail that passed at the old width.
        throwIfInvalid(artwork.validationError(layout.widthInches));
    }
}

RollWorkspaceFile RollWorkspaceFile::fromJson(const JsonObject& object)
{
    return {
        .version = object.integer("version"),
        .layout = RollLayout::fromJson(object.object("layout")),
        .selection = hasValue(object, "selection") ? std::optional(decodedUuid(object, "selection")) : std::nullopt,
        .sizingDescriptions = object.textMap("sizingDescriptions"),
        .gapInches = object.number("gapInches"),
    };
}

nlohmann::json RollWorkspaceFile::toJson() const
{
    nlohmann::json descriptions = nlohmann::json::object();
    for (const auto& [id, note] : sizingDescriptions) {
        descriptions[id.toStdString()] = note.toStdString();
    }
    nlohmann::json json = {
        {"version", version},
        {"layout", layout.toJson()},
        {"sizingDescriptions", std::move(descriptions)},
        {"gapInches", gapInches},
    };
    // Without a selection the key is left out rather than written as null, and fromJson reads both
    // forms back as none.
    if (selection) {
        json["selection"] = uuidText(*selection);
    }
    return json;
}

RollWorkspaceFile RollWorkspaceFile::read(const std::filesystem::path& file)
{
    const QByteArray bytes = readStoredFile(
        file, localizedText("“%1”大于 %2 MiB，超过排版文件的上限，可能不是排版文件。",
                            "“%1” is larger than %2 MiB, the limit for a layout file; it is probably not a layout file."));
    const nlohmann::json document = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    RollWorkspaceFile record = fromJson(JsonObject(document));
    record.validate();
    return record;
}

void RollWorkspaceFile::write(const std::filesystem::path& file) const
{
    // Validating first means an invalid record throws before replaceJsonFile is reached, so the
    // existing file is left alone.
    validate();
    replaceJsonFile(file, toJson(), {});
}

} // namespace vaskel
