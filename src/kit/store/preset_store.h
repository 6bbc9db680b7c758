// The operator's presets, one JSON file each, and the managed copies of output ICC profiles they
// refer to, each named by the SHA-256 of its bytes. The store is strict: one unreadable or invalid
// preset file stops every load, save and delete with a message naming that file, and the store
// never repairs, skips, renames or moves a file. It caches nothing; every call reads the disk.
//
// Files: in directory(), "<lower-case id>.json" per preset (pretty-printed, sorted keys, slashes
// not escaped, replaced atomically); in profilesDirectory(), "<sha256>.icc" per imported profile,
// written once and never replaced or deleted by the store. Hidden items are never read.
#pragma once

#include "kit/store/managed_icc_asset.h"
#include "kit/store/print_preset.h"

#include <QUuid>

#include <filesystem>
#include <optional>
#include <vector>

namespace vaskel {

class PresetStore {
public:
    // The presets folder: `directory` as it is, or else the data folder's "presets" subfolder.
    // Creates it and its "profiles" subfolder (existing ones are fine). Throws
    // std::filesystem::filesystem_error when that fails.
    explicit PresetStore(const std::optional<std::filesystem::path>& directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path profilesDirectory() const { return directory_ / "profiles"; }

    // Every preset, most recently updated first; equal times by name in the current locale's
    // natural order (numbers by value, letter case ignored), then by file name. Reads every
    // non-hidden item whose extension is "json" in any case, in file-name order (NFC, then code
    // points); each must be a regular file and no link, hold a valid preset whose ICC copy
    // resolves, be named by its own lower-case id and not repeat an id seen before. The first
    // failure throws VaskelError "Cannot read preset <file>: <reason> The original file was
    // kept. …" in the current language; a failure to list the folder passes through unwrapped.
    // The workflow confirmation of every returned preset is cleared.
    std::vector<PrintPreset> load() const;

    // Loads first (its failure passes through and nothing is written). Stores the preset with its
    // name trimmed, the workflow confirmation cleared, the createdAt of the stored preset with
    // the same id if there is one, and updatedAt now; then validates it and resolves its ICC copy
    // (failures throw VaskelError) and replaces its file atomically. Returns what was stored.
    PrintPreset save(const PrintPreset& preset) const;

    // Loads first (its failure passes through and nothing is deleted); removes the preset's file
    // when a loaded preset has this id and does nothing otherwise. Its ICC copy stays.
    void deletePreset(const QUuid& id) const;

    // The file of the preset with this id, whether or not it exists: "<lower-case id>.json" in
    // directory(), the name load() requires and save() and deletePreset() use. Touches no disk.
    std::filesystem::path presetFilePath(const QUuid& id) const;

    // Copies a profile file into the profiles folder under its digest and returns its asset, the
    // display name being the file's name. The file must be a regular file and no link, of at least
    // 128 bytes that the colour engine opens as a profile ("Cannot parse the ICC profile."). An
    // existing copy under the same name is never replaced: it is verified instead, so a copy with
    // other bytes fails with the verification message and is left alone.
    ManagedICCAsset importICC(const std::filesystem::path& file) const;

    // The path of the asset's verified copy, checked as resolveICCBytes() checks it.
    std::filesystem::path resolveICC(const ManagedICCAsset& asset) const;

    // The bytes of the asset's verified copy, read once and checked on those very bytes, so a
    // caller that converts colour with them uses exactly what was verified even if the file is
    // replaced afterwards: the asset is valid, the copy a regular file and no link, its bytes have
    // the asset's digest ("ICC profile verification failed; the file may have been replaced:
    // <displayName>.") and open as a profile. Throws VaskelError otherwise; read errors pass
    // through.
    QByteArray resolveICCBytes(const ManagedICCAsset& asset) const;

    // The asset of every ".icc" copy (any case), in file-name order, each named by its file and
    // resolved; the first failure passes through unwrapped.
    std::vector<ManagedICCAsset> listICCAssets() const;

private:
    std::filesystem::path directory_;
};

} // namespace vaskel
