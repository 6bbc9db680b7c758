// Writing JSON records the same way every time: keys sorted by their bytes, integers as integers,
// doubles in their shortest round-trip form, text as raw UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace vaskel {

struct JsonWriteOptions {
    // Pretty: every member and element on its own line, indented by two spaces per level, objects
    // as "key" : value. Compact: no white space at all.
    bool pretty = true;
    // Writes "/" as "\/" (some of our files have always done so; readers accept both forms).
    bool escapeSlashes = false;
};

// Writes `value`. Object keys come out sorted by bytes; integer numbers as integers; floating-point
// numbers as the shortest text that reads back to the same bits (negative zero as "-0.0", which
// readers keep apart from an integer zero); strings as UTF-8 with '"', '\' and control characters
// escaped. Empty objects and arrays are "{}" and "[]". No trailing newline.
//
// Throws CodingError for NaN or an infinity (JSON has no such numbers, and a file holding a
// substitute could not be read back as written) and for strings that are not valid UTF-8.
std::string writeJson(const nlohmann::json& value, const JsonWriteOptions& options = {});

} // namespace vaskel
