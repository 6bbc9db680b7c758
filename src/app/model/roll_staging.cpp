/*
 * Builds a StagedJob from a staging snapshot and the renderer's audits. The page size comes from
 * the roll in millimetres, the ICC fields depend on the workflow mode, and the driver quality is
 * set only when one was chosen.
 */
#include "app/model/roll_staging.h"

#include "localization/vaskel_language.h"

#include <QStringList>

#include <set>

namespace vaskel {

namespace {

constexpr double millimetresPerInch = 25.4;
// The 2.5-inch border of every artwork.
constexpr double rollMarginMM = 63.5;

// The set sorts the names and merges repeats, so three audits with profiles B, A, B give "A / B",
// and no audits give an empty summary.
QString sourceProfileSummary(const std::vector<RollSourceAudit>& audits)
{
    std::set<QString> names;
    for (const RollSourceAudit& audit : audits) {
        names.insert(audit.sourceProfileName);
    }
    return QStringList(names.begin(), names.end()).join(QStringLiteral(" / "));
}

} // namespace

StagedJob makeStagedJob(const RollStagingSnapshot& snapshot, std::vector<RollSourceAudit> audits, ReferenceDate now)
{
    const QString count = QString::number(snapshot.layout.items.size());
    const bool appManaged = snapshot.colorWorkflow.mode == ColorManagementMode::appManaged;
    // Both page sides convert inches to millimetres: a 24-inch roll gives 24 × 25.4 = 609.6 mm of
    // width.
    StagedJob job{
        .id = snapshot.id,
        .title = localizedText("卷布排版 · %1 幅作品", "Roll Layout · %1 Artworks").arg(count),
        .printerName = snapshot.printerName,
        .createdAt = now,
        .settings = DocumentSettings{.widthMM = snapshot.layout.widthInches * millimetresPerInch,
                                     .heightMM = snapshot.layout.lengthInches() * millimetresPerInch,
                                     .marginMM = rollMarginMM,
                                     .placement = Placement::fit,
                                     .paperSource = QStringLiteral("卷纸"),
                                     .mediaNote = {},
                                     .driverPageSize = {}},
        .sourceProfile = sourceProfileSummary(audits),
    };
    if (snapshot.iccAsset) {
        job.inspectedICC = snapshot.iccAsset->displayName;
        // In any other mode the asset is still named, but its digest is left unset.
        if (appManaged) {
            job.outputICCSHA256 = snapshot.iccAsset->sha256;
        }
    }
    job.colorWorkflow = snapshot.colorWorkflow;
    if (!snapshot.qualityChoice.isEmpty()) {
        // An empty choice leaves driverQuality unset, so the printer keeps its current quality.
        job.driverQuality = DriverOptionSelection{.keyword = QStringLiteral("Resolution"), .value = snapshot.qualityChoice};
    }
    job.presetName = snapshot.presetName;
    job.canvasMediaName = snapshot.mediaName;
    job.rollLayout = snapshot.layout;
    job.rollSourceAudits = std::move(audits);
    return job;
}

} // namespace vaskel
