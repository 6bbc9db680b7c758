// The settings of one printed page: size, margin, how the image is placed, and the texts recorded
// with the print job. Presets and staged jobs store it; the roll PDF and the selected roll artwork
// are described by it.
#pragma once

#include "base/json_decoding.h"
#include "kit/layout/placement.h"
#include "kit/layout/rect.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vaskel {

struct DocumentSettings {
    double widthMM = 210;
    double heightMM = 297;
    double marginMM = 10;
    Placement placement = Placement::fit;
    // Stored in Chinese whatever the message language.
    QString paperSource = QStringLiteral("卷纸");
    QString mediaNote;
    QString driverPageSize;

    friend bool operator==(const DocumentSettings&, const DocumentSettings&) = default;

    // The message of the first broken rule, in this order: finite dimensions; width 50...1524 mm
    // and height 50...18000 mm; margin non-negative and less than half the shorter side.
    std::optional<QString> validationError() const;

    // In PDF points (millimetres × 72 ÷ 25.4, multiplied first).
    Size pageSize() const;
    // The page inset by the margin on every side, in points. Unspecified (but harmless) for
    // settings that fail validation.
    Rect contentRect() const;
    // Where an image of this pixel size is drawn, in points: scaled to fit inside contentRect()
    // (fit) or to cover it (fill, clipped by the caller), centred on it. Pixel counts below 1
    // count as 1.
    Rect imageRect(std::int64_t pixelWidth, std::int64_t pixelHeight) const;

    // All seven keys are required; unknown keys are ignored; values are not validated.
    static DocumentSettings fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel
