/*
 * Tests readPlist, which parses an XML property list into a PlistValue tree. render turns any
 * value into one line that shows its type, so each case compares one string. document wraps a body
 * in the XML declaration, DOCTYPE and plist element. The tables cover each value type, comments
 * and processing instructions, deep nesting, and malformed input. Each malformed input must raise
 * a CodingError whose message holds "property list, line " and the listed fragments.
 */
#include "base/plist_reader.h"

#include "base/coding_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <charconv>
#include <string>
#include <vector>

namespace vaskel {
namespace {

using testing::HasSubstr;

// std::to_chars writes the shortest text that reads back to the same double, and 32 chars fit any
// such result, including "inf" and "nan".
std::string numberText(double value)
{
    char buffer[32];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

// One line per value with its type, so a wrong type fails as clearly as a wrong value.
std::string render(const PlistValue& value)
{
    // Entries render in the order the dictionary gives them; the cases expect keys sorted, with
    // the empty key first.
    if (const auto* dictionary = value.get<PlistDictionary>()) {
        std::string text = "{";
        for (const auto& [key, item] : *dictionary) {
            text += key.toStdString() + "=" + render(item) + ";";
        }
        return text + "}";
    }
    if (const auto* array = value.get<PlistArray>()) {
        std::string text = "[";
        for (const auto& item : *array) {
            text += render(item) + ",";
        }
        return text + "]";
    }
    if (const auto* string = value.get<QString>()) {
        return "\"" + string->toStdString() + "\"";
    }
    if (const auto* integer = value.get<std::int64_t>()) {
        return "int " + std::to_string(*integer);
    }
    if (const auto* real = value.get<double>()) {
        return "real " + numberText(*real);
    }
    if (const auto* boolean = value.get<bool>()) {
        return *boolean ? "true" : "false";
    }
    if (const auto* date = value.get<ReferenceDate>()) {
        return "date " + numberText(date->secondsSinceReferenceDate());
    }
    // Data is the type left after all the checks above; its bytes render as lower-case hex.
    return "data " + value.get<QByteArray>()->toHex().toStdString();
}

QByteArray document(const std::string& body)
{
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n" + body + "\n</plist>\n");
}

TEST(PlistReader, WellFormedValues)
{
    struct Case { std::string body; std::string expected; };
    // Entity and character references expand, CDATA joins the text, and string whitespace stays as
    // written. Integers allow surrounding whitespace and "+" across the full int64 range. Reals
    // take "+.5", overflow to inf and accept NaN and inf words in any case. Dates count seconds
    // from 2001-01-01T00:00:00Z: 1970 is 11323 days earlier, 11323 × 86400 = 978307200. Base64
    // skips whitespace and accepts missing padding.
    const std::vector<Case> cases = {
        {"<string>Roll &amp; sheet &#x2014; 60&quot;</string>", "\"Roll & sheet \u2014 60\"\""},
        {"<string>  Gr\u00f6\u00dfe\n</string>", "\"  Gr\u00f6\u00dfe\n\""},
        {"<string><![CDATA[a<b]]>c</string>", "\"a<bc\""},
        {"<string/>", "\"\""},
        {"<string></string>", "\"\""},
        {"<integer>0</integer>", "int 0"},
        {"<integer> +42\n</integer>", "int 42"},
        {"<integer>-9223372036854775808</integer>", "int -9223372036854775808"},
        {"<integer>9223372036854775807</integer>", "int 9223372036854775807"},
        {"<real>60</real>", "real 60"},
        {"<real>-2.5e-3</real>", "real -0.0025"},
        {"<real>0.1</real>", "real 0.1"},
        {"<real>+.5</real>", "real 0.5"},
        {"<real>1e999</real>", "real inf"},
        {"<real>NaN</real>", "real nan"},
        {"<real>inf</real>", "real inf"},
        {"<real>-INF</real>", "real -inf"},
        {"<true/>", "true"},
        {"<false/>", "false"},
        {"<true> </true>", "true"},
        {"<date>2001-01-01T00:00:00Z</date>", "date 0"},
        {"<date>2000-12-31T23:59:59Z</date>", "date -1"},
        {"<date>1970-01-01T00:00:00Z</date>", "date -978307200"},
        {"<date>2024-02-29T12:34:56Z</date>", "date 730902896"},
        {"<date>0001-01-01T00:00:00Z</date>", "date -63113904000"},
        {"<date>9999-12-31T23:59:59Z</date>", "date 252423993599"},
        {"<data>AAEC//4=</data>", "data 000102fffe"},
        {"<data>\n\tAA\n  EC/\r\n/4=\n</data>", "data 000102fffe"},
        {"<data>QUI</data>", "data 4142"},
        {"<data/>", "data "},
        {"<dict/>", "{}"},
        {"<dict>\n</dict>", "{}"},
        {"<array/>", "[]"},
        {"<!-- before --><array><?pi x?><integer>1</integer><!-- between -->\n<false/></array><!-- after -->",
         "[int 1,false,]"},
        {"<dict><key>b</key><integer>2</integer><key>a</key><string>x</string><key></key><true/></dict>",
         "{=true;a=\"x\";b=int 2;}"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(render(readPlist(document(body))), expected);
    }
}

TEST(PlistReader, DocumentWithoutDeclarations)
{
    // A bare plist element without an XML declaration or DOCTYPE is accepted.
    EXPECT_EQ(render(readPlist("<plist><true/></plist>")), "true");
}

TEST(PlistReader, NestedDocumentWithEveryType)
{
    // Nests dictionaries and arrays several levels deep and holds every value type, including
    // empty containers.
    const QByteArray xml = document(R"(<dict>
    <key>CFBundleName</key>
    <string>Tolve Print Vaskel</string>
    <key>queues</key>
    <array>
        <dict>
            <key>name</key>
            <string>Roll60</string>
            <key>widthInches</key>
            <real>60</real>
            <key>copies</key>
            <integer>1</integer>
            <key>online</key>
            <true/>
            <key>checked</key>
            <date>2025-06-01T08:30:00Z</date>
            <key>profile</key>
            <data>
                SUNDIA==
            </data>
            <key>trays</key>
            <array>
                <array/>
                <dict/>
                <false/>
            </array>
        </dict>
    </array>
</dict>)");
    // The date is 8917 days after 2001-01-01 plus 8.5 hours: 8917 × 86400 + 30600 = 770459400.
    // Keys in each dictionary render sorted.
    EXPECT_EQ(render(readPlist(xml)),
              "{CFBundleName=\"Tolve Print Vaskel\";queues=[{checked=date 770459400;copies=int 1;"
              "name=\"Roll60\";online=true;profile=data 49434320;trays=[[],{},false,];widthInches=real 60;},];}");
}

TEST(PlistReader, MalformedDocumentsNameTheProblemAndLine)
{
    struct Case { std::string xml; std::vector<std::string> fragments; };
    const auto plist = [](const std::string& body) { return document(body).toStdString(); };
    // 600 unclosed arrays; the depth limit of 512 is expected to fail the read.
    std::string deep;
    for (int i = 0; i < 600; ++i) {
        deep += "<array>";
    }
    const std::vector<Case> cases = {
        // Structure.
        {"", {"line 1", "malformed XML"}},
        {"<?xml version=\"1.0\"?>\n", {"malformed XML"}},
        {"<dict/>", {"line 1", "root element is not <plist>"}},
        {plist(""), {"line 5", "holds no value"}},
        {plist("<true/><false/>"), {"more than one value"}},
        {plist("<true/>") + "<plist/>", {"line 6", "malformed XML"}},
        {plist("hello"), {"line 4", "expected a value but found text \"hello\""}},
        {plist("<array>\n<true/>\nstray text\n</array>"), {"line 6", "\"stray text\""}},
        {plist("<array><string>x</array>"), {"line 4", "malformed XML"}},
        {plist("<float>1</float>"), {"unknown element <float>"}},
        {plist("<array><dict><Key>a</Key></dict></array>"), {"expected <key>", "<Key>"}},
        {plist("<dict><string>x</string></dict>"), {"expected <key>", "<string>"}},
        {plist("<dict>\n<key>CFBundleName</key><string>a</string>\n<key>CFBundleName</key><string>b</string>\n</dict>"),
         {"line 6", "\"CFBundleName\"", "repeated"}},
        {plist("<dict><key>orphan</key></dict>"), {"\"orphan\"", "no value"}},
        {plist("<dict><key>first</key><key>second</key><true/></dict>"), {"\"first\"", "no value"}},
        {plist("<dict><key>k</key>text</dict>"), {"\"text\""}},
        {plist("<dict><key><b/></key><true/></dict>"), {"<key> holds element <b>"}},
        {plist("<string>a<b/>c</string>"), {"<string> holds element <b>"}},
        {plist("<true>yes</true>"), {"<true> is not empty"}},
        {plist("<false><true/></false>"), {"<false> holds element <true>"}},
        {plist(deep), {"nested deeper than 512"}},
        // Entities must never expand beyond what the document spells out.
        {"<!DOCTYPE plist [<!ENTITY a \"xyz\">]><plist><string>&a;</string></plist>", {"entity declarations"}},
        {"<!DOCTYPE plist [<!ENTITY % p \"<!ENTITY a 'x'>\">]><plist><true/></plist>", {"entity declarations"}},
        {plist("<string>&external;</string>"), {"&external;"}},
        // Numbers.
        {plist("<integer>9223372036854775808</integer>"), {"\"9223372036854775808\" is out of range"}},
        {plist("<integer>-9223372036854775809</integer>"), {"out of range"}},
        {plist("<integer></integer>"), {"malformed integer"}},
        {plist("<integer>1.5</integer>"), {"malformed integer \"1.5\""}},
        {plist("<integer>0x10</integer>"), {"malformed integer"}},
        {plist("<integer>+-1</integer>"), {"malformed integer"}},
        {plist("<integer>1 2</integer>"), {"malformed integer"}},
        {plist("<real>1,5</real>"), {"malformed real \"1,5\""}},
        {plist("<real></real>"), {"malformed real"}},
        {plist("<real>0x1p3</real>"), {"malformed real"}},
        {plist("<real>1e</real>"), {"malformed real"}},
        {plist("<real>nan(1)</real>"), {"malformed real"}},
        // Dates.
        {plist("<date>2024-02-30T00:00:00Z</date>"), {"\"2024-02-30T00:00:00Z\" does not exist"}},
        {plist("<date>2023-02-29T00:00:00Z</date>"), {"does not exist"}},
        {plist("<date>2024-01-01T24:00:00Z</date>"), {"does not exist"}},
        {plist("<date>2024-01-01T00:60:00Z</date>"), {"does not exist"}},
        {plist("<date>2024-01-01T00:00:60Z</date>"), {"does not exist"}},
        {plist("<date>2024-00-01T00:00:00Z</date>"), {"does not exist"}},
        {plist("<date>2024-01-01 00:00:00Z</date>"), {"malformed date"}},
        {plist("<date>2024-01-01T00:00:00+01:00</date>"), {"malformed date"}},
        {plist("<date>2024-01-01T00:00:00</date>"), {"malformed date"}},
        {plist("<date>+024-01-01T00:00:00Z</date>"), {"malformed date"}},
        {plist("<date></date>"), {"malformed date"}},
        // Data.
        {plist("<data>QUJD!</data>"), {"malformed base64"}},
        {plist("<data>QU=D</data>"), {"malformed base64"}},
        {plist("<data>QUJDQ</data>"), {"malformed base64"}},
        {plist("<data>QUJD=</data>"), {"malformed base64"}},
        {plist("<data>QU\u00e9</data>"), {"malformed base64"}},
    };
    for (const auto& [xml, fragments] : cases) {
        // The trace is cut to 300 characters so the deep case does not flood the output.
        SCOPED_TRACE(xml.substr(0, 300));
        try {
            readPlist(QByteArray::fromStdString(xml));
            ADD_FAILURE() << "no error";
        } catch (const CodingError& error) {
            // Every message is expected to start its location with "property list, line ",
            // whatever the problem.
            EXPECT_THAT(error.what(), HasSubstr("property list, line "));
            for (const auto& fragment : fragments) {
                EXPECT_THAT(error.what(), HasSubstr(fragment));
            }
        }
    }
}

} // namespace
} // namespace vaskel
