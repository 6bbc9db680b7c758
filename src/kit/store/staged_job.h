// A roll PDF prepared for printing but not yet sent, with the settings it was prepared with. The
// record lives in the local queue's file; its PDF lies beside it under pdfFileName().
#pragma once

#include "base/json_decoding.h"
#include "base/reference_date.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/document_settings.h"
#include "kit/layout/roll_layout.h"
#include "kit/pdf/roll_source_audit.h"
#include "kit/store/driver_option_selection.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <string_view>
#include <vector>

namespace vaskel {

// Nothing in the record is checked, and it has no equality: it is kept and shown as staged. The
// optional fields were added over time, so a stored record may lack any of them.
struct StagedJob {
    QUuid id{};
    QString title{};
    // The print queue selected when the job was staged.
    QString printerName{};
    // Stamped when the record is made; decoding gives back the stored time.
    ReferenceDate createdAt = ReferenceDate::now();
    // The PDF page measures widthMM × heightMM: the roll width and the roll length.
    DocumentSettings settings{};
    // The artworks' distinct source profile names, sorted, joined by " / ".
    QString sourceProfile{};
    // Display name of the managed output ICC selected at staging.
    std::optional<QString> inspectedICC{};
    std::optional<ColorWorkflow> colorWorkflow{};
    // SHA-256 of the output profile the PDF was converted to (app-managed workflows only).
    std::optional<QString> outputICCSHA256{};
    // Recorded as chosen, not validated.
    std::optional<DriverOptionSelection> driverQuality{};
    std::optional<QString> presetName{};
    std::optional<QString> canvasMediaName{};
    std::optional<RollLayout> rollLayout{};
    std::optional<std::vector<RollSourceAudit>> rollSourceAudits{};

    // The id as upper-case UUID text followed by ".pdf", however the id was written in the file.
    QString pdfFileName() const;
    // Whether `name` has the form of pdfFileName() for some id, exactly.
    static bool isPDFFileName(std::string_view name);

    // id, title, printerName, createdAt, settings and sourceProfile are required; the other keys
    // are read when present; unknown keys are ignored (and so dropped at the next save).
    static StagedJob fromJson(const JsonObject& object);
    // The id as upper-case text, createdAt as seconds since 2001; absent fields have no key.
    nlohmann::json toJson() const;
};

} // namespace vaskel
