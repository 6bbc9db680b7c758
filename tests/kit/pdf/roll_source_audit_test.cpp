/*
 * Checks how RollSourceAudit converts to JSON and back. A fully filled audit must survive being
 * written and parsed again, whether or not it has the optional profile digest. Source text that is
 * not a URL must also be kept as written. Each required key, when missing or of the wrong type,
 * must raise a CodingError with the exact message shown.
 */
#include "kit/pdf/roll_source_audit.h"

#include "base/coding_error.h"
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include "thrown_message.h"

namespace vaskel {
namespace {

RollSourceAudit audit()
{
    // Every field is filled, and the path holds spaces and non-ASCII characters so the URL needs
    // percent-encoding.
    return {
        .artworkID = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")),
        .sourceURL = *FileURL::fromPath("/art/画 作.tif"),
        .sourceProfileName = QStringLiteral("Adobe RGB (1998)"),
        .sourceProfileSHA256 = QStringLiteral("ab").repeated(32),
        .pixelWidth = 12000,
        .pixelHeight = 9000,
        .renderedBitsPerComponent = 16,
        .renderedColorModel = QStringLiteral("CMYK"),
    };
}

RollSourceAudit read(const nlohmann::json& document)
{
    return RollSourceAudit::fromJson(JsonObject(document));
}

TEST(RollSourceAudit, JsonRoundTripsWithAndWithoutTheProfileDigest)
{
    RollSourceAudit untagged = audit();
    untagged.sourceProfileSHA256.reset();
    for (const RollSourceAudit& original : {audit(), untagged}) {
        // Pretty output with escaped slashes must still parse back to an equal audit.
        const nlohmann::json document = parseJson(writeJson(original.toJson(), {.pretty = true, .escapeSlashes = true}));
        EXPECT_EQ(read(document), original);
        // The digest key is written only when the digest has a value.
        EXPECT_EQ(document.contains("sourceProfileSHA256"), original.sourceProfileSHA256.has_value());
    }
    // The UUID is written in upper case without braces.
    EXPECT_EQ(audit().toJson().at("artworkID"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The path is written as a file URL with its UTF-8 bytes and spaces percent-encoded.
    EXPECT_EQ(audit().toJson().at("sourceURL"), "file:///art/%E7%94%BB%20%E4%BD%9C.tif");
}

TEST(RollSourceAudit, ASourceTextThatIsNoURLIsKeptAsRead)
{
    nlohmann::json document = audit().toJson();
    document["sourceURL"] = "/art/a b.tif";
    const RollSourceAudit read = RollSourceAudit::fromJson(JsonObject(document));
    EXPECT_FALSE(read.sourceURL.isLocalFile());
    // The text is written back out exactly as it was read.
    EXPECT_EQ(read.toJson(), document);
}

TEST(RollSourceAudit, EveryOtherKeyIsRequiredAndTyped)
{
    // Every key except sourceProfileSHA256, which may be left out.
    for (const char* key : {"artworkID", "sourceURL", "sourceProfileName", "pixelWidth", "pixelHeight",
                            "renderedBitsPerComponent", "renderedColorModel"}) {
        nlohmann::json document = audit().toJson();
        document.erase(key);
        EXPECT_EQ(thrownMessage<CodingError>([&] { read(document); }), "The key \"" + std::string(key) + "\" is missing in the document.");
    }
    struct Case { const char* key; nlohmann::json value; const char* failure; };
    const Case cases[] = {
        {"artworkID", "not-a-uuid", "The value of \"artworkID\" is not a UUID: \"not-a-uuid\"."},
        {"sourceURL", 7, "The value of \"sourceURL\" must be a string, not number."},
        {"pixelWidth", 1.5, "The value of \"pixelWidth\" must be an integer, not 1.5."},
        {"sourceProfileSHA256", 7, "The value of \"sourceProfileSHA256\" must be a string, not number."},
    };
    for (const auto& [key, value, failure] : cases) {
        nlohmann::json document = audit().toJson();
        document[key] = value;
        EXPECT_EQ(thrownMessage<CodingError>([&] { read(document); }), failure) << key;
    }
}

} // namespace
} // namespace vaskel
