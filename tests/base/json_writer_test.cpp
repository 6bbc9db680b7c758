/*
 * Tests writeJson on nlohmann::json values. The default pretty form sorts keys by byte, indents by
 * two spaces and puts " : " between key and value; {.pretty = false} gives the compact form. The
 * tests also cover escaping, number text that parseJson reads back bit for bit, and a CodingError
 * for non-finite numbers and invalid UTF-8.
 */
#include "base/coding_error.h"
#include "base/json_decoding.h"
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vaskel {
namespace {

TEST(JsonWriter, PrettyFormSortsKeysByBytesAndIndentsByTwo)
{
    const auto value = nlohmann::json::parse(R"({"b": [1, {"z": true, "a": null}], "a": {}, "é": [], "Z": "x"})");
    // "Z" (0x5A) sorts before "a" (0x61), and "é", whose first UTF-8 byte is above 0x7F, sorts
    // last; empty containers stay on one line as {} and [].
    EXPECT_EQ(writeJson(value),
              "{\n"
              "  \"Z\" : \"x\",\n"
              "  \"a\" : {},\n"
              "  \"b\" : [\n"
              "    1,\n"
              "    {\n"
              "      \"a\" : null,\n"
              "      \"z\" : true\n"
              "    }\n"
              "  ],\n"
              "  \"é\" : []\n"
              "}");
}

TEST(JsonWriter, CompactFormHasNoWhiteSpace)
{
    const auto value = nlohmann::json::parse(R"({"b": [1, 2.5], "a": "x y"})");
    EXPECT_EQ(writeJson(value, {.pretty = false}), R"({"a":"x y","b":[1,2.5]})");
}

TEST(JsonWriter, EscapesOnlyWhatJsonNeedsAndSlashesOnRequest)
{
    const nlohmann::json value = std::string("a/\"\\\b\f\n\r\t\x01\x1f 画");
    EXPECT_EQ(writeJson(value), R"("a/\"\\\b\f\n\r\t\u0001\u001f 画")");
    EXPECT_EQ(writeJson(value, {.escapeSlashes = true}), R"("a\/\"\\\b\f\n\r\t\u0001\u001f 画")");
}

TEST(JsonWriter, NumbersKeepTheirKindAndReadBackBitIdentical)
{
    struct Case { nlohmann::json value; const char* text; };
    // The integer uint64 maximum stays exact. The whole double 60.0 prints as "60", while negative
    // zero prints "-0.0" so its sign survives.
    const Case cases[] = {
        {60, "60"},
        {-7, "-7"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {60.0, "60"},
        {0.1 + 0.2, "0.30000000000000004"},
        {13.333333333333334, "13.333333333333334"},
        {-0.0, "-0.0"},
        {1e17, "1e+17"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases) {
        const std::string written = writeJson(value);
        EXPECT_EQ(written, text);
        const auto document = parseJson("{\"v\":" + written + "}");
        // memcmp compares the bits, which tells -0.0 from 0.0 where == would not.
        if (value.is_number_float()) {
            const double original = value.get<double>();
            const double read = JsonObject(document).number("v");
            EXPECT_EQ(std::memcmp(&original, &read, sizeof(double)), 0) << text;
        }
    }
}

TEST(JsonWriter, RefusesWhatCannotBeReadBack)
{
    for (const nlohmann::json& value : {nlohmann::json(NAN), nlohmann::json(INFINITY), nlohmann::json(-INFINITY),
                                        nlohmann::json{{"a", {1.0, NAN}}}}) {
        EXPECT_THROW(writeJson(value), CodingError) << value.dump();
    }
    // Byte strings that are not valid UTF-8 are refused instead of being written.
    for (const char* text : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        EXPECT_THROW(writeJson(nlohmann::json(std::string(text))), CodingError) << text;
    }
}

} // namespace
} // namespace vaskel
