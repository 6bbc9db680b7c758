/*
 * Turns parsed JSON into typed values, or into a CodingError whose message names the key path at
 * fault. JsonObject refers to one object and carries its dotted path. Each typed accessor looks
 * the key up through value(), which throws for a missing key, then passes the value and keyPath to
 * the free converters jsonNumber, jsonInteger and jsonString, which throw for a wrong type. Nested
 * objects and map entries extend the path, so an error deep in the document names its full path.
 * The optional accessors go through present(), which treats null like an absent key.
 */
#include "base/json_decoding.h"

#include "base/coding_error.h"
#include "base/machine_number.h"

#include <cmath>
#include <limits>

namespace vaskel {
namespace {

[[noreturn]] void throwWrongType(const std::string& path, std::string_view expected, const nlohmann::json& found)
{
    // The found type is named by the library's type_name, such as "string" or "null".
    throw CodingError("The value of \"" + path + "\" must be " + std::string(expected) + ", not "
                      + std::string(found.type_name()) + ".");
}

std::string shownPath(const std::string& path)
{
    // Used where the whole document is meant, so an error at the top level reads "missing in the
    // document".
    return path.empty() ? "the document" : path;
}

} // namespace

nlohmann::json parseJson(std::string_view text)
{
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Syntax errors and numbers beyond the range of a double alike.
        // The library's text names the byte position and what was expected there.
        const std::string message = error.what();
        // Everything up to and including the first "] " is dropped; a message without that marker
        // is kept whole.
        const auto start = message.find("] ");
        throw CodingError("The data is not valid JSON: "
                          + (start == std::string::npos ? message : message.substr(start + 2)));
    }
}

double jsonNumber(const nlohmann::json& value, const std::string& path)
{
    if (!value.is_number()) {
        throwWrongType(path, "a number", value);
    }
    // Integer and unsigned JSON numbers convert here too, rounding to the nearest double beyond
    // 2^53.
    return value.get<double>();
}

std::int64_t jsonInteger(const nlohmann::json& value, const std::string& path)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // Unsigned values up to 2^63 - 1 fit; 9223372036854775808 falls through to the "does not
        // fit" error.
        if (unsignedValue <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::int64_t(unsignedValue);
        }
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exactly representable; every integral double below it fits.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -0x1p63 && d < 0x1p63) {
            return static_cast<std::int64_t>(d);
        }
        throw CodingError("The value of \"" + path + "\" must be an integer, not " + shortestNumberText(d) + ".");
    } else {
        throwWrongType(path, "an integer", value);
    }
    // Reached only by an unsigned value above the int64 maximum; every other branch returns or
    // throws.
    throw CodingError("The value of \"" + path + "\" does not fit a 64-bit integer.");
}

std::string jsonString(const nlohmann::json& value, const std::string& path)
{
    if (!value.is_string()) {
        throwWrongType(path, "a string", value);
    }
    return value.get<std::string>();
}

JsonObject::JsonObject(const nlohmann::json& value, std::string path)
    : object_(value), path_(std::move(path))
{
    if (!object_.is_object()) {
        // Unlike shownPath, this message puts a non-empty path in quotes.
        throw CodingError("The value of " + (path_.empty() ? std::string("the document") : "\"" + path_ + "\"")
                          + " must be an object, not " + std::string(object_.type_name()) + ".");
    }
}

std::string JsonObject::keyPath(std::string_view key) const
{
    // Top-level keys have no prefix: the document's key "items" gives "items", and key "width" of
    // object "size" gives "size.width".
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string JsonObject::elementPath(std::string_view key, std::size_t index) const
{
    // Element 2 of key "items" gives "items[2]".
    return keyPath(key) + "[" + std::to_string(index) + "]";
}

bool JsonObject::contains(std::string_view key) const
{
    // A key that holds null counts as contained.
    return object_.find(key) != object_.end();
}

const nlohmann::json& JsonObject::value(std::string_view key) const
{
    const auto found = object_.find(key);
    if (found == object_.end()) {
        throw CodingError("The key \"" + std::string(key) + "\" is missing in " + shownPath(path_) + ".");
    }
    return *found;
}

double JsonObject::number(std::string_view key) const
{
    return jsonNumber(value(key), keyPath(key));
}

std::int64_t JsonObject::integer(std::string_view key) const
{
    return jsonInteger(value(key), keyPath(key));
}

bool JsonObject::boolean(std::string_view key) const
{
    const nlohmann::json& found = value(key);
    if (!found.is_boolean()) {
        throwWrongType(keyPath(key), "true or false", found);
    }
    return found.get<bool>();
}

std::string JsonObject::string(std::string_view key) const
{
    return jsonString(value(key), keyPath(key));
}

QString JsonObject::text(std::string_view key) const
{
    return QString::fromStdString(string(key));
}

JsonObject JsonObject::object(std::string_view key) const
{
    // The child refers to the same document node, so it too must not outlive the document.
    return JsonObject(value(key), keyPath(key));
}

std::map<QString, QString> JsonObject::textMap(std::string_view key) const
{
    const JsonObject map = object(key);
    std::map<QString, QString> texts;
    // Entries are read in the object's own order; the first value that is not a string throws,
    // naming its own path, before any later entry is read.
    for (const auto& [name, value] : map.object_.items()) {
        texts.emplace(QString::fromStdString(name), QString::fromStdString(jsonString(value, map.keyPath(name))));
    }
    return texts;
}

const nlohmann::json& JsonObject::array(std::string_view key) const
{
    const nlohmann::json& found = value(key);
    if (!found.is_array()) {
        throwWrongType(keyPath(key), "an array", found);
    }
    return found;
}

const nlohmann::json* JsonObject::present(std::string_view key) const
{
    const auto found = object_.find(key);
    // Null is treated as absent here, although value() and contains() accept it.
    return found == object_.end() || found->is_null() ? nullptr : &*found;
}

std::optional<double> JsonObject::optionalNumber(std::string_view key) const
{
    const auto* found = present(key);
    // A present value of the wrong type still throws; only an absent key or null gives nothing.
    return found ? std::optional(jsonNumber(*found, keyPath(key))) : std::nullopt;
}

std::optional<std::int64_t> JsonObject::optionalInteger(std::string_view key) const
{
    const auto* found = present(key);
    return found ? std::optional(jsonInteger(*found, keyPath(key))) : std::nullopt;
}

std::optional<std::string> JsonObject::optionalString(std::string_view key) const
{
    const auto* found = present(key);
    return found ? std::optional(jsonString(*found, keyPath(key))) : std::nullopt;
}

std::optional<QString> JsonObject::optionalText(std::string_view key) const
{
    const auto found = optionalString(key);
    return found ? std::optional(QString::fromStdString(*found)) : std::nullopt;
}

} // namespace vaskel
