// UUIDs as record text: written upper-case without braces, read in either case.
#pragma once

#include <QUuid>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vaskel {

// The length of every text uuidText() writes and parseUuidText() reads.
inline constexpr std::size_t uuidTextLength = 36;

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" for a UUID; always uuidTextLength characters.
std::string uuidText(const QUuid& uuid);

// Lower-case form of uuidText, as some file names use it.
std::string lowercaseUuidText(const QUuid& uuid);

// Reads exactly uuidTextLength characters in the 8-4-4-4-12 hexadecimal form, either case.
// Anything else, braces included, gives nothing.
std::optional<QUuid> parseUuidText(std::string_view text);

// Whether `text` is exactly what uuidText() writes for some UUID: the names this program gives its
// own files are told from look-alikes by it.
bool isUuidText(std::string_view text);

} // namespace vaskel
