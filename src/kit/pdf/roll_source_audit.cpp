/*
 * Converts a RollSourceAudit to and from its stored JSON object. It uses the shared record helpers
 * for the UUID, the file URL and the optional digest, so these forms match the kit's other
 * records.
 */
#include "kit/pdf/roll_source_audit.h"

#include "base/uuid_text.h"
#include "kit/record_coding.h"

namespace vaskel {

RollSourceAudit RollSourceAudit::fromJson(const JsonObject& object)
{
    // Every key except the digest is required, so a missing or mistyped key throws and no partly
    // filled audit is returned.
    return {
        .artworkID = decodedUuid(object, "artworkID"),
        .sourceURL = decodedFileURL(object, "sourceURL"),
        .sourceProfileName = object.text("sourceProfileName"),
        .sourceProfileSHA256 = object.optionalText("sourceProfileSHA256"),
        .pixelWidth = object.integer("pixelWidth"),
        .pixelHeight = object.integer("pixelHeight"),
        .renderedBitsPerComponent = object.integer("renderedBitsPerComponent"),
        .renderedColorModel = object.text("renderedColorModel"),
    };
}

nlohmann::json RollSourceAudit::toJson() const
{
    nlohmann::json json{
        {"artworkID", uuidText(artworkID)},
        {"sourceURL", sourceURL.string()},
        {"sourceProfileName", sourceProfileName.toStdString()},
        {"pixelWidth", pixelWidth},
        {"pixelHeight", pixelHeight},
        {"renderedBitsPerComponent", renderedBitsPerComponent},
        {"renderedColorModel", renderedColorModel.toStdString()},
    };
    // The digest is added after the initializer, so an untagged source gets no
    // "sourceProfileSHA256" key at all rather than a null.
    putIfPresent(json, "sourceProfileSHA256", sourceProfileSHA256);
    return json;
}

} // namespace vaskel
