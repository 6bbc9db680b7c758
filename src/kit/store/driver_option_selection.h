// The one driver option a preset or a staged job records: the print quality, under the driver's
// keyword "Resolution". Cutting and every other driver control are never recorded.
#pragma once

#include "base/json_decoding.h"

#include <QString>

#include <optional>

namespace vaskel {

struct DriverOptionSelection {
    // The option's keyword as the printing system lists it.
    QString keyword;
    // The chosen choice as the driver lists it.
    QString value;

    friend bool operator==(const DriverOptionSelection&, const DriverOptionSelection&) = default;

    // The first broken rule's message in the current language, in this order: the keyword is
    // exactly "Resolution"; the value is not empty, has at most 256 characters (grapheme clusters)
    // and holds no control or format character (general category Cc or Cf, the zero-width joiner
    // and soft hyphen among them). The value is not trimmed: a single space is a valid choice.
    std::optional<QString> validationError() const;

    // Both keys are required; nothing is validated.
    static DriverOptionSelection fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel
