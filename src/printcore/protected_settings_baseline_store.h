// The baseline against which every later capture of the printer-settings files is compared: one
// JSON file in the data folder. The store refuses to hand out or to replace a baseline that breaks
// its structural rules, and never repairs, rewrites or removes a file it cannot accept, so the
// operator can inspect it as it was found.
#pragma once

#include "printcore/protected_settings_snapshot.h"

#include <filesystem>
#include <optional>

namespace vaskel {

class ProtectedSettingsBaselineStore {
public:
    static constexpr const char* fileName = "settings-preservation-baseline.json";

    // Uses `directory` as it is, or the program's data folder when none is given, creating it
    // with all missing intermediate folders. Throws std::filesystem::filesystem_error when the
    // folder cannot be found or created.
    explicit ProtectedSettingsBaselineStore(const std::optional<std::filesystem::path>& directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }
    // The baseline file: directory() / fileName.
    std::filesystem::path fileURL() const;

    // The stored baseline, or nothing when no item exists at fileURL() (a link counts as an item,
    // and is read through). Read errors pass on as std::filesystem::filesystem_error and JSON
    // errors as CodingError; a baseline that breaks a structural rule throws
    // SettingsPreservationError with code 1. Nothing is cached: every call reads the file.
    std::optional<ProtectedSettingsSnapshot> load() const;

    // Replaces the stored baseline with `snapshot`, atomically, as JSON with sorted keys and "/"
    // unescaped. Nothing is written when an existing file fails any check of load() (that error
    // passes on) or when `snapshot` breaks a structural rule (SettingsPreservationError, code 1).
    //
    // The structural rules, in order: schema version 1; a finite timestamp; no repeated entry
    // path; no repeated root; every root begins with "/"; every entry path begins with "/" and
    // equals a root, lies below it ("/a/b" below "/a", "/ab" not) or any root is "/"; every
    // regularFile and symbolicLink entry has a digest of 64 characters 0-9, a-f; every root is the
    // path of an entry. Diagnostics and the order of the lists are not examined.
    void save(const ProtectedSettingsSnapshot& snapshot) const;

private:
    std::filesystem::path directory_;
};

} // namespace vaskel
