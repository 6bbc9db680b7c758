// Fingerprints of the printer-settings files at one moment: for every path the kind of item found
// there, a SHA-256 where one could be taken and an explanation where it could not. Two snapshots
// taken at different times tell whether anything else changed the settings in between.
#pragma once

#include "base/json_decoding.h"
#include "base/reference_date.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vaskel {

class ProtectedSettingsFileStatus {
public:
    enum Case : unsigned char {
        // Content hashed, and the file did not change while it was read.
        regularFile,
        // A folder; each of its entries is an entry of its own.
        directory,
        // Nothing at the path, or one of its components is not a folder.
        missing,
        // Something is there but could not be read completely or consistently, or the path was
        // not a local file.
        unreadable,
        // The link's target text was hashed; the link was not followed.
        symbolicLink,
        // A device, socket, FIFO or other item whose content was not read.
        unsupported,
    };

    constexpr ProtectedSettingsFileStatus(Case value) : case_(value) {}
    static constexpr std::array<Case, 6> allCases{regularFile, directory, missing, unreadable, symbolicLink, unsupported};

    // The case name as raw value ("regularFile"), exactly.
    static std::optional<ProtectedSettingsFileStatus> fromRawValue(std::string_view rawValue);
    std::string_view rawValue() const;

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(ProtectedSettingsFileStatus, ProtectedSettingsFileStatus) = default;

private:
    Case case_;
};

struct ProtectedSettingsFile {
    // Absolute for every item found by walking the file system.
    QString path;
    ProtectedSettingsFileStatus status = ProtectedSettingsFileStatus::missing;
    // 64 lower-case hexadecimal digits: the content's digest for regularFile, the target text's
    // for symbolicLink; absent otherwise.
    std::optional<QString> sha256;
    // Why the item could not be confirmed, in the language current when it was captured.
    std::optional<QString> diagnostic;

    friend bool operator==(const ProtectedSettingsFile&, const ProtectedSettingsFile&) = default;

    // Whether an unchanged entry proves that the item is unchanged: true for directory and
    // missing, and for regularFile exactly when a digest is present; false for unreadable,
    // symbolicLink and unsupported.
    bool isVerifiable() const;

    // An object with path and status (raw value) always, sha256 and diagnostic only when present.
    // Reading requires path and status, fails on a status naming no case with CodingError naming
    // the key path, and ignores unknown keys.
    static ProtectedSettingsFile fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

struct ProtectedSettingsSnapshot {
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    // When the capture finished.
    ReferenceDate timestamp;
    // The requested paths after standardisation, without duplicates, ascending by UTF-8 bytes.
    QStringList rootPaths;
    // At most one entry per path, ascending by the UTF-8 bytes of the path.
    std::vector<ProtectedSettingsFile> files;

    friend bool operator==(const ProtectedSettingsSnapshot&, const ProtectedSettingsSnapshot&) = default;

    // An object with schemaVersion (integer), timestamp (seconds since the reference date),
    // rootPaths and files, all four required when read. Reading checks types only and throws
    // CodingError naming the key path; the baseline store checks the content.
    static ProtectedSettingsSnapshot fromJson(const JsonObject& object);
    nlohmann::json toJson() const;
};

} // namespace vaskel
