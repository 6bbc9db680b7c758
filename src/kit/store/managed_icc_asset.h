// A preset's reference to a managed copy of an output ICC profile. The copy is named by the
// SHA-256 of its bytes, so a preset names exactly the bytes that were imported and a file replaced
// behind the program's back is noticed.
#pragma once

#include "base/json_decoding.h"

#include <QString>

#include <optional>

namespace vaskel {

struct ManagedICCAsset {
    // The copy's name in the preset store's "profiles" folder: sha256 followed by ".icc".
    QString filename;
    // SHA-256 of the profile's bytes, 64 lower-case hexadecimal digits. Identifies the asset.
    QString sha256;
    // The name shown to the operator: for an imported profile, the name of the file it came from.
    QString displayName;

    friend bool operator==(const ManagedICCAsset&, const ManagedICCAsset&) = default;

    // The first broken rule's message in the current language, in this order: sha256 is 64
    // lower-case hexadecimal digits; filename is exactly sha256 + ".icc" (both the invalid-
    // reference message); displayName is not blank once white space is trimmed.
    std::optional<QString> validationError() const;

    // All three keys are required; nothing is validated.
    static ManagedICCAsset fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel
