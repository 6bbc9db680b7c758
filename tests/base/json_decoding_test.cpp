/*
 * Tests parseJson and JsonObject: typed getters, optional getters that treat a missing key or null
 * as absent, and the CodingError messages. Messages name the failing key by a dotted path with
 * array indices. A nested element is read by wrapping it in a JsonObject with the path from
 * elementPath, so its errors carry that prefix.
 */
#include "base/coding_error.h"
#include "base/json_decoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

namespace vaskel {
namespace {

using ::testing::HasSubstr;
using namespace Qt::StringLiterals;

TEST(JsonDecoding, ReadsTypedValuesAndIgnoresUnknownKeys)
{
    const auto document = parseJson(R"({"n": 210, "d": 2.5, "i": 3000.0, "s": "画", "b": false,
                                        "o": {"k": 1}, "a": [1, 2], "extra": [{}], "null": null})");
    const JsonObject object(document);
    EXPECT_EQ(object.number("n"), 210.0);
    EXPECT_EQ(object.number("d"), 2.5);
    // 3000.0 is written with a fraction but has a whole value, so integer accepts it.
    EXPECT_EQ(object.integer("i"), 3000);
    EXPECT_EQ(object.text("s"), QString::fromUtf8("画"));
    EXPECT_FALSE(object.boolean("b"));
    EXPECT_EQ(object.object("o").integer("k"), 1);
    EXPECT_EQ(object.array("a").size(), 2u);
    EXPECT_EQ(object.optionalNumber("missing"), std::nullopt);
    // null counts as absent for optional getters, but a present value of the wrong type still
    // throws, as the "n" case below shows.
    EXPECT_EQ(object.optionalNumber("null"), std::nullopt);
    EXPECT_EQ(object.optionalInteger("n"), 210);
}

TEST(JsonDecoding, FailuresNameTheKeyByItsPath)
{
    // 18446744073709551615 is 2^64 − 1, which the test expects integer to reject as not fitting.
    const auto document = parseJson(R"({"items": [{"w": 1}, {"w": 3000.5, "t": 7, "big": 18446744073709551615}],
                                        "n": "60", "b": 1})");
    const JsonObject root(document);
    // elementPath("items", 1) gives the prefix that shows as items[1] in the messages below.
    const JsonObject second(root.array("items")[1], root.elementPath("items", 1));
    struct Case { std::function<void()> read; const char* message; };
    // A missing key names its container, or "the document" at the root. A wrong value names the
    // full path and either the value, for a fraction where an integer is wanted, or the JSON type
    // found.
    const Case cases[] = {
        {[&] { root.number("missing"); }, "The key \"missing\" is missing in the document."},
        {[&] { second.number("h"); }, "The key \"h\" is missing in items[1]."},
        {[&] { second.integer("w"); }, "The value of \"items[1].w\" must be an integer, not 3000.5."},
        {[&] { second.integer("big"); }, "The value of \"items[1].big\" does not fit a 64-bit integer."},
        {[&] { second.string("t"); }, "The value of \"items[1].t\" must be a string, not number."},
        {[&] { root.number("n"); }, "The value of \"n\" must be a number, not string."},
        {[&] { root.boolean("b"); }, "The value of \"b\" must be true or false, not number."},
        {[&] { root.optionalNumber("n"); }, "The value of \"n\" must be a number, not string."},
        {[&] { root.object("items"); }, "The value of \"items\" must be an object, not array."},
        {[&] { JsonObject{nlohmann::json::array()}; }, "The value of the document must be an object, not array."},
    };
    for (const auto& [read, message] : cases) {
        EXPECT_EQ(thrownMessage<CodingError>(read), message);
    }
}

TEST(JsonDecoding, TextMapReadsAnObjectOfStrings)
{
    const auto document = parseJson(R"({"sizes": {"A1": "24 × 36", "画": "", "B": "x"}, "empty": {},
                                        "outer": {"bad": {"A": "a", "B": 2}}, "list": ["a"], "null": {"A": null}})");
    const JsonObject root(document);
    // Keys with non-ASCII text and empty values are kept, and the result is a map ordered by
    // QString.
    EXPECT_EQ(root.textMap("sizes"), (std::map<QString, QString>{{"A1", u"24 × 36"_s}, {u"画"_s, ""}, {"B", "x"}}));
    EXPECT_TRUE(root.textMap("empty").empty());
    struct Case { std::function<void()> read; const char* message; };
    // Errors inside a text map extend the path by the entry's key, as in outer.bad.B; a null entry
    // is not a string.
    const Case cases[] = {
        {[&] { root.object("outer").textMap("bad"); }, "The value of \"outer.bad.B\" must be a string, not number."},
        {[&] { root.textMap("null"); }, "The value of \"null.A\" must be a string, not null."},
        {[&] { root.textMap("list"); }, "The value of \"list\" must be an object, not array."},
        {[&] { root.textMap("missing"); }, "The key \"missing\" is missing in the document."},
    };
    for (const auto& [read, message] : cases) {
        EXPECT_EQ(thrownMessage<CodingError>(read), message);
    }
}

TEST(JsonDecoding, MalformedTextIsACodingError)
{
    // Refused: empty or truncated text, a missing value, trailing text, an invalid UTF-8 byte, a
    // NaN literal, and a number that overflows a double.
    for (const char* text : {"", "{", "{\"a\":}", "{\"a\":1} x", "{\"a\":\"\xff\"}", "[NaN]", "{\"a\":1e400}"}) {
        EXPECT_THAT(thrownMessage<CodingError>([&] { parseJson(text); }), HasSubstr("The data is not valid JSON")) << text;
    }
}

} // namespace
} // namespace vaskel
