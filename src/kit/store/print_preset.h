// A named, saved set of output settings for the roll printer: page settings, canvas media, an
// optional driver print quality, the colour workflow and an optional managed output ICC profile.
// The preset store keeps one file per preset; the application compares a preset with the settings
// on screen to tell unsaved edits.
#pragma once

#include "base/json_decoding.h"
#include "base/reference_date.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/document_settings.h"
#include "kit/store/driver_option_selection.h"
#include "kit/store/managed_icc_asset.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace vaskel {

struct PrintPreset {
    static constexpr std::int64_t currentSchemaVersion = 1;

    // Every preset made here has the current version; a decoded one keeps what its file says.
    std::int64_t schemaVersion = currentSchemaVersion;
    // Also names the preset's file in the store.
    QUuid id{};
    QString name{};
    // When the preset was first saved, and last saved.
    ReferenceDate createdAt{};
    ReferenceDate updatedAt{};
    DocumentSettings settings{};
    // The canvas media name.
    QString mediaName{};
    std::optional<DriverOptionSelection> driverQuality{};
    ColorWorkflow colorWorkflow{};
    std::optional<ManagedICCAsset> iccAsset{};

    // All ten fields, dates compared exactly.
    friend bool operator==(const PrintPreset&, const PrintPreset&) = default;

    // The first broken rule's message in the current language, in this order: version 1; a name
    // that is not blank once white space and line breaks (QChar::isSpace) are trimmed and has at
    // most 200 characters (grapheme clusters) as stored, untrimmed; finite dates; the settings'
    // own rules; the driver quality's rules when one is recorded; the ICC asset's rules when one
    // is recorded, or else a workflow that is not app-managed. The workflow's confirmation plays
    // no part.
    std::optional<QString> validationError() const;

    // driverQuality and iccAsset may be absent, every other key is required. The id is read in
    // either case; nothing is validated, the version included.
    static PrintPreset fromJson(const JsonObject& object);
    // The id as upper-case text, dates as seconds since 2001; absent optional fields have no key.
    nlohmann::json toJson() const;
};

} // namespace vaskel
