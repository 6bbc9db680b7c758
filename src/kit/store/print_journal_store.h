// The journal of physical print observations: "print-observations.json" in the data folder, one
// JSON array of PrintObservation, newest first. Records are only ever added, never edited,
// trimmed or deleted.
#pragma once

#include "kit/store/print_observation.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vaskel {

class PrintJournalStore {
public:
    // The journal's folder: `directory`, or else the data folder. Creates it (an existing one is
    // fine). Throws std::filesystem::filesystem_error when that fails.
    explicit PrintJournalStore(const std::optional<std::filesystem::path>& directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }

    // The records in file order, newest first; no file is an empty list. Read errors and
    // CodingError (no array, a missing key, an unknown result) pass through. Never writes.
    std::vector<PrintObservation> load() const;

    // Puts `observation` first and writes the whole journal again (atomically, pretty-printed,
    // sorted keys, every "/" escaped); returns the list written. A sequence number below 1 throws
    // VaskelError "Enter the physical print sequence number." in the current language before
    // anything is read; a journal that cannot be read or decoded fails as load() does and is not
    // written, so a damaged journal is never overwritten.
    std::vector<PrintObservation> append(const PrintObservation& observation) const;

private:
    std::filesystem::path journalFile() const { return directory_ / "print-observations.json"; }

    std::filesystem::path directory_;
};

} // namespace vaskel
