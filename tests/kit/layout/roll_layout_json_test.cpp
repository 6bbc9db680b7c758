/*
 * Exercises RollLayout's JSON reading and writing: text is parsed with parseJson and read through
 * RollLayout::fromJson, then written with toJson and writeJson. Read errors surface as CodingError
 * messages that name the missing or mistyped key with its items[i] path. Width is checked both
 * when reading and when writing, while schemaVersion 2 is accepted by reading and reported by
 * exportValidationError. Round trips must reproduce every double bit for bit and the text itself,
 * and malformed source texts are kept as they are.
 */
#include "base/coding_error.h"
#include "base/json_writer.h"
#include "base/uuid_text.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cmath>
#include <cstring>

namespace vaskel {
namespace {

using testing::artwork;
using testing::layout;

// A valid artwork whose title holds non-ASCII characters and a space; its sourceURL is the
// percent-encoded file URL of that name, so reading must decode the path.
const char* const artworkJson = R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
    "sourceURL": "file:///Users/a/%E7%94%BB%20%E4%BD%9C.jpg", "title": "画 作.jpg", "pixelWidth": 3000,
    "pixelHeight": 2000, "originalWidthInches": 10, "originalHeightInches": 6.666666666666667, "widthInches": 20,
    "xInches": 0, "yInches": 12.5, "rotationQuarterTurns": 0})";

RollLayout read(const std::string& text)
{
    return RollLayout::fromJson(JsonObject(parseJson(text)));
}

// Compares the stored bytes rather than the values, so -0.0 differs from 0.0 where == would call
// them equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

TEST(RollLayoutJson, ReadsArtworksAndDefaultsTheWidth)
{
    // The unknown key "extra" is ignored, and the missing widthInches falls back to 60.
    const RollLayout roll = read(std::string(R"({"schemaVersion": 1, "extra": true, "items": [)") + artworkJson + "]}");
    EXPECT_EQ(roll.widthInches, 60);
    ASSERT_EQ(roll.items.size(), 1u);
    const RollArtwork& item = roll.items[0];
    // The lower-case id from the JSON prints back in upper case without braces.
    EXPECT_EQ(uuidText(item.id), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(item.sourceURL.path(), std::filesystem::path("/Users/a/画 作.jpg"));
    EXPECT_EQ(item.title, QString::fromUtf8("画 作.jpg"));
    EXPECT_EQ(item.pixelWidth, 3000);
    EXPECT_EQ(item.yInches, 12.5);
}

TEST(RollLayoutJson, WidthIsCheckedWhenReadAndWritten)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string widthMessage = "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders.";
    struct Case { const char* json; std::string failure; };
    // Width must be above 5 and at most 60, so 5 itself and 60.0000001 both fail. The
    // schemaVersion 2 case expects thrownMessage's no-error result, because the version is judged
    // later by exportValidationError.
    const Case cases[] = {
        {R"({"schemaVersion": 1, "items": [], "widthInches": 5})", widthMessage},
        {R"({"schemaVersion": 1, "items": [], "widthInches": 60.0000001})", widthMessage},
        {R"({"schemaVersion": 1, "items": [], "widthInches": null})", "The value of \"widthInches\" must be a number, not null."},
        {R"({"schemaVersion": 1, "items": [], "widthInches": "60"})", "The value of \"widthInches\" must be a number, not string."},
        {R"({"items": []})", "The key \"schemaVersion\" is missing in the document."},
        {R"({"schemaVersion": 1})", "The key \"items\" is missing in the document."},
        {R"({"schemaVersion": 2, "items": [], "widthInches": 42.5})", "no error"},
    };
    for (const auto& [json, failure] : cases) {
        EXPECT_EQ(thrownMessage<CodingError>([&] { read(json); }), failure) << json;
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // A NaN width is refused on writing too, here with the message in Simplified Chinese.
    EXPECT_EQ(thrownMessage<CodingError>([] { layout({}, NAN).toJson(); }),
              "卷布宽度必须是大于 5 且不超过 60 的有效英寸数值，才能保留两侧各 2.5 英寸白边。");
    EXPECT_EQ(read(R"({"schemaVersion": 2, "items": []})").exportValidationError(), QString::fromUtf8("卷纸画板版本不受支持。"));
}

TEST(RollLayoutJson, ArtworkFieldsAreRequiredAndTyped)
{
    // Removing each of the eleven artwork keys in turn must fail with that key named under
    // items[0].
    for (const char* key : {"id", "sourceURL", "title", "pixelWidth", "pixelHeight", "originalWidthInches",
                            "originalHeightInches", "widthInches", "xInches", "yInches", "rotationQuarterTurns"}) {
        nlohmann::json document = nlohmann::json::parse(std::string(R"({"schemaVersion": 1, "items": [)") + artworkJson + "]}");
        document["items"][0].erase(key);
        EXPECT_EQ(thrownMessage<CodingError>([&] { RollLayout::fromJson(JsonObject(document)); }),
                  "The key \"" + std::string(key) + "\" is missing in items[0].");
    }
    struct Case { const char* key; nlohmann::json value; const char* failure; };
    // A fractional pixel count, a braced UUID, a null string and a numeric title are each
    // rejected; mistyped values are described by their JSON type name, while the non-integer and
    // the bad UUID are quoted by value.
    const Case cases[] = {
        {"pixelWidth", 3000.5, "The value of \"items[0].pixelWidth\" must be an integer, not 3000.5."},
        {"id", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", "The value of \"items[0].id\" is not a UUID: \"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}\"."},
        {"sourceURL", nullptr, "The value of \"items[0].sourceURL\" must be a string, not null."},
        {"title", 7, "The value of \"items[0].title\" must be a string, not number."},
    };
    for (const auto& [key, value, failure] : cases) {
        nlohmann::json document = nlohmann::json::parse(std::string(R"({"schemaVersion": 1, "items": [)") + artworkJson + "]}");
        document["items"][0][key] = value;
        EXPECT_EQ(thrownMessage<CodingError>([&] { RollLayout::fromJson(JsonObject(document)); }), failure) << key;
    }
}

// One damaged reference must not lose the whole saved roll: the file reads, writes back
// unchanged, and the artwork rule names the artwork whose source is no local file URL.
TEST(RollLayoutJson, SourceTextsThatAreNoLocalFileURLAreKeptAndReportedByTheArtworkRule)
{
    for (const char* text : {"/art/a.jpg", "file:///art/a b.jpg", "file:///art/a%ZZ.jpg", "", "https://example.com/a.jpg"}) {
        SCOPED_TRACE(text);
        nlohmann::json document = nlohmann::json::parse(std::string(R"({"schemaVersion": 1, "items": [)") + artworkJson + "]}");
        document["items"][0]["sourceURL"] = text;
        const RollLayout roll = RollLayout::fromJson(JsonObject(document));
        // The text survives reading unchanged, and writing it back yields the same string.
        EXPECT_EQ(roll.items.at(0).sourceURL.string(), text);
        EXPECT_EQ(parseJson(writeJson(roll.toJson()))["items"][0]["sourceURL"], text);
        {
            const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
            // The error names the artwork by its title followed by a full-width colon, in both
            // languages.
            EXPECT_EQ(roll.exportValidationError(), QString::fromUtf8("画 作.jpg：Artwork must reference a local source image file."));
        }
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(roll.exportValidationError(), QString::fromUtf8("画 作.jpg：作品必须引用本地原图文件。"));
    }
}

TEST(RollLayoutJson, WrittenLayoutReadsBackBitIdentical)
{
    // Awkward doubles for decimal text: 0.1 + 0.2, negative zero, 13.333333333333334, 1e-300, 1e17
    // and the smallest subnormal 5e-324.
    RollArtwork first = artwork("画 作 1.jpg", 3000, 2000, 0.1 + 0.2, -0.0);
    first.widthInches = 13.333333333333334;
    first.rotationQuarterTurns = 3;
    RollArtwork second = artwork("B.png", 1, 1, 1e-300, 1e17);
    second.originalWidthInches = 5e-324;
    const RollLayout original = layout({first, second}, 42.5);

    const std::string text = writeJson(original.toJson());
    const RollLayout copy = read(text);
    // Equality alone would accept 0.0 for -0.0, so the loop below also compares the bits of every
    // inch field.
    EXPECT_EQ(copy, original);
    for (std::size_t i = 0; i < original.items.size(); ++i) {
        const RollArtwork& a = original.items[i];
        const RollArtwork& b = copy.items[i];
        for (auto field : {&RollArtwork::originalWidthInches, &RollArtwork::originalHeightInches,
                           &RollArtwork::widthInches, &RollArtwork::xInches, &RollArtwork::yInches}) {
            EXPECT_TRUE(sameBits(a.*field, b.*field)) << i;
        }
    }
    // Writing the copy again must give identical text, so the output is stable across round trips.
    EXPECT_EQ(writeJson(copy.toJson()), text);
    // The written sourceURL is percent-encoded, while the title keeps its raw UTF-8.
    EXPECT_NE(text.find("\"sourceURL\" : \"file:///art/%E7%94%BB%20%E4%BD%9C%201.jpg\""), std::string::npos);
    EXPECT_NE(text.find("\"title\" : \"画 作 1.jpg\""), std::string::npos);
}

TEST(RollLayoutJson, NonFiniteArtworkValuesCannotBeWritten)
{
    RollArtwork broken = artwork("A.jpg", 100, 100);
    broken.xInches = NAN;
    // A NaN x must make writing throw instead of producing a document.
    EXPECT_THROW(writeJson(layout({broken}).toJson()), CodingError);
}

} // namespace
} // namespace vaskel
