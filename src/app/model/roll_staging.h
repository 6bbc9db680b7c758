// A staged print job as the roll's staging records it: what the model held when the operator
// chose the command, and what the renderer reported afterwards.
#pragma once

#include "base/reference_date.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/roll_layout.h"
#include "kit/pdf/roll_source_audit.h"
#include "kit/store/managed_icc_asset.h"
#include "kit/store/staged_job.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vaskel {

// The model's state when staging begins; later edits do not reach the job.
struct RollStagingSnapshot {
    // The new job's identity, which also names its PDF.
    QUuid id;
    RollLayout layout;
    ColorWorkflow colorWorkflow;
    std::optional<ManagedICCAsset> iccAsset;
    QString mediaName;
    // Empty to keep the printer's current quality.
    QString qualityChoice;
    // The selected preset's name; none for custom settings.
    std::optional<QString> presetName;
    // Empty when no printer is selected.
    QString printerName;
};

// The job for the roll of `snapshot`, rendered with `audits`, stamped `now`:
// - title "Roll Layout · <n> Artworks" in the current language (the plural also for one);
// - settings of a page as wide as the roll and as long as its length in millimetres (no upper
//   limit, not validated), margin 63.5 mm, fit, paper source "卷纸", no media note or page size;
// - sourceProfile: the audits' distinct profile names, sorted, joined by " / ";
// - inspectedICC: the asset's display name whenever there is an asset; outputICCSHA256: its
//   digest only in app-managed mode; driverQuality: "Resolution" with the quality choice unless
//   that is empty;
// - the workflow, the preset's name, the media name, the layout and the audits as given.
StagedJob makeStagedJob(const RollStagingSnapshot& snapshot, std::vector<RollSourceAudit> audits, ReferenceDate now);

} // namespace vaskel
