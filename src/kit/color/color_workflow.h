// Who manages colour when a roll is printed, with which rendering intent, and the operator's
// statement that the driver's own colour correction is off. Stored in presets and staged jobs.
#pragma once

#include "base/json_decoding.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include <lcms2.h>

namespace vaskel {

class ColorManagementMode {
public:
    enum Case : unsigned char { driverManaged, appManaged };

    constexpr ColorManagementMode(Case value) : case_(value) {}
    static constexpr std::array<Case, 2> allCases{driverManaged, appManaged};

    // "driverManaged" or "appManaged", exactly.
    static std::optional<ColorManagementMode> fromRawValue(std::string_view rawValue);
    std::string_view rawValue() const;
    // In the current language.
    QString label() const;

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(ColorManagementMode, ColorManagementMode) = default;

private:
    Case case_;
};

class ColorRenderingIntent {
public:
    enum Case : unsigned char { perceptual, relativeColorimetric, saturation, absoluteColorimetric };

    constexpr ColorRenderingIntent(Case value) : case_(value) {}
    static constexpr std::array<Case, 4> allCases{perceptual, relativeColorimetric, saturation, absoluteColorimetric};

    // The case name as raw value ("relativeColorimetric"), exactly.
    static std::optional<ColorRenderingIntent> fromRawValue(std::string_view rawValue);
    std::string_view rawValue() const;
    // In the current language.
    QString label() const;
    // The platform's numbering of intents as stored in records made elsewhere: perceptual 3,
    // relative colorimetric 2, saturation 4, absolute colorimetric 1.
    int cgIntent() const;
    // The colour engine's intent for a transform (INTENT_PERCEPTUAL, ...).
    cmsUInt32Number lcmsIntent() const;

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(ColorRenderingIntent, ColorRenderingIntent) = default;

private:
    Case case_;
};

struct ColorWorkflow {
    ColorManagementMode mode = ColorManagementMode::driverManaged;
    ColorRenderingIntent intent = ColorRenderingIntent::relativeColorimetric;
    // Only the operator's statement: the driver is neither changed nor checked.
    bool driverColorCorrectionDisabledConfirmed = false;

    friend bool operator==(const ColorWorkflow&, const ColorWorkflow&) = default;

    // All three keys are required; a raw value naming no case fails; unknown keys are ignored.
    static ColorWorkflow fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel

template <>
struct std::hash<vaskel::ColorManagementMode> {
    std::size_t operator()(vaskel::ColorManagementMode mode) const noexcept
    {
        return std::hash<std::string_view>()(mode.rawValue());
    }
};

template <>
struct std::hash<vaskel::ColorRenderingIntent> {
    std::size_t operator()(vaskel::ColorRenderingIntent intent) const noexcept
    {
        return std::hash<std::string_view>()(intent.rawValue());
    }
};
