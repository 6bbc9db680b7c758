/*
 * Maps the two placement cases to their stored Chinese texts and to a label in the current
 * language; parsing goes through the shared enumFromRawValue helper.
 */
#include "kit/layout/placement.h"

#include "base/raw_value_enum.h"

#include "localization/vaskel_language.h"

namespace vaskel {

std::optional<Placement> Placement::fromRawValue(std::string_view rawValue)
{
    return enumFromRawValue<Placement>(rawValue);
}

std::string_view Placement::rawValue() const
{
    return case_ == fill ? "填满并裁边" : "完整放入";
}

QString Placement::label() const
{
    return case_ == fill ? localizedText("填满并裁边", "Fill and crop") : localizedText("完整放入", "Fit whole image");
}

} // namespace vaskel
