// How an image fills the area inside a page's margins. The stored raw values are Chinese in every
// message language; only the label is translated.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace vaskel {

class Placement {
public:
    enum Case : unsigned char { fit, fill };

    constexpr Placement(Case value) : case_(value) {}

    static constexpr std::array<Case, 2> allCases{fit, fill};

    // Only "完整放入" (fit) and "填满并裁边" (fill), exactly.
    static std::optional<Placement> fromRawValue(std::string_view rawValue);

    // The stored text, UTF-8.
    std::string_view rawValue() const;
    // "Fit whole image" / "Fill and crop" in English, the raw value in Chinese.
    QString label() const;

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(Placement, Placement) = default;

private:
    Case case_;
};

} // namespace vaskel
