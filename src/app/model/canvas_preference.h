// The binding of one local preset to one print queue as that printer's default canvas: the file
// "canvas-default.json" in the data folder, holding at most one binding.
#pragma once

#include "base/json_decoding.h"
#include "base/json_writer.h"

#include <QString>
#include <QUuid>

#include <filesystem>
#include <optional>

namespace vaskel {

struct CanvasPreference {
    static constexpr const char* fileName = "canvas-default.json";
    // The file is one compact object with every "/" escaped.
    static constexpr JsonWriteOptions fileFormat{.pretty = false, .escapeSlashes = true};

    // The queue name exactly as it was selected.
    QString printerName;
    QUuid presetID;

    friend bool operator==(const CanvasPreference&, const CanvasPreference&) = default;

    // Both keys are required: "printerName" a string, "presetID" a UUID of 36 characters in either
    // case, without braces. Other keys are ignored. Throws CodingError naming the key.
    static CanvasPreference fromJson(const JsonObject& object);
    // "presetID" as upper-case UUID text.
    nlohmann::json toJson() const;

    // The binding in `file`; nothing when nothing at all stands at that path (a link that leads
    // nowhere is a read error). Read errors
    // (std::filesystem::filesystem_error) and decoding errors (CodingError) pass through. Never
    // writes.
    static std::optional<CanvasPreference> read(const std::filesystem::path& file);
    // Replaces `file` atomically with the binding in the file's format; on failure (CodingError,
    // std::filesystem::filesystem_error) the previous file stays as it was.
    void write(const std::filesystem::path& file) const;
};

// The marker beside the binding file saying that the one-time move of the bound preset to the
// bordered inch layout has run in this data folder. Only its existence is ever read; its content
// (pretty-printed, sorted keys) states the policy for a person looking at the folder.
namespace InchLayoutMarker {
inline constexpr const char* fileName = "inch-layout-policy-v1.json";
// The folder beside it that keeps the bound preset's file as it was before the move.
inline constexpr const char* backupFolderName = "layout-backup-before-inches";
// Replaces `file` atomically with the marker; errors pass through.
void write(const std::filesystem::path& file);
} // namespace InchLayoutMarker

} // namespace vaskel
