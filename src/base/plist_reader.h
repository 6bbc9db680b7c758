// Reading XML property lists (the application information file, printer reports).
#pragma once

#include "base/reference_date.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vaskel {

class PlistValue;
using PlistDictionary = std::map<QString, PlistValue>;
using PlistArray = std::vector<PlistValue>;

// One value of a property list: a dictionary, an array, a string, an integer, a real, a boolean,
// a date or data.
class PlistValue {
public:
    using Storage = std::variant<PlistDictionary, PlistArray, QString, std::int64_t, double, bool,
                                 ReferenceDate, QByteArray>;

    PlistValue() = default;
    template <typename T>
    PlistValue(T value) : storage_(std::move(value)) {}

    template <typename T>
    bool holds() const { return std::holds_alternative<T>(storage_); }
    // Returns the value when it is of type T, otherwise nullptr.
    template <typename T>
    const T* get() const { return std::get_if<T>(&storage_); }

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

// Parses an XML property list document (<plist version="1.0"> holding one value). Elements:
// dict (key/value pairs; a key repeated in one dict is an error), array, string, integer
// (decimal, optionally signed, 64-bit), real (decimal or exponent notation, "nan", "inf"),
// true, false, date (ISO 8601 UTC "YYYY-MM-DDTHH:MM:SSZ"), data (base64, white space allowed).
// A DOCTYPE that declares entities and containers nested deeper than 512 levels are refused.
// Any malformed or unknown content throws CodingError with a message naming the problem and its
// line.
PlistValue readPlist(const QByteArray& xml);

} // namespace vaskel
