/*
 * Converts protected-settings entries and snapshots to and from JSON, storing each file status as
 * its raw text name. fromJson reads through JsonObject, which names the failing key path in its
 * errors, and rejects an unknown status name with CodingError. toJson writes the optional fields
 * only when they are present. isVerifiable decides which statuses can be checked against a digest.
 */
#include "printcore/protected_settings_snapshot.h"

#include "base/coding_error.h"
#include "base/raw_value_enum.h"

namespace vaskel {
namespace {

nlohmann::json textArray(const QStringList& texts)
{
    nlohmann::json array = nlohmann::json::array();
    for (const QString& text : texts) {
        array.push_back(text.toStdString());
    }
    return array;
}

} // namespace

// Gives nothing for an unrecognized name; fromJson turns that into a CodingError.
std::optional<ProtectedSettingsFileStatus> ProtectedSettingsFileStatus::fromRawValue(std::string_view rawValue)
{
    return enumFromRawValue<ProtectedSettingsFileStatus>(rawValue);
}

std::string_view ProtectedSettingsFileStatus::rawValue() const
{
    switch (case_) {
    case regularFile: return "regularFile";
    case directory: return "directory";
    case missing: return "missing";
    case unreadable: return "unreadable";
    case symbolicLink: return "symbolicLink";
    case unsupported: return "unsupported";
    }
    // Reached only for a value outside the listed cases, and then gives an empty name.
    return {};
}

bool ProtectedSettingsFile::isVerifiable() const
{
    // A regular file is verifiable only when it has a digest. Directory and missing are always
    // verifiable; the other three never are.
    switch (status.value()) {
    case ProtectedSettingsFileStatus::regularFile: return sha256.has_value();
    case ProtectedSettingsFileStatus::directory:
    case ProtectedSettingsFileStatus::missing: return true;
    case ProtectedSettingsFileStatus::unreadable:
    case ProtectedSettingsFileStatus::symbolicLink:
    case ProtectedSettingsFileStatus::unsupported: return false;
    }
    return false;
}

ProtectedSettingsFile ProtectedSettingsFile::fromJson(const JsonObject& object)
{
    QString path = object.text("path");
    const std::string rawStatus = object.string("status");
    const auto status = ProtectedSettingsFileStatus::fromRawValue(rawStatus);
    if (!status) {
        // The message names both the key path and the rejected text, so a bad entry can be found
        // in the file.
        throw CodingError("The value of \"" + object.keyPath("status") + "\" names no file status: \"" + rawStatus + "\".");
    }
    return {std::move(path), *status, object.optionalText("sha256"), object.optionalText("diagnostic")};
}

nlohmann::json ProtectedSettingsFile::toJson() const
{
    // sha256 and diagnostic are left out when absent, rather than written as null, so optionalText
    // reads them back as absent.
    nlohmann::json json{{"path", path.toStdString()}, {"status", std::string(status.rawValue())}};
    if (sha256) {
        json["sha256"] = sha256->toStdString();
    }
    if (diagnostic) {
        json["diagnostic"] = diagnostic->toStdString();
    }
    return json;
}

ProtectedSettingsSnapshot ProtectedSettingsSnapshot::fromJson(const JsonObject& object)
{
    ProtectedSettingsSnapshot snapshot;
    snapshot.schemaVersion = object.integer("schemaVersion");
    snapshot.timestamp = ReferenceDate(object.number("timestamp"));
    const nlohmann::json& roots = object.array("rootPaths");
    for (std::size_t i = 0; i < roots.size(); ++i) {
        // Every root must be a string; an error names the element's path within "rootPaths".
        snapshot.rootPaths.push_back(QString::fromStdString(jsonString(roots[i], object.elementPath("rootPaths", i))));
    }
    const nlohmann::json& files = object.array("files");
    snapshot.files.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        snapshot.files.push_back(ProtectedSettingsFile::fromJson(JsonObject(files[i], object.elementPath("files", i))));
    }
    return snapshot;
}

nlohmann::json ProtectedSettingsSnapshot::toJson() const
{
    nlohmann::json filesJson = nlohmann::json::array();
    for (const ProtectedSettingsFile& file : files) {
        filesJson.push_back(file.toJson());
    }
    // The timestamp is written as seconds since the reference date, the same number that fromJson
    // reads back.
    return {{"schemaVersion", schemaVersion},
            {"timestamp", timestamp.secondsSinceReferenceDate()},
            {"rootPaths", textArray(rootPaths)},
            {"files", std::move(filesJson)}};
}

} // namespace vaskel
