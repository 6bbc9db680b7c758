/*
 * Implements the non-template helpers behind the record templates in the header: UUID and file-URL
 * decoding with key-path errors, optional-value writing, the array check, bounded reads of stored
 * files, and reading and atomically replacing JSON files. decodedRecords, loadStoredRecordList and
 * saveRecordList reach the file system and the error messages only through these functions.
 */
#include "kit/record_coding.h"

#include "base/atomic_file.h"
#include "base/coding_error.h"
#include "base/file_bytes.h"
#include "base/uuid_text.h"
#include "kit/vaskel_error.h"

namespace vaskel {

QUuid decodedUuid(const JsonObject& object, std::string_view key)
{
    const std::string text = object.string(key);
    const auto uuid = parseUuidText(text);
    if (!uuid) {
        // The message quotes both the rejected text and the key's full path, so a bad UUID inside
        // a listed or nested record can be located.
        throw CodingError("The value of \"" + object.keyPath(key) + "\" is not a UUID: \"" + text + "\".");
    }
    return *uuid;
}

FileURL decodedFileURL(const JsonObject& object, std::string_view key)
{
    return FileURL::fromStoredText(object.string(key));
}

bool hasValue(const JsonObject& object, std::string_view key)
{
    // An explicit null counts as absent, so optionalRecord and optionalRecords treat a null value
    // and a missing key alike.
    return object.contains(key) && !object.value(key).is_null();
}

void putIfPresent(nlohmann::json& json, const char* key, const std::optional<QString>& text)
{
    if (text) {
        json[key] = text->toStdString();
    }
}

void requireJsonArray(const nlohmann::json& value, const std::string& path)
{
    if (!value.is_array()) {
        // An empty path stands for the document root, which is how loadStoredRecordList passes a
        // whole record-list file.
        throw CodingError("The value of " + (path.empty() ? std::string("the document") : "\"" + path + "\"")
                          + " must be an array, not " + std::string(value.type_name()) + ".");
    }
}

QByteArray readStoredFile(const std::filesystem::path& file)
{
    return readFileBytes(file, largestStoredFile);
}

QByteArray readStoredFile(const std::filesystem::path& file, const QString& tooLarge)
{
    try {
        return readStoredFile(file);
    } catch (const std::filesystem::filesystem_error& error) {
        // Only the size refusal is replaced. The bound is shown in MiB by shifting right 20 bits:
        // largestStoredFile, 64 << 20, prints as 64.
        if (error.code() == std::errc::file_too_large) {
            throw VaskelError::invalid(
                tooLarge.arg(QString::fromStdString(file.string()), QString::number(largestStoredFile >> 20)));
        }
        throw;
    }
}

std::optional<nlohmann::json> readJsonFileIfPresent(const std::filesystem::path& file)
{
    if (!anythingAt(file)) {
        return std::nullopt;
    }
    const QByteArray bytes = readStoredFile(file);
    // The size cast is safe from a negative value because a QByteArray size is never negative.
    return parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void replaceJsonFile(const std::filesystem::path& file, const nlohmann::json& value, const JsonWriteOptions& options)
{
    replaceFileAtomically(file, writeJson(value, options));
}

} // namespace vaskel
