/*
 * Writes QUuid values as 36-character text without braces and reads them back, checking the
 * 8-4-4-4-12 hexadecimal shape before QUuid parses it.
 */
#include "base/uuid_text.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace vaskel {

std::string uuidText(const QUuid& uuid)
{
    // QUuid writes lower-case hex, so upper-casing gives the record form.
    return uuid.toByteArray(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string lowercaseUuidText(const QUuid& uuid)
{
    return uuid.toByteArray(QUuid::WithoutBraces).toStdString();
}

std::optional<QUuid> parseUuidText(std::string_view text)
{
    // Hyphens go at indices 8, 13, 18 and 23; every other position takes a hex digit of either
    // case.
    constexpr std::array<std::size_t, 4> hyphenPositions{8, 13, 18, 23};
    constexpr std::string_view hexDigits = "0123456789abcdefABCDEF";
    if (text.size() != uuidTextLength) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < uuidTextLength; ++i) {
        const bool hyphenExpected = std::ranges::find(hyphenPositions, i) != hyphenPositions.end();
        const bool wellPlaced = hyphenExpected ? text[i] == '-' : hexDigits.find(text[i]) != std::string_view::npos;
        if (!wellPlaced) {
            return std::nullopt;
        }
    }
    // The form is checked above because QUuid reads malformed text as the nil UUID, a valid value.
    return QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(uuidTextLength)));
}

bool isUuidText(std::string_view text)
{
    const std::optional<QUuid> uuid = parseUuidText(text);
    // The round trip rejects lower-case digits: text with an 'a' parses, but uuidText writes it
    // back as 'A', so the two differ.
    return uuid && uuidText(*uuid) == text;
}

} // namespace vaskel
