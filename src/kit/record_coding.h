// The JSON forms shared by the kit's stored records (identities, file URLs, raw-value cases, nested
// and listed records) and the files that hold a whole list of records.
#pragma once

#include "base/coding_error.h"
#include "base/file_url.h"
#include "base/json_decoding.h"
#include "base/json_writer.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaskel {

// The UUID text at `key`, in either case. Throws CodingError naming the key for any other text.
QUuid decodedUuid(const JsonObject& object, std::string_view key);

// The text at `key`, kept exactly as stored whether or not it is a URL: a record with a damaged
// or foreign file reference still reads and writes back unchanged, and the record's validation
// reports the reference (a text that is no URL names no local file). Throws CodingError naming
// the key only when the value is not a string.
FileURL decodedFileURL(const JsonObject& object, std::string_view key);

// The case of `Enum` (a raw-value enumeration) named by the text at `key`. Throws CodingError
// naming the key and `what` the case stands for when the text names none.
template <typename Enum>
Enum decodedCase(const JsonObject& object, std::string_view key, const char* what)
{
    const std::string rawValue = object.string(key);
    const auto value = Enum::fromRawValue(rawValue);
    if (!value) {
        throw CodingError("The value of \"" + object.keyPath(key) + "\" names no " + what + ": \"" + rawValue + "\".");
    }
    return *value;
}

// Throws CodingError unless `value` is an array; `path` names it (empty for the document itself).
void requireJsonArray(const nlohmann::json& value, const std::string& path);

// Every element of `array` read with Record::fromJson, in order; the first bad element fails the
// whole list. `path` names the array in messages, as for requireJsonArray.
template <typename Record>
std::vector<Record> decodedRecords(const nlohmann::json& array, const std::string& path)
{
    requireJsonArray(array, path);
    std::vector<Record> records;
    records.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        records.push_back(Record::fromJson(JsonObject(array[i], path + "[" + std::to_string(i) + "]")));
    }
    return records;
}

template <typename Record>
nlohmann::json encodedRecords(const std::vector<Record>& records)
{
    nlohmann::json array = nlohmann::json::array();
    for (const Record& record : records) {
        array.push_back(record.toJson());
    }
    return array;
}

// True when `object` holds a value other than null at `key`.
bool hasValue(const JsonObject& object, std::string_view key);

// The record at `key` read with Record::fromJson; nothing when the key is absent or null.
template <typename Record>
std::optional<Record> optionalRecord(const JsonObject& object, std::string_view key)
{
    return hasValue(object, key) ? std::optional(Record::fromJson(object.object(key))) : std::nullopt;
}

// The list of records at `key`, as decodedRecords reads it; nothing when the key is absent or null.
template <typename Record>
std::optional<std::vector<Record>> optionalRecords(const JsonObject& object, std::string_view key)
{
    return hasValue(object, key) ? std::optional(decodedRecords<Record>(object.value(key), object.keyPath(key))) : std::nullopt;
}

// Gives `json` the key when there is a value; an absent value gets no key (never null).
void putIfPresent(nlohmann::json& json, const char* key, const std::optional<QString>& text);

template <typename Record>
void putIfPresent(nlohmann::json& json, const char* key, const std::optional<Record>& record)
{
    if (record) {
        json[key] = record->toJson();
    }
}

template <typename Record>
void putIfPresent(nlohmann::json& json, const char* key, const std::optional<std::vector<Record>>& records)
{
    if (records) {
        json[key] = encodedRecords(*records);
    }
}

// The largest file the stores and the layout reader read: 64 MiB, far above any file the program
// writes (a layout of thousands of artworks, or a journal of a hundred thousand observations,
// holds a few MiB). A larger file is refused on its size, before memory is taken for it, with the
// "file too large" (EFBIG) std::filesystem::filesystem_error of readRegularFile(), and is left
// as it is; each store reports that error as it reports any file it cannot read.
inline constexpr qsizetype largestStoredFile = qsizetype(64) << 20;

// readFileBytes() of `file` with largestStoredFile as its bound.
QByteArray readStoredFile(const std::filesystem::path& file);

// readStoredFile(), for a file the operator picked: one above the bound is refused unread with
// VaskelError carrying `tooLarge`, its %1 replaced by the file's path and %2 by the bound in MiB,
// in place of the "file too large" error, which says nothing of a limit. Every other error passes
// through.
QByteArray readStoredFile(const std::filesystem::path& file, const QString& tooLarge);

// The JSON document in `file`, read with readStoredFile(), or nothing when nothing at all stands at
// that path (anythingAt()): a link that leads nowhere, or anything else there that cannot be
// read, is an error. Read and parse errors pass through (std::filesystem::filesystem_error,
// CodingError).
std::optional<nlohmann::json> readJsonFileIfPresent(const std::filesystem::path& file);

// Writes `value` with writeJson and replaces `file` with it atomically; the errors of both pass
// through, and the previous file then stays as it was.
void replaceJsonFile(const std::filesystem::path& file, const nlohmann::json& value, const JsonWriteOptions& options);

// A file holding one JSON array of records and nothing else; nothing when nothing at all stands at
// its path (as readJsonFileIfPresent() tells). A file that cannot be read, a link that leads
// nowhere included, or one bad record fails, and nothing is written.
template <typename Record>
std::optional<std::vector<Record>> loadStoredRecordList(const std::filesystem::path& file)
{
    const auto document = readJsonFileIfPresent(file);
    return document ? std::optional(decodedRecords<Record>(*document, {})) : std::nullopt;
}

// loadStoredRecordList(), with no file at all as an empty list.
template <typename Record>
std::vector<Record> loadRecordList(const std::filesystem::path& file)
{
    return loadStoredRecordList<Record>(file).value_or(std::vector<Record>{});
}

// Replaces `file` with the records in their order, pretty-printed with sorted keys and every "/"
// written as "\/".
template <typename Record>
void saveRecordList(const std::filesystem::path& file, const std::vector<Record>& records)
{
    replaceJsonFile(file, encodedRecords(records), {.pretty = true, .escapeSlashes = true});
}

} // namespace vaskel
