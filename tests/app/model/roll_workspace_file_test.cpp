/*
 * Tests the JSON form of RollWorkspaceFile. It checks how write() lays out the file, and that
 * read() brings the record back with its doubles bit for bit. It checks which edited documents
 * fromJson and validate accept or refuse, and with which message in each language. It also checks
 * how a null selection and a negative-zero gap read, and that write() refuses an invalid record
 * without touching the file already there.
 */
#include "app/model/roll_workspace_file.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "base/uuid_text.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "test_files.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::appendedLayout;

// Two artworks at awkward sizes, one turned, notes for both and one for an artwork only the
// history knows.
RollWorkspaceFile sampleRecord()
{
    RollWorkspaceFile record;
    // The 17-digit width and 20/3 test that doubles survive the text round trip exactly. The
    // second artwork is turned a quarter and moved to x 30.1.
    record.layout = appendedLayout({12.345678901234567, 1.0 / 3 * 20}, 44.5);
    record.layout.items[1].rotationQuarterTurns = 1;
    record.layout.items[1].xInches = 30.1;
    // Notes are keyed by each artwork's UUID text, and one more note is keyed by a fresh UUID that
    // no artwork has.
    for (const RollArtwork& artwork : record.layout.items) {
        record.sizingDescriptions[QString::fromStdString(uuidText(artwork.id))] = QStringLiteral("未检测到有效打印尺寸");
    }
    record.sizingDescriptions[QString::fromStdString(uuidText(QUuid::createUuid()))] = QStringLiteral("文件标注 240 ppi");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so any rounded round trip would change it.
    record.gapInches = 0.1 + 0.2;
    return record;
}

TEST(RollWorkspaceFile, WritesSortedPrettyKeysAndReadsBackBitExact)
{
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "layout.json";
    // Runs once without a selection and once with the second artwork selected, since the selection
    // key is then either left out or written.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "with a selection" : "without a selection");
        RollWorkspaceFile record = sampleRecord();
        if (selected) {
            record.selection = record.layout.items[1].id;
        }
        record.write(file);
        const std::string text = fileBytes(file);

        // Top-level keys in byte order, nested ones too; one member per line; slashes as they are.
        const std::string keys[] = {"\"gapInches\" : ", "\"layout\" : {", "\"selection\" : ", "\"sizingDescriptions\" : {",
                                    "\"version\" : 1"};
        // Each top-level key must start a new line after two spaces, and must come later than the
        // key before it. This checks both the one-member-per-line layout and the byte order. The
        // selection key must be absent when nothing is selected.
        std::size_t previous = 0;
        for (const std::string& key : keys) {
            const std::size_t at = text.find("\n  " + key);
            if (key.starts_with("\"selection\"") && !selected) {
                EXPECT_EQ(at, std::string::npos);
                continue;
            }
            ASSERT_NE(at, std::string::npos) << key;
            EXPECT_GT(at, previous) << key;
            previous = at;
        }
        // Nested keys are sorted too: inside layout, items comes before schemaVersion.
        EXPECT_LT(text.find("\"items\""), text.find("\"schemaVersion\""));
        EXPECT_NE(text.find("\"file:///art/A.jpg\""), std::string::npos);
        // Slashes in the URL are written plainly, never escaped with a backslash.
        EXPECT_EQ(text.find("\\/"), std::string::npos);

        const RollWorkspaceFile read = RollWorkspaceFile::read(file);
        EXPECT_EQ(read, record);
        // The gap is also compared bit by bit, which tells -0.0 from 0.0 as well.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.gapInches), std::bit_cast<std::uint64_t>(record.gapInches));
    }
}

// The record as a JSON document to be changed by a case, and read back from it.
struct Reading {
    const char* name;
    // Edits a fresh document written from the sample record before that document is read.
    std::function<void(nlohmann::json&)> change;
    // The exact message of a broken rule; "decode" for a document that does not decode; none when
    // the reading succeeds.
    std::optional<std::string> refusal;
};

TEST(RollWorkspaceFile, ReadingRefusesBadRecordsWithTheirMessagesAndAcceptsHarmlessOnes)
{
    // Every case runs in every language, because the messages are compared exactly.
    for (const VaskelLanguage language : VaskelLanguage::allCases) {
        const VaskelLanguage::ScopedOverride scope(language);
        // The generic refusal in the current language, expected for a bad version or schema
        // version, duplicate identities or a negative gap.
        const std::string invalid = localizedText("排版文件版本或数据无效，原文件已保留。",
                                                  "The layout file version or data is invalid. The original file has been retained.")
                                        .toStdString();
        const RollWorkspaceFile base = sampleRecord();
        // At x 40 on the 44.5-inch roll, the first artwork, over 12 inches wide, passes the roll's
        // edge. That case expects the artwork's own validation message, not the generic one.
        RollArtwork outside = base.layout.items[0];
        outside.xInches = 40;
        const std::string outsideMessage = outside.validationError(44.5)->toStdString();
        const std::string decode = "decode";
        // A version of 1.0 passes, while 1.5 and text fail to decode. Missing required keys, a
        // numeric note, a selection that is not bare UUID text and a roll width of 70 also fail to
        // decode. A null selection, an unknown key and a -0.0 gap are accepted. The last row shows
        // that the version is judged before the artworks.
        const Reading readings[] = {
            {"the record as written", [](nlohmann::json&) {}, std::nullopt},
            {"version 2", [](nlohmann::json& j) { j["version"] = 2; }, invalid},
            {"version 1.0", [](nlohmann::json& j) { j["version"] = 1.0; }, std::nullopt},
            {"version 1.5", [](nlohmann::json& j) { j["version"] = 1.5; }, decode},
            {"version as text", [](nlohmann::json& j) { j["version"] = "1"; }, decode},
            {"schema version 2", [](nlohmann::json& j) { j["layout"]["schemaVersion"] = 2; }, invalid},
            {"duplicate identities",
             [](nlohmann::json& j) { j["layout"]["items"][1]["id"] = j["layout"]["items"][0]["id"]; }, invalid},
            {"gap -0.5", [](nlohmann::json& j) { j["gapInches"] = -0.5; }, invalid},
            {"gap -0.0", [](nlohmann::json& j) { j["gapInches"] = -0.0; }, std::nullopt},
            {"no sizingDescriptions", [](nlohmann::json& j) { j.erase("sizingDescriptions"); }, decode},
            {"no gapInches", [](nlohmann::json& j) { j.erase("gapInches"); }, decode},
            {"no layout", [](nlohmann::json& j) { j.erase("layout"); }, decode},
            {"a note that is a number", [](nlohmann::json& j) { j["sizingDescriptions"]["X"] = 3; }, decode},
            {"a selection that is no UUID", [](nlohmann::json& j) { j["selection"] = "A1"; }, decode},
            {"a braced selection",
             [](nlohmann::json& j) { j["selection"] = "{" + j["layout"]["items"][0]["id"].get<std::string>() + "}"; }, decode},
            {"a null selection", [](nlohmann::json& j) { j["selection"] = nullptr; }, std::nullopt},
            {"an unknown key", [](nlohmann::json& j) { j["printer"] = "Canon"; }, std::nullopt},
            {"roll width 70", [](nlohmann::json& j) { j["layout"]["widthInches"] = 70; }, decode},
            {"an artwork outside the roll", [](nlohmann::json& j) { j["layout"]["items"][0]["xInches"] = 40; }, outsideMessage},
            {"version 2 and an artwork outside the roll",
             [](nlohmann::json& j) {
                 j["version"] = 2;
                 j["layout"]["items"][0]["xInches"] = 40;
             },
             invalid},
        };
        for (const auto& [name, change, refusal] : readings) {
            SCOPED_TRACE(std::string(name) + " in " + std::string(language.rawValue()));
            nlohmann::json document = base.toJson();
            change(document);
            const auto read = [&] {
                // Writing and parsing again hands the reader the document as a file would hold it.
                // Decode faults are expected as CodingError, and broken rules as a VaskelError
                // carrying its message.
                const nlohmann::json parsed = parseJson(writeJson(document));
                RollWorkspaceFile::fromJson(JsonObject(parsed)).validate();
            };
            if (!refusal) {
                EXPECT_NO_THROW(read());
            } else if (*refusal == decode) {
                EXPECT_THROW(read(), CodingError);
            } else {
                EXPECT_EQ(thrownMessage<VaskelError>(read), *refusal);
            }
        }
    }
}

TEST(RollWorkspaceFile, NullAndAbsentSelectionReadAsNoneAndNegativeZeroGapKeepsItsSign)
{
    nlohmann::json document = sampleRecord().toJson();
    // toJson leaves the selection key out when there is no selection.
    EXPECT_FALSE(document.contains("selection"));
    document["selection"] = nullptr;
    document["gapInches"] = -0.0;
    const nlohmann::json parsed = parseJson(writeJson(document));
    const RollWorkspaceFile record = RollWorkspaceFile::fromJson(JsonObject(parsed));
    EXPECT_EQ(record.selection, std::nullopt);
    // The sign of -0.0 survives writing, parsing and fromJson.
    EXPECT_TRUE(std::signbit(record.gapInches));
}

TEST(RollWorkspaceFile, WriteRefusesAnInvalidRecordAndLeavesTheFileAsItWas)
{
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "layout.json";
    sampleRecord().write(file);
    const std::string before = fileBytes(file);
    RollWorkspaceFile record = sampleRecord();
    // A negative gap breaks a rule, so write() must throw without replacing the file.
    record.gapInches = -1;
    EXPECT_THROW(record.write(file), VaskelError);
    // The file written first is still there, byte for byte.
    EXPECT_EQ(fileBytes(file), before);
}

} // namespace
} // namespace vaskel
