/*
 * Checks how a staged print job is read from and written to JSON and how its PDF file name is
 * recognised. An old minimal record reads back and writes out without gaining keys, apart from the
 * id being normalised to uppercase. Six keys are required. isPDFFileName accepts only the exact
 * form pdfFileName produces. A job with every field set survives a text round trip byte for byte.
 */
#include "kit/store/staged_job.h"

#include "base/coding_error.h"
#include "base/json_writer.h"
#include "roll_fixtures.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

namespace vaskel {
namespace {

// A record with only the required keys, a lowercase id and one unknown key, staleKey, standing for
// an older file.
const char* const minimalJob = R"({
    "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "title": "Roll 1", "printerName": "Canon_iPF9400",
    "createdAt": 700000000.125, "sourceProfile": "sRGB IEC61966-2.1", "staleKey": [1, 2],
    "settings": {"widthMM": 1524, "heightMM": 3000, "marginMM": 0, "placement": "完整放入",
                 "paperSource": "卷纸", "mediaNote": "", "driverPageSize": ""}})";

TEST(StagedJob, OldRecordsReadBackWithoutAddingKeys)
{
    const StagedJob job = StagedJob::fromJson(JsonObject(parseJson(minimalJob)));
    // The PDF name is the uppercase braceless UUID plus ".pdf".
    EXPECT_EQ(job.pdfFileName(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.pdf");
    EXPECT_EQ(job.createdAt, ReferenceDate(700000000.125));
    nlohmann::json expected = parseJson(minimalJob);
    // Unknown keys are dropped on reading, so staleKey must not reappear in the written JSON.
    expected.erase("staleKey");
    expected["id"] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Equality with the input minus staleKey shows that no key is added for absent optional
    // fields.
    EXPECT_EQ(job.toJson(), expected);

    // These six keys are required; every other field of the job may be missing from an old record.
    for (const char* key : {"id", "title", "printerName", "createdAt", "settings", "sourceProfile"}) {
        nlohmann::json document = parseJson(minimalJob);
        document.erase(key);
        EXPECT_EQ(thrownMessage<CodingError>([&] { StagedJob::fromJson(JsonObject(document)); }),
                  "The key \"" + std::string(key) + "\" is missing in the document.");
    }
}

TEST(StagedJob, OnlyNamesOfTheFormOfAJobsPDFAreTakenForOne)
{
    const StagedJob job{.id = QUuid::createUuid()};
    // A freshly generated id yields a name that the check accepts.
    EXPECT_TRUE(StagedJob::isPDFFileName(job.pdfFileName().toStdString()));
    const std::string uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Refused: a missing extension, an extension alone, an uppercase extension, a trailing suffix,
    // a leading character, a lowercase UUID and a braced UUID.
    const std::string others[] = {uuid, ".pdf", uuid + ".PDF", uuid + ".pdf.part", "x" + uuid + ".pdf",
                                  "e621e1f8-c36c-495a-93fc-0c247a3e6e5f.pdf", "{" + uuid + "}.pdf"};
    for (const std::string& name : others) {
        EXPECT_FALSE(StagedJob::isPDFFileName(name)) << name;
    }
}

TEST(StagedJob, EveryFieldRoundTrips)
{
    const RollLayout roll = testing::layout({testing::artwork("Sunset.tif", 3000, 2000)});
    const StagedJob job{
        .id = QUuid::createUuid(),
        .title = QStringLiteral("Roll / 2"),
        .printerName = QStringLiteral("Canon_iPF9400"),
        .sourceProfile = QStringLiteral("Adobe RGB (1998) / sRGB"),
        .inspectedICC = QStringLiteral("Canvas.icc"),
        .colorWorkflow = ColorWorkflow{ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, true},
        .outputICCSHA256 = QStringLiteral("ab").repeated(32),
        // Recorded as chosen: an invalid selection is kept as it is.
        .driverQuality = DriverOptionSelection{"resolution", ""},
        .presetName = QStringLiteral("Canvas 60"),
        .canvasMediaName = QStringLiteral("HP canvas"),
        .rollLayout = roll,
        .rollSourceAudits = std::vector{RollSourceAudit{.artworkID = roll.items[0].id, .sourceURL = roll.items[0].sourceURL,
                                                        .sourceProfileName = "Untagged", .sourceProfileSHA256 = std::nullopt,
                                                        .pixelWidth = 3000,
                                                        .pixelHeight = 2000, .renderedBitsPerComponent = 8,
                                                        .renderedColorModel = "RGB"}},
    };
    // Slashes in the title and source profile are escaped in this output, so reading back must
    // undo the escapes.
    const std::string text = writeJson(job.toJson(), {.pretty = true, .escapeSlashes = true});
    const StagedJob copy = StagedJob::fromJson(JsonObject(parseJson(text)));
    EXPECT_EQ(copy.rollLayout, job.rollLayout);
    EXPECT_EQ(copy.rollSourceAudits, job.rollSourceAudits);
    // Writing the copy again gives identical text, so no field is lost, changed or reordered.
    EXPECT_EQ(writeJson(copy.toJson(), {.pretty = true, .escapeSlashes = true}), text);
    // With every optional field present the job writes 14 keys.
    EXPECT_EQ(job.toJson().size(), 14u);
}

} // namespace
} // namespace vaskel
