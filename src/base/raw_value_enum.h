// Enumerations stored by a raw text value, written as a class with a nested `Case`, a static
// `allCases` and a `rawValue()` member.
#pragma once

#include <optional>
#include <string_view>

namespace vaskel {

// The case of `Enum` whose raw value equals `rawValue` exactly, or nothing.
template <typename Enum>
std::optional<Enum> enumFromRawValue(std::string_view rawValue)
{
    for (const auto candidate : Enum::allCases) {
        if (Enum(candidate).rawValue() == rawValue) {
            return Enum(candidate);
        }
    }
    return std::nullopt;
}

} // namespace vaskel
