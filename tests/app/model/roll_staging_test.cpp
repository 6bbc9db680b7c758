/*
 * Tests makeStagedJob, which turns a roll staging snapshot, the per-artwork source audits and a
 * time into a StagedJob. One case checks every recorded field and the title in English and in
 * Chinese. A table checks when the ICC name, its digest and the driver quality are kept. A last
 * case checks how the source profile names are merged.
 */
#include "app/model/roll_staging.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::makeArtwork;

// A managed ICC asset whose digest is 64 'c' characters, the length of a SHA-256 hex digest. Its
// file name is the digest plus .icc, and its shown name is Canvas.icc.
const ManagedICCAsset canvasICC{QString(64, 'c') + ".icc", QString(64, 'c'), "Canvas.icc"};

// An audit of `artwork` that reports `profile`, no profile digest, and an 8-bit RGB rendering.
RollSourceAudit auditNamed(const RollArtwork& artwork, const QString& profile)
{
    return {.artworkID = artwork.id,
            .sourceURL = artwork.sourceURL,
            .sourceProfileName = profile,
            .sourceProfileSHA256 = std::nullopt,
            .pixelWidth = artwork.pixelWidth,
            .pixelHeight = artwork.pixelHeight,
            .renderedBitsPerComponent = 8,
            .renderedColorModel = "RGB"};
}

// One artwork whose trim frame ends `lengthInches` down the roll.
RollStagingSnapshot snapshotOfLength(double lengthInches)
{
    RollLayout layout;
    layout.widthInches = 44.5;
    // A square 3000 × 3000 artwork 10 inches wide, with y set 15 inches short of the length: for
    // 800, y is 785.
    layout.items.push_back(makeArtwork("A", 10, 0, lengthInches - 15, 3000, 3000));
    // No colour workflow, ICC asset, quality, preset or printer is set here; each test fills in
    // what it checks.
    return {.id = QUuid::createUuid(),
            .layout = layout,
            .colorWorkflow = {},
            .iccAsset = std::nullopt,
            .mediaName = "HP Canvas",
            .qualityChoice = {},
            .presetName = std::nullopt,
            .printerName = {}};
}

TEST(RollStaging, TheJobRecordsTheSnapshotAndTheRendering)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    RollStagingSnapshot snapshot = snapshotOfLength(800);
    snapshot.colorWorkflow = {ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, true};
    snapshot.iccAsset = canvasICC;
    snapshot.qualityChoice = "600";
    snapshot.presetName = "Canvas 44";
    snapshot.printerName = "Canon_iPF9400";
    const std::vector audits{auditNamed(snapshot.layout.items[0], "Display P3")};
    const ReferenceDate now(760'000'000);

    const StagedJob job = makeStagedJob(snapshot, audits, now);
    EXPECT_EQ(job.id, snapshot.id);
    // The title counts the artworks and keeps the plural noun even for one.
    EXPECT_EQ(job.title, "Roll Layout · 1 Artworks");
    EXPECT_EQ(job.printerName, "Canon_iPF9400");
    EXPECT_EQ(job.createdAt, now);
    // 800 inches, far beyond the driver's known page, is recorded at its full length.
    EXPECT_EQ(job.settings, (DocumentSettings{.widthMM = 44.5 * 25.4,
                                              .heightMM = 800 * 25.4,
                                              .marginMM = 63.5,
                                              .placement = Placement::fit,
                                              .paperSource = "卷纸",
                                              .mediaNote = {},
                                              .driverPageSize = {}}));
    // The settings above convert at 25.4 mm per inch: 44.5 in gives 1130.3 mm, 800 in gives 20320
    // mm, and the 63.5 mm margin is 2.5 in. With one audit, the source profile is just that
    // audit's name.
    EXPECT_EQ(job.sourceProfile, "Display P3");
    EXPECT_EQ(job.inspectedICC, "Canvas.icc");
    EXPECT_EQ(job.colorWorkflow, snapshot.colorWorkflow);
    EXPECT_EQ(job.outputICCSHA256, canvasICC.sha256);
    EXPECT_EQ(job.driverQuality, (DriverOptionSelection{"Resolution", "600"}));
    EXPECT_EQ(job.presetName, "Canvas 44");
    EXPECT_EQ(job.canvasMediaName, "HP Canvas");
    EXPECT_EQ(job.rollLayout, snapshot.layout);
    EXPECT_EQ(job.rollSourceAudits, audits);

    // A second override in the same scope switches the language, and the title is rebuilt in
    // Chinese.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(makeStagedJob(snapshot, audits, now).title, "卷布排版 · 1 幅作品");
}

TEST(RollStaging, TheProfileDigestIsRecordedOnlyForAppManagedColourAndQualityOnlyWhenChosen)
{
    const ColorWorkflow driver{};
    const ColorWorkflow app{ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, false};
    // Each row gives the workflow, asset and quality that go in, then the expected ICC name,
    // digest and driver quality. The ICC name follows the asset alone. The digest needs both
    // app-managed colour and an asset. Any non-empty quality, even a single space, is kept as
    // given.
    const struct {
        ColorWorkflow workflow;
        std::optional<ManagedICCAsset> asset;
        QString quality;
        std::optional<QString> inspectedICC;
        std::optional<QString> sha;
        std::optional<DriverOptionSelection> driverQuality;
    } cases[] = {
        {driver, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt},
        {driver, canvasICC, "1200x1200dpi", "Canvas.icc", std::nullopt, DriverOptionSelection{"Resolution", "1200x1200dpi"}},
        {app, canvasICC, {}, "Canvas.icc", canvasICC.sha256, std::nullopt},
        {app, std::nullopt, " ", std::nullopt, std::nullopt, DriverOptionSelection{"Resolution", " "}},
    };
    for (const auto& item : cases) {
        RollStagingSnapshot snapshot = snapshotOfLength(20);
        snapshot.colorWorkflow = item.workflow;
        snapshot.iccAsset = item.asset;
        snapshot.qualityChoice = item.quality;
        // No audits and time 0, since only the colour and quality fields are under test.
        const StagedJob job = makeStagedJob(snapshot, {}, ReferenceDate(0));
        // colorWorkflow is dereferenced here, so every row expects the job to record a workflow.
        SCOPED_TRACE(job.colorWorkflow->mode.rawValue().data());
        EXPECT_EQ(job.inspectedICC, item.inspectedICC);
        EXPECT_EQ(job.outputICCSHA256, item.sha);
        EXPECT_EQ(job.driverQuality, item.driverQuality);
        EXPECT_EQ(job.colorWorkflow, item.workflow);
        EXPECT_EQ(job.presetName, std::nullopt);
    }
}

TEST(RollStaging, SourceProfilesAreNamedOnceInAscendingOrder)
{
    RollStagingSnapshot snapshot = snapshotOfLength(20);
    const RollArtwork& artwork = snapshot.layout.items[0];
    const QString untagged = QStringLiteral("未报告嵌入配置；不推定为 sRGB");
    const std::vector audits{auditNamed(artwork, "sRGB IEC61966-2.1"), auditNamed(artwork, untagged),
                             auditNamed(artwork, "Adobe RGB (1998)"), auditNamed(artwork, "sRGB IEC61966-2.1")};
    // Names are kept once each and sorted by code unit: capital A comes before lowercase s, and
    // the Chinese text, above ASCII, comes last. They are joined with " / ".
    EXPECT_EQ(makeStagedJob(snapshot, audits, ReferenceDate(0)).sourceProfile,
              "Adobe RGB (1998) / sRGB IEC61966-2.1 / " + untagged);
    // With no audits, the source profile is empty.
    EXPECT_EQ(makeStagedJob(snapshot, {}, ReferenceDate(0)).sourceProfile, "");
}

} // namespace
} // namespace vaskel
