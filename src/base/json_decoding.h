// Strict typed reading of JSON records. A required key that is missing, a value of the wrong type
// or an integer field holding a fraction fails with a CodingError whose message names the key by
// its path in the document ("items[2].pixelWidth"). Unknown keys are ignored.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vaskel {

// Parses a whole JSON document (UTF-8). Throws CodingError saying where the text is malformed.
nlohmann::json parseJson(std::string_view text);

// One JSON object seen through its keys. Holds a reference: the document must outlive it.
class JsonObject {
public:
    // Throws CodingError unless `value` is an object. `path` names it in messages; empty for the
    // document itself.
    explicit JsonObject(const nlohmann::json& value, std::string path = {});

    bool contains(std::string_view key) const;

    // Any JSON number; integers convert to the nearest double.
    double number(std::string_view key) const;
    // An integral number that fits 64 bits ("3000.0" is accepted, "3000.5" is not).
    std::int64_t integer(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::string string(std::string_view key) const;
    QString text(std::string_view key) const;
    JsonObject object(std::string_view key) const;
    // The object at `key` as a map from each key to its text. Every value must be a string; the
    // first that is not fails, named by its path ("sizingDescriptions.A1").
    std::map<QString, QString> textMap(std::string_view key) const;
    // The array at `key`; read its elements with element().
    const nlohmann::json& array(std::string_view key) const;
    // The path of the array at `key`, element `index`, for reading that element.
    std::string elementPath(std::string_view key, std::size_t index) const;

    // Absent keys and null give nothing; any other value must have the type.
    std::optional<double> optionalNumber(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<QString> optionalText(std::string_view key) const;

    // The value at `key`, which must be present (of any type, null included).
    const nlohmann::json& value(std::string_view key) const;
    std::string keyPath(std::string_view key) const;
    const std::string& path() const { return path_; }

private:
    // The value at `key`, or nullptr when the key is absent or holds null.
    const nlohmann::json* present(std::string_view key) const;

    const nlohmann::json& object_;
    std::string path_;
};

// The same conversions for a value named by `path` (an array element, say).
double jsonNumber(const nlohmann::json& value, const std::string& path);
std::int64_t jsonInteger(const nlohmann::json& value, const std::string& path);
std::string jsonString(const nlohmann::json& value, const std::string& path);

} // namespace vaskel
