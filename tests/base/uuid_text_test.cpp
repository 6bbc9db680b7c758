/*
 * Checks the UUID text helpers. uuidText writes the bare hyphenated form in upper case,
 * lowercaseUuidText writes it in lower case, and parseUuidText reads that one form back in either
 * case, refusing any other. One fixed sample and 100 random UUIDs check that writing and reading
 * agree.
 */
#include "base/uuid_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using vaskel::lowercaseUuidText;
using vaskel::parseUuidText;
using vaskel::uuidText;

namespace {

constexpr std::string_view upperText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Built from braced lower-case text, so upperText must be the same UUID in its bare upper-case
// form.
const QUuid sample = QUuid::fromString(QLatin1StringView("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));

} // namespace

TEST(UuidText, WritesUpperCaseWithoutBracesAndLowerCaseOnRequest)
{
    EXPECT_EQ(uuidText(sample), upperText);
    EXPECT_EQ(lowercaseUuidText(sample), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // The null QUuid is written as all zeros, not refused.
    EXPECT_EQ(uuidText(QUuid()), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidText, WrittenTextReadsBackAsTheSameUuid)
{
    for (int i = 0; i < 100; ++i) {
        const QUuid uuid = QUuid::createUuid();
        EXPECT_EQ(parseUuidText(uuidText(uuid)), uuid);
        EXPECT_EQ(parseUuidText(lowercaseUuidText(uuid)), uuid);
    }
}

TEST(UuidText, ReadsOnlyTheBareHyphenatedForm)
{
    // Replacing the last character with NUL keeps the length at 36, so only the bad character can
    // cause the refusal.
    std::string withNul(upperText);
    withNul.back() = '\0';
    struct Case { std::string_view text; std::optional<QUuid> uuid; };
    for (auto [text, uuid] : {
             Case{upperText, sample},
             {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", sample},
             {"e621E1F8-c36C-495a-93Fc-0c247A3E6E5f", sample},
             {"00000000-0000-0000-0000-000000000000", QUuid()},
             {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", std::nullopt},
             {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt},
             {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", std::nullopt},
             {"E621E1F-8C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {"E621E1F8C-36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {"E621E1F8-C36C-495A-93FC0-C247A3E6E5F", std::nullopt},
             {"E621E1F80C36C0495A093FC00C247A3E6E5F", std::nullopt},
             {"E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt},
             {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {"+621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {" E621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {"E621E1F8-C36C-495A-93FC-0C247A3E6E5 ", std::nullopt},
             {withNul, std::nullopt},
             {"urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
             {"", std::nullopt},
         }) {
        // Every case has its expected value, so accepting a malformed string and refusing a valid
        // one both fail.
        EXPECT_EQ(parseUuidText(text), uuid) << text;
    }
}
