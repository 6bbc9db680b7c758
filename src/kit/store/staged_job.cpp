/*
 * Derives a staged job's PDF file name from its id, recognises such names, and converts the job
 * record to and from JSON. Every field after the first six is optional when reading and when
 * writing.
 */
#include "kit/store/staged_job.h"

#include "base/uuid_text.h"
#include "kit/record_coding.h"

namespace vaskel {
namespace {

constexpr std::string_view pdfSuffix = ".pdf";

} // namespace

QString StagedJob::pdfFileName() const
{
    // uuidText gives the upper-case form, so the name is always that text plus ".pdf", whatever
    // case the stored id had.
    return QString::fromStdString(uuidText(id).append(pdfSuffix));
}

bool StagedJob::isPDFFileName(std::string_view name)
{
    // The suffix is tested first, so the prefix is never taken from a name shorter than ".pdf". A
    // name that is just ".pdf" leaves an empty prefix, which isUuidText then judges.
    return name.ends_with(pdfSuffix) && isUuidText(name.substr(0, name.size() - pdfSuffix.size()));
}

StagedJob StagedJob::fromJson(const JsonObject& object)
{
    // Only the first six keys are required. optionalRecord, optionalRecords and optionalText leave
    // a field empty when its key is missing, so records written before a field existed still
    // decode.
    return {
        .id = decodedUuid(object, "id"),
        .title = object.text("title"),
        .printerName = object.text("printerName"),
        .createdAt = ReferenceDate(object.number("createdAt")),
        .settings = DocumentSettings::fromJson(object.object("settings")),
        .sourceProfile = object.text("sourceProfile"),
        .inspectedICC = object.optionalText("inspectedICC"),
        .colorWorkflow = optionalRecord<ColorWorkflow>(object, "colorWorkflow"),
        .outputICCSHA256 = object.optionalText("outputICCSHA256"),
        .driverQuality = optionalRecord<DriverOptionSelection>(object, "driverQuality"),
        .presetName = object.optionalText("presetName"),
        .canvasMediaName = object.optionalText("canvasMediaName"),
        .rollLayout = optionalRecord<RollLayout>(object, "rollLayout"),
        .rollSourceAudits = optionalRecords<RollSourceAudit>(object, "rollSourceAudits"),
    };
}

nlohmann::json StagedJob::toJson() const
{
    nlohmann::json json{
        {"id", uuidText(id)},
        {"title", title.toStdString()},
        {"printerName", printerName.toStdString()},
        {"createdAt", createdAt.secondsSinceReferenceDate()},
        {"settings", settings.toJson()},
        {"sourceProfile", sourceProfile.toStdString()},
    };
    // Each optional field gets a key only when set, so a record read without a key is written back
    // without it.
    putIfPresent(json, "inspectedICC", inspectedICC);
    putIfPresent(json, "colorWorkflow", colorWorkflow);
    putIfPresent(json, "outputICCSHA256", outputICCSHA256);
    putIfPresent(json, "driverQuality", driverQuality);
    putIfPresent(json, "presetName", presetName);
    putIfPresent(json, "canvasMediaName", canvasMediaName);
    putIfPresent(json, "rollLayout", rollLayout);
    putIfPresent(json, "rollSourceAudits", rollSourceAudits);
    return json;
}

} // namespace vaskel
