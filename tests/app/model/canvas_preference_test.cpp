/*
 * Tests the JSON form of the canvas preference, which holds a printer name and a preset ID.
 * fromJson accepts only a string printer name and a hyphenated UUID without braces, ignoring any
 * other member, and throws CodingError otherwise. toJson writes a compact object with keys in
 * alphabetical order, escaped slashes and an upper-case ID, which decodes back to the same value.
 * read returns nothing for a missing file and lets filesystem errors through.
 */
#include "app/model/canvas_preference.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "base/uuid_text.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// Any parse failure or non-object document throws out of this helper, which the refusal cases rely
// on.
CanvasPreference decoded(const std::string& text)
{
    const auto document = parseJson(text);
    return CanvasPreference::fromJson(JsonObject(document));
}

TEST(CanvasPreference, DecodesBothMembersStrictlyAndIgnoresOthers)
{
    const QUuid id = *parseUuidText("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Lower-case IDs and unknown members such as "note" are accepted.
    EXPECT_EQ(decoded(R"({"printerName":"Canon_iPF9400","presetID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","note":1})"),
              (CanvasPreference{"Canon_iPF9400", id}));

    // Braced, short and unhyphenated IDs, a missing member, a wrong type, an array and truncated
    // text are all refused.
    for (const char* text : {
             R"({"printerName":"Canon","presetID":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})",
             R"({"printerName":"Canon","presetID":"E621E1F8"})",
             R"({"printerName":"Canon","presetID":"E621E1F8C36C495A93FC0C247A3E6E5F"})",
             R"({"printerName":"Canon"})",
             R"({"presetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
             R"({"printerName":7,"presetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
             R"(["Canon","E621E1F8-C36C-495A-93FC-0C247A3E6E5F"])",
             R"({"printerName":"Canon",)",
         }) {
        EXPECT_THROW(decoded(text), CodingError) << text;
    }
}

TEST(CanvasPreference, FileIsOneCompactObjectWithEscapedSlashesAndUpperCaseID)
{
    const CanvasPreference preference{"HP/Canon 9400", *parseUuidText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")};
    EXPECT_EQ(writeJson(preference.toJson(), CanvasPreference::fileFormat),
              R"({"presetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","printerName":"HP\/Canon 9400"})");
    EXPECT_EQ(decoded(writeJson(preference.toJson(), CanvasPreference::fileFormat)), preference);
}

TEST(CanvasPreference, ReadGivesNothingForAMissingFileAndPassesReadErrorsOn)
{
    QTemporaryDir folder;
    const fs::path root = folder.path().toStdString();
    EXPECT_EQ(CanvasPreference::read(root / CanvasPreference::fileName), std::nullopt);

    fs::create_directory(root / "folder.json");
    // A folder in the file's place is an error, not an absent preference.
    EXPECT_THROW(CanvasPreference::read(root / "folder.json"), fs::filesystem_error);

    std::ofstream(root / CanvasPreference::fileName) << R"({"printerName":"Canon","presetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})";
    EXPECT_EQ(CanvasPreference::read(root / CanvasPreference::fileName)->printerName, "Canon");
}

} // namespace
} // namespace vaskel
