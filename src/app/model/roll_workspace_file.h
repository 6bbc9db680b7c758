// The roll workspace as one JSON record: the layout with its artworks, the selected artwork, the
// notes on where each artwork's reference size came from, and the custom gap. It is the autosave
// "roll-layout.json" in the data folder as well as every layout file the operator saves or opens.
// It refers to the original image files and holds no image data and no print settings.
#pragma once

#include "base/json_decoding.h"
#include "kit/layout/roll_layout.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace vaskel {

struct RollWorkspaceFile {
    static constexpr std::int64_t currentVersion = 1;
    // The autosave's name in the data folder.
    static constexpr const char* autosaveFileName = "roll-layout.json";

    std::int64_t version = currentVersion;
    RollLayout layout;
    // The selected artwork; the file has no "selection" key when there is none.
    std::optional<QUuid> selection;
    // Artwork UUID text → the stored note on the source of its reference size. May hold artworks
    // that only the undo or redo history still has.
    std::map<QString, QString> sizingDescriptions;
    // Inches between trim frames; finite and not negative.
    double gapInches = 0;

    friend bool operator==(const RollWorkspaceFile&, const RollWorkspaceFile&) = default;

    // Throws VaskelError with the first broken rule, in this order: the file version and the
    // layout's schema version are 1, the artwork identities are distinct and the gap is finite and
    // not negative (−0 passes), all three with "The layout file version or data is invalid. The
    // original file has been retained."; then the roll width's own message; then the first
    // artwork's own message at that width, without its title.
    void validate() const;

    // "version" (an integral number), "layout", "sizingDescriptions" (strings only) and
    // "gapInches" are required; "selection" may be absent or null, otherwise it must be UUID text.
    // Other keys are ignored. Throws CodingError naming the key; values are not validated.
    static RollWorkspaceFile fromJson(const JsonObject& object);
    // Identities as upper-case UUID text; no "selection" key without a selection. Throws
    // CodingError for a roll width the layout cannot be written with.
    nlohmann::json toJson() const;

    // Reads, decodes and validates the record in `file`. A file above largestStoredFile is
    // refused unread with VaskelError naming it and the limit; other read errors
    // (std::filesystem::filesystem_error), decoding errors (CodingError) and broken rules
    // (VaskelError) pass through.
    static RollWorkspaceFile read(const std::filesystem::path& file);
    // Validates the record and replaces `file` with it atomically: pretty-printed, keys sorted,
    // "/" unescaped. On any failure the error passes through and `file` stays as it was.
    void write(const std::filesystem::path& file) const;
};

} // namespace vaskel
